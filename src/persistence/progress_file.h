// A copy of the player's progress kept outside the game ("tarrowby-progress.json"): the save file's
// bytes and the settings in one JSON file, so progress survives a browser clearing the site's data
// or moves to another device. The file:
//   {"format": "tarrowby-progress", "version": 1,
//    "save": "<base64 of the save file's bytes>",
//    "prefs": {<the preference store, as prefs.json holds it>}}
// Reading it checks the save part with the save file's own stream reader (and the checks a load
// makes) and the settings with the preference store's reader; a file that fails any check is
// refused as a whole. Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/platform/prefs_json.h"
#include "persistence/save_records.h"

namespace tb {

inline constexpr const char* kProgressFileName = "tarrowby-progress.json";
inline constexpr const char* kProgressFormat = "tarrowby-progress";
inline constexpr int kProgressVersion = 1;
// A real one is a few kilobytes; this bounds what is parsed.
inline constexpr std::size_t kMaxProgressFileBytes = 4u << 20;

// Why a file is refused.
enum class ProgressFault {
  kForeign,   // not a progress file of this game
  kNewer,     // a later version of the format than this game reads
  kDamaged,   // a progress file, but cut short or changed: it fails a check
  kTooLarge,  // larger than kMaxProgressFileBytes
};

struct ProgressReadError {
  ProgressFault fault = ProgressFault::kDamaged;
  std::string detail;  // for the log: what failed and where
};

struct ProgressContent {
  std::string saveBytes;  // the save file's bytes as exported
  GameSave tree;          // read from them and tidied, as a start loads them
  PrefsTable prefs;
  int TotalStars() const;  // the star balances of every game
  // The star balance of the game called `gameId` (0 when the file holds none of it).
  int StarsOf(const std::string& gameId) const;
  // True when the save holds progress of some game but none of `gameId`: a copy from another game.
  bool HoldsOnlyOtherGames(const std::string& gameId) const;
};

// The file for `saveBytes` and `prefs`.
std::string WriteProgressFile(const std::string& saveBytes, const PrefsTable& prefs);
// On success fills `out` and returns true; otherwise fills `error`. Never throws.
bool ReadProgressFile(std::string_view text, ProgressContent& out, ProgressReadError& error);

// The progress now: the tree as the save file gets it, and the settings as the store holds them
// (the settings in memory are written to the store first). False with `error` when the tree
// cannot be written.
bool CurrentProgressFile(std::string& text, std::string& error);

// Replaces the save file and the preference store with `content` (each written atomically) and
// loads both into the running game; then asks the platform to keep the data folder
// (DataFolder::AskToKeep). False with `error` when either could not be written: what
// was written is then put back, so nothing changes.
bool ApplyProgress(const ProgressContent& content, std::string& error);

}  // namespace tb
