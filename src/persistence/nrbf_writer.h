// Writes the save tree as the binary object stream ([MS-NRBF]) that the runtime's BinaryFormatter writes
// for it, byte for byte: breadth-first records, metadata reuse, null runs, one shared empty array per list
// type, and the same object ids. Null list entries are left out; invalid UTF-8 in ids becomes U+FFFD.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "persistence/save_records.h"

namespace tb {

// The code library under which the stream records the four save classes.
inline constexpr const char* kSaveLibraryName = "Tarrowby, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

struct NrbfWriteOptions {
  std::string libraryName = kSaveLibraryName;
};

std::vector<std::uint8_t> WriteSaveStream(const GameSave& save, const NrbfWriteOptions& options = {});

// WriteSaveStream, then the result read back by the stream reader: false with `error` (and `bytes`
// empty) when the tree would make a file the game could not load again (larger than the reader takes,
// too many records or list entries), so such a tree never replaces a file that can be read.
bool WriteReadableSaveStream(const GameSave& save, std::vector<std::uint8_t>& bytes, std::string& error,
                             const NrbfWriteOptions& options = {});

}  // namespace tb
