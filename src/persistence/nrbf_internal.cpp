/*
 * Puts the kinds and record type bytes of a save stream into words for error messages. Both
 * lookups are plain switches without shared state, and both give an answer for a value outside
 * their enum, so a message can be built from whatever the stream held.
 */
#include "persistence/nrbf_internal.h"

#include <cstdio>

namespace tb::nrbf {

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kGameSave:
      return "GameSave";
    case Kind::kSavedGame:
      return "SavedGame";
    case Kind::kSavedScene:
      return "SavedScene";
    case Kind::kSavedLevel:
      return "SavedLevel";
    case Kind::kListOfGames:
      return "List<SavedGame>";
    case Kind::kListOfScenes:
      return "List<SavedScene>";
    case Kind::kListOfLevels:
      return "List<SavedLevel>";
    case Kind::kArrayOfGames:
      return "SavedGame[]";
    case Kind::kArrayOfScenes:
      return "SavedScene[]";
    case Kind::kArrayOfLevels:
      return "SavedLevel[]";
    case Kind::kString:
      return "string";
  }
  // Reached only by a value that is no named Kind. The switch has no default label, so a compiler
  // can warn when a new Kind lacks a case.
  return "?";
}

// Takes a plain byte, not a RecordType, because the reader passes on what it found, named or not.
std::string RecordTypeName(std::uint8_t type) {
  switch (type) {
    case kSerializedStreamHeader:
      return "SerializedStreamHeader";
    case kClassWithId:
      return "ClassWithId";
    case kSystemClassWithMembers:
      return "SystemClassWithMembers";
    case kClassWithMembers:
      return "ClassWithMembers";
    case kSystemClassWithMembersAndTypes:
      return "SystemClassWithMembersAndTypes";
    case kClassWithMembersAndTypes:
      return "ClassWithMembersAndTypes";
    case kBinaryObjectString:
      return "BinaryObjectString";
    case kBinaryArray:
      return "BinaryArray";
    case kMemberPrimitiveTyped:
      return "MemberPrimitiveTyped";
    case kMemberReference:
      return "MemberReference";
    case kObjectNull:
      return "ObjectNull";
    case kMessageEnd:
      return "MessageEnd";
    case kBinaryLibrary:
      return "BinaryLibrary";
    case kObjectNullMultiple256:
      return "ObjectNullMultiple256";
    case kObjectNullMultiple:
      return "ObjectNullMultiple";
    case kArraySinglePrimitive:
      return "ArraySinglePrimitive";
    case kArraySingleObject:
      return "ArraySingleObject";
    case kArraySingleString:
      return "ArraySingleString";
    case kMethodCall:
      return "MethodCall";
    case kMethodReturn:
      return "MethodReturn";
  }
  // The longest text is 19 characters and a terminator, as a byte never needs more than two
  // hexadecimal digits.
  char buf[32];
  std::snprintf(buf, sizeof buf, "unknown record 0x%02X", type);
  return buf;
}

}  // namespace tb::nrbf
