// Constants and helpers shared by the save file's stream reader and writer (nrbf_reader, nrbf_writer).
// Not for use outside src/persistence/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/text.h"

namespace tb::nrbf {

// Record type byte at the start of every record.
enum RecordType : std::uint8_t {
  kSerializedStreamHeader = 0x00,
  kClassWithId = 0x01,
  kSystemClassWithMembers = 0x02,
  kClassWithMembers = 0x03,
  kSystemClassWithMembersAndTypes = 0x04,
  kClassWithMembersAndTypes = 0x05,
  kBinaryObjectString = 0x06,
  kBinaryArray = 0x07,
  kMemberPrimitiveTyped = 0x08,
  kMemberReference = 0x09,
  kObjectNull = 0x0A,
  kMessageEnd = 0x0B,
  kBinaryLibrary = 0x0C,
  kObjectNullMultiple256 = 0x0D,
  kObjectNullMultiple = 0x0E,
  kArraySinglePrimitive = 0x0F,
  kArraySingleObject = 0x10,
  kArraySingleString = 0x11,
  kMethodCall = 0x15,
  kMethodReturn = 0x16,
};

// How a class record declares the type of one member.
enum BinaryType : std::uint8_t {
  kTypePrimitive = 0,
  kTypeString = 1,
  kTypeObject = 2,
  kTypeSystemClass = 3,
  kTypeClass = 4,
  kTypeObjectArray = 5,
  kTypeStringArray = 6,
  kTypePrimitiveArray = 7,
};

constexpr std::uint8_t kPrimitiveInt32 = 8;
constexpr std::uint8_t kArraySingle = 0;  // BinaryArrayTypeEnum of a one-dimensional, zero-based array

constexpr std::string_view kListPrefix = "System.Collections.Generic.List`1[[";

// The classes a save stream may hold. The lists and arrays are the runtime's generic list of, and array
// of, the element class.
enum class Kind : std::uint8_t {
  kGameSave,
  kSavedGame,
  kSavedScene,
  kSavedLevel,
  kListOfGames,
  kListOfScenes,
  kListOfLevels,
  kArrayOfGames,
  kArrayOfScenes,
  kArrayOfLevels,
  kString,
};

// A tree as a walk of it meets it (a dump, a tidy copy, a save): a record reached from several slots
// counts, with everything below it, at each.
struct ExpandedSize {
  std::uint64_t entries = 0;  // list entries
  std::uint64_t idBytes = 0;  // bytes of the ids of the games and scenes among them
  ExpandedSize& operator+=(const ExpandedSize& o) {
    // Saturating: a tree far past every limit is only known to be past it.
    const auto add = [](std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; };
    entries = add(entries, o.entries);
    idBytes = add(idBytes, o.idBytes);
    return *this;
  }
};

// Name for messages: "SavedGame", "List<SavedScene>", "SavedLevel[]", "string".
const char* KindName(Kind kind);
// Name of a record type for messages ("ClassWithMembersAndTypes"), or "unknown record 0x2A".
std::string RecordTypeName(std::uint8_t type);

// The UTF-8 checks and the log form of file text, shared with the rest of the game.
using ::tb::IsValidUtf8;
using ::tb::Printable;
using ::tb::ToValidUtf8;

}  // namespace tb::nrbf
