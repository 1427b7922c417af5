// Content checks for configuration authors: everything the game relies on beyond the file's types
// (counts, ids, ranges, and resource files that must exist). Each problem is "<json path>: <what>".
// The game logs each as a warning when it loads the configuration; `tarrowby check-config` lists them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "config/game_configuration.h"

namespace tb {

// `config` in file order (before OrderEnemiesForDisplay), so paths name the file's positions.
// `assetRoot` is the folder that resource paths are relative to (the one holding Json/, Sprites/,
// Animation/, AudioClips/); empty skips the resource file checks. A resource path carries no
// extension: sprites are .png, animations and video clips .json, audio .wav, .ogg or .score. Enemy
// sound paths are checked as written, below the asset root, since the enemy loads them unchanged.
// `files`: whether resource files are only looked for (the game at start-up: cheap, and it reports a
// file it cannot use when it loads it) or music scores are also read as the game will read them
// (check-config).
enum class FileCheck { kExist, kExistAndRead };
std::vector<std::string> ValidateConfiguration(const GameConfiguration& config, const std::filesystem::path& assetRoot,
                                               FileCheck files = FileCheck::kExist);

}  // namespace tb
