// Turns the configuration text into GameConfiguration records, reporting every problem with its
// JSON path, e.g. "Game_Scenes[1].GameLevels[3].LevelLimittedTime: expected an integer, got a string".
// Pure function of the text: no logging, no global state.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/game_configuration.h"

namespace tb {

struct ConfigLoadResult {
  // Absent exactly when `errors` is not empty. Enemies are in file order (see OrderEnemiesForDisplay).
  std::unique_ptr<GameConfiguration> config;
  // Every problem found, "<path>: <what>"; reading goes on after a problem so all are listed.
  std::vector<std::string> errors;
  // Keys that were ignored although they differ from a known key only in letter case
  // ("enemies" for "Enemies"): almost always a typo that silently drops content.
  std::vector<std::string> warnings;
};

// Reading rules:
// - UTF-8 text, with or without a byte-order mark; a UTF-16 or UTF-32 mark is an error.
// - The root must be an object. Keys match members exactly (case-sensitive); other keys are ignored.
// - An absent key keeps the member's default. null reads as absent for strings, nested records and
//   lists; null for an int, float or bool is an error.
// - int: a JSON integer in 32-bit range, or a number with an integral value such as 60.0 (some
//   tools write every number so); 2.5 is an error, never rounded.
// - float: any JSON number within single-precision range.
// - bool: true or false only; strings are never converted to numbers or booleans.
// - An element of a list of records that is not an object (null included) is an error.
// - Game_Scenes and each scene's Enemies must be present: without them the game cannot start.
ConfigLoadResult ParseGameConfiguration(std::string_view text);

// Orders each scene's Enemies by DisplayOrder ascending, in place. Stable, so enemies with equal
// DisplayOrder keep their file order and every run spawns them in the same order.
void OrderEnemiesForDisplay(GameConfiguration& config);

}  // namespace tb
