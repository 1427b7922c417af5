// JSON form of the save tree for support tools:
// {"savedGames":[{"id":..,"starEarned":..,"savedScenes":[{"id":..,"savedLevels":[{"id":..,
//   "highestScore":..,"highestStartNumber":..}]}]}]}
// Reading is strict: every key must be present with the right type, ints must fit 32 bits, no other keys,
// and ids must be unique within their list; an error names the JSON path.
#pragma once

#include <string>

#include "persistence/save_records.h"

namespace tb {

// Indented by two spaces. Null list entries are left out; invalid UTF-8 in ids becomes U+FFFD.
std::string SaveTreeToJson(const GameSave& save);

// On success replaces `out` and returns true; otherwise leaves `out` alone and sets `error`, e.g.
// "savedGames[0].savedScenes[2].id: expected a string".
bool SaveTreeFromJson(const std::string& json, GameSave& out, std::string& error);

}  // namespace tb
