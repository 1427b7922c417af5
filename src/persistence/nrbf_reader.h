// Reads a save tree from a binary object stream ([MS-NRBF]) as BinaryFormatter writes it, from files that
// may be damaged or hostile. Only GameSave, SavedGame, SavedScene, SavedLevel and the generic list of them
// are accepted, from any library; every length, count, reference and the nesting depth is checked, and a
// failure reports the offset and the record where it was found. Records reached twice stay shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "persistence/save_records.h"

namespace tb {

struct NrbfReadError {
  std::size_t offset = 0;  // byte offset in the stream where the fault was found
  std::string record;      // the record being read, e.g. "ClassWithId id 14 (SavedLevel) at 0x53e"; may be empty
  std::string message;     // what is wrong
  // One line: "offset 1342 (0x53e), ClassWithId id 14 (SavedLevel) at 0x53e: <message>".
  std::string ToString() const;
};

// Limits on untrusted input.
inline constexpr std::size_t kNrbfMaxStreamBytes = 16u << 20;
inline constexpr std::size_t kNrbfMaxRecords = 1u << 18;
inline constexpr int kNrbfMaxInlineDepth = 32;  // records written inside the member values of a record
// List entries of the whole tree as a walk of it meets them: a record reached from several slots counts,
// with everything below it, at each.
inline constexpr std::size_t kNrbfMaxEntries = 1u << 18;

// On success fills `out` (replacing its content) and returns true; otherwise leaves `out` untouched, fills
// `error` and returns false. Bytes after the MessageEnd record are ignored, as BinaryFormatter does.
bool ReadSaveStream(std::span<const std::uint8_t> bytes, GameSave& out, NrbfReadError& error);

}  // namespace tb
