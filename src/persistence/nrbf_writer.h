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

}  // namespace tb
