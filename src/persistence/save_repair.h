// Keeps a progress tree read from a file within what the rest of the game assumes, and joins progress
// that was made while the save file could not be read with the file's own once it can be.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "persistence/save_records.h"

namespace tb {

// Stars one level can give; a game's balance can never be more than this times its levels.
inline constexpr std::int32_t kMaxStarsPerLevel = 3;

// What a repair changed, for the log: the first few distinct changes in words, and how many there were.
struct SaveRepairNotes {
  static constexpr std::size_t kKeptLines = 5;
  std::vector<std::string> lines;
  std::size_t count = 0;
  void Add(std::string line);
  // "3 repairs: a; b; c" or "12 repairs: a; ...; e; and 7 more"; empty when nothing changed.
  std::string Summary() const;
};

// Entries of every list of the tree as the stream reader counts them: a record reached from two slots
// counts (with everything below it) twice. Stops counting at `cap`.
std::uint64_t CountExpandedEntries(const GameSave& save, std::uint64_t cap);

// A copy of `save` with no shared records, no null entries, ids unique in every list (a later entry
// with an id already seen is merged into the first: the union of scenes and levels, the better score
// and star count of a level; the first game's star balance), every level's stars within 0..3 and
// every star balance within 0..3 x the game's levels. Each change is added to `notes`.
// Its cost is that of the expanded tree, which the stream reader keeps within its entry limit.
GameSave TidySaveTree(const GameSave& save, SaveRepairNotes& notes);

// Adds to `base` (a tidy tree read from the save file) the progress of `made`, a tidy tree that was
// built up from nothing while the file could not be read. Games, scenes and levels are joined as
// above. The balance of a game in both is base's plus made's, less the stars made credited again for
// levels base had already rated (for each such level the smaller of the two star counts), kept
// within 0..3 x levels: stars earned anew count, stars earned twice for one level count once.
void MergeProgressMadeWithoutFile(GameSave& base, const GameSave& made);

}  // namespace tb
