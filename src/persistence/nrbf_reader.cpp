/*
 * Reads a binary save stream into a GameSave tree in two phases. The first walks the records in
 * stream order and stores each object flat, keeping references as ids, because a reference may
 * name an object that is defined later. Once every reference is known to name a record, the second
 * phase starts at the root id from the header, builds the shared C++ objects and checks kinds,
 * list sizes and the size of the expanded tree. A fault in either phase is thrown as a Failure,
 * which the public function at the end turns into a false result and an error.
 */
#include "persistence/nrbf_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <vector>

#include "persistence/nrbf_internal.h"

namespace tb {

// Gives, for example, "offset 1342 (0x53e), ClassWithId id 14 (SavedLevel) at 0x53e: " and the
// message. The record part is left out when the fault lay between records.
std::string NrbfReadError::ToString() const {
  char head[64];
  std::snprintf(head, sizeof head, "offset %zu (0x%zx)", offset, offset);
  std::string s = head;
  if (!record.empty()) s += ", " + record;
  return s + ": " + message;
}

namespace {

using nrbf::Kind;

// Thrown by the reader and caught in ReadSaveStream. The record is already in words here, since
// the Context it came from is gone once the reader is unwound.
struct Failure {
  std::size_t offset;
  std::string record;
  std::string message;
};

// What a member means to the save tree, and where its value goes in a parsed object.
enum class FieldType : std::uint8_t { kInt, kString, kList, kItems };
// A slot counts within ints for kInt and within refs for the other types, so one table may use a
// number twice: in SavedGame, "id" is refs[0] while "starEarned" is ints[0].
struct FieldSpec {
  const char* name;
  FieldType type;
  std::uint8_t slot;  // index into Object::ints or Object::refs
  Kind target;        // for kList and kItems: the class the value must have
};

// Points into the constant tables below, so copies are cheap and a FieldSpec's address identifies
// the member; ReadClassWithTypes compares these addresses to find repeated members.
struct ClassSpec {
  Kind kind;
  const FieldSpec* fields;
  std::size_t count;
};

// The slot numbers in these tables are repeated as plain indexes in Resolve and ListOf, such as
// ints[0] for "_size" and refs[0] for "_items". Change both sides together.
constexpr FieldSpec kGameSaveFields[] = {{"savedGames", FieldType::kList, 0, Kind::kListOfGames}};
constexpr FieldSpec kSavedGameFields[] = {{"id", FieldType::kString, 0, Kind::kString},
                                          {"starEarned", FieldType::kInt, 0, Kind::kString},
                                          {"savedScenes", FieldType::kList, 1, Kind::kListOfScenes}};
constexpr FieldSpec kSavedSceneFields[] = {{"id", FieldType::kString, 0, Kind::kString},
                                           {"savedLevels", FieldType::kList, 1, Kind::kListOfLevels}};
constexpr FieldSpec kSavedLevelFields[] = {{"id", FieldType::kInt, 0, Kind::kString},
                                           {"highestScore", FieldType::kInt, 1, Kind::kString},
                                           {"highestStartNumber", FieldType::kInt, 2, Kind::kString}};
constexpr FieldSpec kListOfGamesFields[] = {{"_items", FieldType::kItems, 0, Kind::kArrayOfGames},
                                            {"_size", FieldType::kInt, 0, Kind::kString},
                                            {"_version", FieldType::kInt, 1, Kind::kString}};
constexpr FieldSpec kListOfScenesFields[] = {{"_items", FieldType::kItems, 0, Kind::kArrayOfScenes},
                                             {"_size", FieldType::kInt, 0, Kind::kString},
                                             {"_version", FieldType::kInt, 1, Kind::kString}};
constexpr FieldSpec kListOfLevelsFields[] = {{"_items", FieldType::kItems, 0, Kind::kArrayOfLevels},
                                             {"_size", FieldType::kInt, 0, Kind::kString},
                                             {"_version", FieldType::kInt, 1, Kind::kString}};

// Takes N from the array itself, so the count cannot disagree with the table.
template <std::size_t N>
constexpr ClassSpec Spec(Kind kind, const FieldSpec (&fields)[N]) {
  return {kind, fields, N};
}

std::optional<Kind> ElementKind(std::string_view name) {
  if (name == "SavedGame") return Kind::kSavedGame;
  if (name == "SavedScene") return Kind::kSavedScene;
  if (name == "SavedLevel") return Kind::kSavedLevel;
  return std::nullopt;
}

// The class named by a class record: one of the four save classes, or the generic list of one of the
// three element classes in any library ("System.Collections.Generic.List`1[[SavedGame, Any, ...]]").
std::optional<ClassSpec> ClassByName(std::string_view name) {
  if (name == "GameSave") return Spec(Kind::kGameSave, kGameSaveFields);
  if (name == "SavedGame") return Spec(Kind::kSavedGame, kSavedGameFields);
  if (name == "SavedScene") return Spec(Kind::kSavedScene, kSavedSceneFields);
  if (name == "SavedLevel") return Spec(Kind::kSavedLevel, kSavedLevelFields);
  if (!name.starts_with(nrbf::kListPrefix) || !name.ends_with("]]")) return std::nullopt;
  // The prefix holds no "]", so it cannot overlap the closing "]]" and the length cannot wrap
  // around.
  std::string_view inner = name.substr(nrbf::kListPrefix.size(), name.size() - nrbf::kListPrefix.size() - 2);
  // Keeps what stands before the first comma, "SavedGame" in "SavedGame, Any, ...". Without a
  // comma, find gives npos and the whole name is kept.
  inner = inner.substr(0, inner.find(','));
  const auto element = ElementKind(inner);
  if (!element) return std::nullopt;
  // ElementKind yields only the three element classes, so the default case is SavedLevel.
  switch (*element) {
    case Kind::kSavedGame:
      return Spec(Kind::kListOfGames, kListOfGamesFields);
    case Kind::kSavedScene:
      return Spec(Kind::kListOfScenes, kListOfScenesFields);
    default:
      return Spec(Kind::kListOfLevels, kListOfLevelsFields);
  }
}

// Null needs its own flag because every Int32, 0 included, is accepted as an object id.
struct Ref {
  std::int32_t id = 0;
  bool present = false;  // false: null
};

// One member of a class record as laid out in the stream.
struct MemberLayout {
  const FieldSpec* field;
  std::uint8_t binaryType;
};

// Kept for each full class record, so that later ClassWithId records can give their values alone.
// The members follow the stream's order, which may differ from the order of the FieldSpec table.
struct Layout {
  ClassSpec spec{};
  std::array<MemberLayout, 3> members{};  // in stream order; every class has at most 3
  std::size_t count = 0;
};

// One object record of the stream, before references are resolved.
struct Object {
  Object(Kind k, std::uint8_t type, std::int32_t objectId, std::size_t at)
      : kind(k), recordType(type), id(objectId), offset(at) {}
  Kind kind;
  std::uint8_t recordType;
  std::int32_t id;
  std::size_t offset;  // of the record's type byte
  std::int32_t ints[3] = {};
  Ref refs[2];
  std::string text;                                   // kString
  std::int32_t length = 0;                            // arrays: number of slots
  std::vector<std::pair<std::int32_t, Ref>> entries;  // arrays: (slot, value) of the non-null slots, ascending
};

// The longest 64-bit result is "0x", 16 digits and a terminator, 19 bytes.
std::string Hex(std::size_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%zx", v);
  return buf;
}

// The record being read, kept cheaply and put into words only when a fault is reported.
struct Context {
  Context() = default;
  Context(std::uint8_t recordType, std::size_t at) : active(true), type(recordType), start(at) {}
  bool active = false;
  std::uint8_t type = 0;
  std::size_t start = 0;
  bool hasId = false;
  std::int32_t id = 0;
  std::optional<Kind> kind;

  // Called once the id is read and often again when the class is known. Each call replaces both,
  // so leaving out the kind clears an earlier one.
  void Identify(std::int32_t objectId, std::optional<Kind> objectKind = std::nullopt) {
    hasId = true;
    id = objectId;
    kind = objectKind;
  }
};

// "ClassWithId id 14 (SavedLevel) at 0x53e"; empty between records.
std::string DescribeContext(const Context& c) {
  if (!c.active) return {};
  std::string s = nrbf::RecordTypeName(c.type);
  if (c.hasId) s += " id " + std::to_string(c.id);
  if (c.kind) s += std::string(" (") + nrbf::KindName(*c.kind) + ")";
  return s + " at " + Hex(c.start);
}

// Holds the state of one parse. Nothing is reset at the start of Read, so an instance serves for
// one stream, and the bytes are not copied, so they must outlive the call.
class StreamReader {
 public:
  StreamReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

  GameSave Read() {
    // Comes before the reservations below, whose size is derived from the stream's length.
    if (m_size > kNrbfMaxStreamBytes)
      Fail("stream of " + std::to_string(m_size) + " bytes exceeds the limit of " +
           std::to_string(kNrbfMaxStreamBytes));
    // A level record with its reference takes about 25 bytes; sized so a typical file needs no rehash,
    // and never beyond the record limit.
    const std::size_t guess = std::min(m_size / 24 + 16, kNrbfMaxRecords);
    // A stream of 24,000 bytes gives a guess of 1016, unless the record limit is lower. A wrong
    // guess costs only memory or a rehash.
    m_objects.reserve(guess);
    m_index.reserve(guess);
    m_references.reserve(guess);
    ReadHeader();
    while (true) {
      m_ctx = {};  // between records: no record to name until its type byte is read
      const std::size_t start = m_pos;
      const std::uint8_t type = Byte("record type");
      // The only way out of the loop without a fault. A stream that lacks this record runs into
      // the end check in Byte, and bytes that follow it are not read.
      if (type == nrbf::kMessageEnd) break;
      if (type == nrbf::kBinaryLibrary) {
        ReadLibrary(start);
        continue;
      }
      // References, nulls and typed primitives have a meaning only as values inside an object,
      // where ReadValue and ReadArray take them. A second stream header is refused here too.
      if (!IsObjectRecord(type)) {
        m_ctx = {};
        FailAt(start, nrbf::RecordTypeName(type) + " is not allowed at the top level of a save stream");
      }
      ReadObjectRecord(type, start, 0);
    }
    m_ctx = {};
    // Has to run before Resolve: TargetIndex looks ids up with at(), and an unknown id would then
    // throw std::out_of_range, which ReadSaveStream does not catch.
    CheckReferences();
    return Resolve();
  }

 private:
  // ---- bytes ----

  [[noreturn]] void FailAt(std::size_t offset, std::string message) {
    throw Failure{offset, DescribeContext(m_ctx), std::move(message)};
  }
  [[noreturn]] void Fail(std::string message) { FailAt(m_pos, std::move(message)); }

  // Compares with the bytes left instead of adding to m_pos, so a large `n` cannot overflow. This
  // relies on m_pos never passing m_size, which holds because each read checks first and then
  // advances.
  void Need(std::size_t n, const char* what) {
    if (m_size - m_pos < n)
      Fail(std::string("stream ends inside ") + what + " (" + std::to_string(n) + " bytes needed, " +
           std::to_string(m_size - m_pos) + " left)");
  }
  std::uint8_t Byte(const char* what) {
    Need(1, what);
    return m_data[m_pos++];
  }
  std::int32_t Int(const char* what) {
    Need(4, what);
    std::uint32_t u = 0;
    // Builds the value low byte first, so the host's byte order and the alignment of m_data do not
    // matter: 2A 01 00 00 gives 0x12A, which is 298.
    for (std::size_t i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(m_data[m_pos + i]) << (8 * i);
    m_pos += 4;
    return static_cast<std::int32_t>(u);
  }
  // A length-prefixed UTF-8 string. The length is a varint of at most 5 bytes, at most 2^31-1.
  std::string String(const char* what) {
    const std::size_t start = m_pos;
    std::uint64_t len = 0;
    // Each byte carries seven bits, lowest group first, and its high bit says that another byte
    // follows: AC 02 gives 44 + (2 << 7) = 300. Five bytes carry 35 bits, which `len` holds in
    // full, so the range check below sees the true value.
    for (int i = 0;; ++i) {
      if (i == 5) FailAt(start, std::string("length of ") + what + " is longer than 5 bytes");
      const std::uint8_t b = Byte(what);
      len |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) break;
    }
    if (len > 0x7FFFFFFF) FailAt(start, std::string("length of ") + what + " exceeds 2^31-1");
    // Checked before the string is made, so a false length cannot cause a large allocation.
    if (len > m_size - m_pos)
      FailAt(start, std::string("length ") + std::to_string(len) + " of " + what + " passes the end of the stream (" +
                        std::to_string(m_size - m_pos) + " bytes left)");
    std::string s(reinterpret_cast<const char*>(m_data + m_pos), static_cast<std::size_t>(len));
    // m_pos still stands at the first byte of the text, so the error points there and not at the
    // length prefix.
    if (!nrbf::IsValidUtf8(s)) FailAt(m_pos, std::string(what) + " is not valid UTF-8");
    m_pos += static_cast<std::size_t>(len);
    return s;
  }

  // ---- records ----

  static bool IsObjectRecord(std::uint8_t type) {
    // ReadObjectRecord depends on this list: its default case takes any type it has no case for as
    // a class record with member types. A type added here needs a case there.
    return type == nrbf::kClassWithId || type == nrbf::kSystemClassWithMembersAndTypes ||
           type == nrbf::kClassWithMembersAndTypes || type == nrbf::kBinaryObjectString || type == nrbf::kBinaryArray;
  }

  void ReadHeader() {
    m_ctx = Context(nrbf::kSerializedStreamHeader, 0);
    const std::uint8_t type = Byte("stream header");
    if (type != nrbf::kSerializedStreamHeader)
      FailAt(0, "stream does not start with a SerializedStreamHeader (first byte " + Hex(type) + ")");
    m_rootId = Int("root id");
    // Read only to move past its four bytes; any value is accepted.
    Int("header id");
    const std::int32_t major = Int("major version");
    const std::int32_t minor = Int("minor version");
    // Offset 9 is where the major version starts, after the type byte and two ids of four bytes.
    if (major != 1 || minor != 0)
      FailAt(9, "unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
  }

  // Counts libraries and object records, each before its contents are read. References, nulls and
  // null runs are not counted.
  void CountRecord() {
    if (++m_recordCount > kNrbfMaxRecords) Fail("more than " + std::to_string(kNrbfMaxRecords) + " records");
  }

  void ReadLibrary(std::size_t start) {
    m_ctx = Context(nrbf::kBinaryLibrary, start);
    CountRecord();
    const std::int32_t id = Int("library id");
    m_ctx.Identify(id);
    // The name has to be well formed but is not kept, since later records refer to the library by
    // its id.
    String("library name");
    if (!m_libraries.emplace(id, start).second) FailAt(start, "library id " + std::to_string(id) + " is defined twice");
  }

  // `at` is the position of the id itself, which callers note before they read it.
  void CheckLibrary(std::int32_t id, std::size_t at) {
    if (!m_libraries.count(id)) FailAt(at, "library id " + std::to_string(id) + " is not defined before its use");
  }

  void Register(Object obj) {
    // The size before the push is the position the object is about to take. An inline object is
    // registered before the one that holds it, so if both have the same id, the fault is reported
    // at the outer one.
    const auto [it, fresh] = m_index.try_emplace(obj.id, m_objects.size());
    if (!fresh) {
      FailAt(obj.offset, "object id " + std::to_string(obj.id) + " is defined twice (first at " +
                             Hex(m_objects[it->second].offset) + ")");
    }
    m_objects.push_back(std::move(obj));
  }

  // Reads one object record whose type byte at `start` was already consumed; `depth` counts the records
  // it is nested in. Returns the object id.
  std::int32_t ReadObjectRecord(std::uint8_t type, std::size_t start, int depth) {
    // Saved so that, after an inline record, a fault in the rest of the outer record names the
    // outer one again. A throw skips the restoring, but by then the message has been worded.
    const Context outer = m_ctx;
    m_ctx = Context(type, start);
    // Inline objects are read by recursion, so this limit also bounds the use of the call stack.
    if (depth > kNrbfMaxInlineDepth)
      FailAt(start, "records nested more than " + std::to_string(kNrbfMaxInlineDepth) + " deep");
    CountRecord();
    std::int32_t id = 0;
    switch (type) {
      case nrbf::kBinaryObjectString: {
        m_ctx = Context(type, start);
        id = Int("object id");
        m_ctx.Identify(id, Kind::kString);
        Object obj(Kind::kString, type, id, start);
        obj.text = String("string value");
        Register(std::move(obj));
        break;
      }
      case nrbf::kBinaryArray:
        id = ReadArray(start, depth);
        break;
      case nrbf::kClassWithId: {
        m_ctx = Context(type, start);
        id = Int("object id");
        const std::int32_t metadataId = Int("metadata id");
        // The metadata id is the object id of an earlier full class record. That record's layout
        // applies here, and only the values follow in the stream.
        const auto it = m_layouts.find(metadataId);
        if (it == m_layouts.end())
          FailAt(start, "metadata id " + std::to_string(metadataId) + " names no earlier class record");
        const Layout layout = m_layoutStore[it->second];
        m_ctx.Identify(id, layout.spec.kind);
        ReadClassValues(layout, type, id, start, depth);
        break;
      }
      default:  // the two class records with member types
        id = ReadClassWithTypes(type, start, depth);
        break;
    }
    m_ctx = outer;
    return id;
  }

  // The stream gives all member names, then all type codes, then the extra type details, each run
  // in the same member order. Hence the three loops over one layout, which must stay in this
  // order, before the library id and the values.
  std::int32_t ReadClassWithTypes(std::uint8_t type, std::size_t start, int depth) {
    m_ctx = Context(type, start);
    const std::int32_t id = Int("object id");
    m_ctx.Identify(id);
    const std::size_t nameAt = m_pos;
    const std::string name = String("class name");
    const auto spec = ClassByName(name);
    if (!spec) FailAt(nameAt, "class '" + nrbf::Printable(name) + "' is not one of the save classes");
    Layout layout;
    layout.spec = *spec;
    m_ctx.Identify(id, spec->kind);
    const std::size_t countAt = m_pos;
    const std::int32_t count = Int("member count");
    // The count matches the table, and the loop below refuses unknown and repeated names, so
    // together they ensure that each expected member is there exactly once. The check also keeps
    // the index into the fixed `members` array in range.
    if (count < 0 || static_cast<std::size_t>(count) != spec->count)
      FailAt(countAt, "class " + nrbf::Printable(name) + " has " + std::to_string(count) + " members, expected " +
                          std::to_string(spec->count));
    for (std::int32_t i = 0; i < count; ++i) {
      const std::size_t at = m_pos;
      const std::string member = String("member name");
      const FieldSpec* field = nullptr;
      for (std::size_t k = 0; k < spec->count; ++k)
        if (member == spec->fields[k].name) field = &spec->fields[k];
      // NOLINTNEXTLINE(performance-inefficient-string-concatenation): builds the message once, then throws
      if (!field) FailAt(at, "class " + nrbf::Printable(name) + " has no member '" + nrbf::Printable(member) + "'");
      for (std::size_t k = 0; k < layout.count; ++k)
        if (layout.members[k].field == field) FailAt(at, "member '" + nrbf::Printable(member) + "' appears twice");
      // The 0 only holds the place until the next loop reads the type code.
      layout.members[layout.count++] = {field, 0};
    }
    for (std::size_t k = 0; k < layout.count; ++k) {
      MemberLayout& m = layout.members[k];
      const std::size_t at = m_pos;
      m.binaryType = Byte("member type");
      if (!TypeFits(m.field->type, m.binaryType))
        FailAt(at, "member '" + std::string(m.field->name) + "' has type code " + std::to_string(m.binaryType) +
                       ", which cannot hold its value");
    }
    for (std::size_t k = 0; k < layout.count; ++k) {
      const MemberLayout& m = layout.members[k];
      switch (m.binaryType) {
        case nrbf::kTypePrimitive: {
          const std::size_t at = m_pos;
          const std::uint8_t prim = Byte("primitive type");
          if (prim != nrbf::kPrimitiveInt32)
            FailAt(at, "member '" + std::string(m.field->name) + "' has primitive type " + std::to_string(prim) +
                           ", expected Int32 (8)");
          break;
        }
        // The declared class name is read past and not compared. What counts is the kind of the
        // object that the value turns out to be, which TargetIndex checks later.
        case nrbf::kTypeSystemClass:
          String("member class name");
          break;
        case nrbf::kTypeClass: {
          String("member class name");
          const std::size_t at = m_pos;
          CheckLibrary(Int("member library id"), at);
          break;
        }
        default:  // String and Object carry no more information
          break;
      }
    }
    // A system class record carries no library id. Reading one there would swallow the first four
    // bytes of its values.
    if (type == nrbf::kClassWithMembersAndTypes) {
      const std::size_t at = m_pos;
      CheckLibrary(Int("library id"), at);
    }
    // Stored before the values are read, because an inline object among them may already be a
    // ClassWithId that names this record. A repeated id replaces the layout for the moment;
    // Register then refuses the second object.
    m_layouts[id] = m_layoutStore.size();
    m_layoutStore.push_back(layout);
    ReadClassValues(layout, type, id, start, depth);
    return id;
  }

  // Object fits every member, since the value then comes as a record of its own and is checked
  // when it is read. The two class codes are both accepted for lists and arrays.
  static bool TypeFits(FieldType field, std::uint8_t binaryType) {
    if (binaryType == nrbf::kTypeObject) return true;
    switch (field) {
      case FieldType::kInt:
        return binaryType == nrbf::kTypePrimitive;
      case FieldType::kString:
        return binaryType == nrbf::kTypeString;
      case FieldType::kList:
      case FieldType::kItems:
        return binaryType == nrbf::kTypeSystemClass || binaryType == nrbf::kTypeClass;
    }
    return false;
  }

  // `layout` is a copy: inline records read below may grow m_layoutStore.
  void ReadClassValues(const Layout layout, std::uint8_t type, std::int32_t id, std::size_t start, int depth) {
    Object obj(layout.spec.kind, type, id, start);
    for (std::size_t k = 0; k < layout.count; ++k) {
      const MemberLayout& m = layout.members[k];
      const FieldSpec& f = *m.field;
      // A member declared as primitive is stored as four bare bytes without a record type byte, so
      // it must not go through ReadValue.
      if (m.binaryType == nrbf::kTypePrimitive) {
        obj.ints[f.slot] = Int(f.name);
        continue;
      }
      const std::size_t at = m_pos;
      std::int32_t intValue = 0;
      // Only an Int32 member passes a place for a number, which is what lets ReadValue accept a
      // typed primitive. An empty result therefore means that `intValue` was set.
      const std::optional<Ref> ref = ReadValue(depth, f.name, f.type == FieldType::kInt ? &intValue : nullptr);
      if (f.type == FieldType::kInt) {
        // Null ends up here as well: ReadValue returns a Ref that is not present, which is still a
        // result, so an Int32 member cannot be null.
        if (ref) FailAt(at, "member '" + std::string(f.name) + "' holds an object, expected an Int32");
        obj.ints[f.slot] = intValue;
      } else {
        if (!ref) FailAt(at, "member '" + std::string(f.name) + "' holds a primitive value, expected an object");
        obj.refs[f.slot] = *ref;
      }
    }
    // Comes after all values, so inline objects take their places in m_objects ahead of the object
    // that holds them.
    Register(std::move(obj));
  }

  // A member value or array slot given as a record: a reference, a null, an inline object, or (when
  // `primitive` is given) a MemberPrimitiveTyped Int32, which is stored there and yields no Ref.
  std::optional<Ref> ReadValue(int depth, const char* what, std::int32_t* primitive) {
    // Goes round again only after a library record, which may stand in front of a value but is
    // none itself.
    while (true) {
      const std::size_t start = m_pos;
      const std::uint8_t type = Byte(what);
      switch (type) {
        case nrbf::kObjectNull:
          return Ref{};
        case nrbf::kMemberReference: {
          const std::int32_t id = Int("reference id");
          // The target may come later in the stream, so the id is only noted, with its offset for
          // the message, and CheckReferences looks it up at the end.
          m_references.push_back({id, start});
          return Ref{id, true};
        }
        case nrbf::kBinaryLibrary: {
          const Context outer = m_ctx;
          ReadLibrary(start);
          m_ctx = outer;
          continue;
        }
        case nrbf::kMemberPrimitiveTyped: {
          if (!primitive) FailAt(start, std::string("value of '") + what + "' is a primitive, expected an object");
          const std::uint8_t prim = Byte("primitive type");
          if (prim != nrbf::kPrimitiveInt32)
            FailAt(start, std::string("value of '") + what + "' has primitive type " + std::to_string(prim) +
                              ", expected Int32 (8)");
          *primitive = Int(what);
          return std::nullopt;
        }
        default:
          if (!IsObjectRecord(type))
            FailAt(start, nrbf::RecordTypeName(type) + " cannot stand as the value of '" + what + "'");
          // An inline object yields the same kind of Ref as a reference to it would, so the second
          // phase need not tell them apart.
          return Ref{ReadObjectRecord(type, start, depth + 1), true};
      }
    }
  }

  // Reads the shape and the element class, then fills the slots from single values and runs of
  // nulls. Only a one-dimensional array of one of the three element classes passes.
  std::int32_t ReadArray(std::size_t start, int depth) {
    m_ctx = Context(nrbf::kBinaryArray, start);
    const std::int32_t id = Int("object id");
    m_ctx.Identify(id);
    const std::size_t shapeAt = m_pos;
    const std::uint8_t arrayType = Byte("array type");
    if (arrayType != nrbf::kArraySingle)
      FailAt(shapeAt, "array type " + std::to_string(arrayType) + " is not a single-dimension array");
    const std::int32_t rank = Int("rank");
    // The rank starts right after the one-byte array type, hence the 1 added to the offset.
    if (rank != 1) FailAt(shapeAt + 1, "array rank " + std::to_string(rank) + ", expected 1");
    const std::size_t lengthAt = m_pos;
    const std::int32_t length = Int("array length");
    if (length < 0) FailAt(lengthAt, "negative array length " + std::to_string(length));
    const std::size_t typeAt = m_pos;
    const std::uint8_t elementType = Byte("element type");
    if (elementType != nrbf::kTypeClass && elementType != nrbf::kTypeSystemClass)
      FailAt(typeAt, "array element type code " + std::to_string(elementType) + " is not a class");
    const std::size_t nameAt = m_pos;
    const std::string elementName = String("element class name");
    const auto element = ElementKind(elementName);
    if (!element) FailAt(nameAt, "array of '" + nrbf::Printable(elementName) + "' is not an array of a save class");
    if (elementType == nrbf::kTypeClass) {
      const std::size_t at = m_pos;
      CheckLibrary(Int("element library id"), at);
    }
    // Relies on Kind listing the arrays in the same order as their element classes. For SavedLevel
    // this is 7 + 3 - 1 = 9, kArrayOfLevels. Reordering the enum would break it.
    const Kind arrayKind = static_cast<Kind>(static_cast<int>(Kind::kArrayOfGames) + static_cast<int>(*element) -
                                             static_cast<int>(Kind::kSavedGame));
    m_ctx.Identify(id, arrayKind);
    Object obj(arrayKind, nrbf::kBinaryArray, id, start);
    obj.length = length;
    // Slots are kept sparsely, so a large length costs nothing until slots are actually present.
    std::int64_t slot = 0;
    // With length 8, three references and a run of 5 nulls store the entries 0, 1 and 2, then move
    // `slot` from 3 to 8 and end the loop.
    while (slot < length) {
      const std::size_t at = m_pos;
      const std::uint8_t type = Byte("array slot");
      std::int64_t nulls = 0;
      if (type == nrbf::kObjectNull) {
        nulls = 1;
      } else if (type == nrbf::kObjectNullMultiple256) {
        // A run of 0 moves no slot but has used up its bytes, so the loop still ends with the
        // stream at the latest.
        nulls = Byte("null count");
      } else if (type == nrbf::kObjectNullMultiple) {
        nulls = Int("null count");
        if (nulls < 0) FailAt(at, "negative null count " + std::to_string(nulls));
      } else {
        // Steps back to the type byte, because ReadValue reads it itself and notes its offset for
        // references.
        m_pos = at;
        const std::optional<Ref> ref = ReadValue(depth, "array slot", nullptr);
        // The result always holds a Ref, as no place for a primitive was given. It can still be a
        // null: one that follows a library record is met inside ReadValue and not by the branches
        // above.
        if (ref->present) obj.entries.push_back({static_cast<std::int32_t>(slot), *ref});
        ++slot;
        continue;
      }
      // Keeps `slot` at or below `length`, so the slot numbers stored above fit an Int32.
      if (nulls > length - slot)
        FailAt(at, "run of " + std::to_string(nulls) + " nulls at slot " + std::to_string(slot) +
                       " passes the end of the array (length " + std::to_string(length) + ")");
      slot += nulls;
    }
    Register(std::move(obj));
    return id;
  }

  // ---- references ----

  void CheckReferences() {
    // Covers references that the tree never reaches too, and reports the first bad one in stream
    // order.
    for (const auto& [id, at] : m_references)
      if (!m_index.count(id)) FailAt(at, "reference to id " + std::to_string(id) + ", which no record defines");
  }

  // Words a stored object as DescribeContext words the current record, for the second phase, when
  // m_ctx is empty.
  std::string Describe(const Object& obj) const {
    return nrbf::RecordTypeName(obj.recordType) + " id " + std::to_string(obj.id) + " (" + nrbf::KindName(obj.kind) +
           ") at " + Hex(obj.offset);
  }

  // For faults found while the tree is built: the error carries the offset of the object's record,
  // not the reading position.
  [[noreturn]] void FailIn(const Object& obj, std::string message) {
    throw Failure{obj.offset, Describe(obj), std::move(message)};
  }

  // Index in m_objects of the object `ref` names, which must be of `kind`. `from` and the member name
  // (or, for an array, the slot) say who refers, for messages.
  std::size_t TargetIndex(const Ref& ref, Kind kind, const Object& from, const char* member, std::int32_t slot = -1) {
    // at() finds every id here: references were checked by CheckReferences, and inline objects
    // were registered as they were read.
    const std::size_t index = m_index.at(ref.id);
    const Object& obj = m_objects[index];
    // The fault is put on the object that refers, since the target may be sound in itself and
    // merely stand in the wrong place.
    if (obj.kind != kind) {
      const std::string who = slot >= 0 ? "slot " + std::to_string(slot) : std::string("member '") + member + "'";
      FailIn(from, who + " refers to id " + std::to_string(ref.id) + ", a " + nrbf::KindName(obj.kind) +
                       ", expected a " + nrbf::KindName(kind));
    }
    return index;
  }
  const Object& Target(const Ref& ref, Kind kind, const Object& from, const char* member) {
    return m_objects[TargetIndex(ref, kind, from, member)];
  }

  std::string StringOf(const Object& from, int slot, const char* member) {
    const Ref& ref = from.refs[slot];
    if (!ref.present) return {};  // a null id reads as the empty id
    return Target(ref, Kind::kString, from, member).text;
  }

  // The entries of the list that member `slot` of `from` refers to, each resolved by `element`.
  // `expanded` becomes the size of this list's entries and of everything below them, a record
  // reached from several slots counted each time, as a tree walk (a dump, a save) meets them.
  template <typename T, typename Fn>
  std::vector<std::shared_ptr<T>> ListOf(const Object& from, int slot, Kind listKind, const char* member, Fn element,
                                         nrbf::ExpandedSize& expanded) {
    // Set first, so the early returns for null lists report a size of zero.
    expanded = {};
    std::vector<std::shared_ptr<T>> out;
    const Ref& listRef = from.refs[slot];
    if (!listRef.present) return out;  // a null list reads as an empty one
    const Object& list = Target(listRef, listKind, from, member);
    // Follows the three list tables, where "_size" is ints[0] and "_items" is refs[0].
    const std::int32_t size = list.ints[0];
    const Ref& itemsRef = list.refs[0];
    if (!itemsRef.present) {
      // A list of size 0 may do without an array and reads as empty.
      if (size != 0) FailIn(list, "_size is " + std::to_string(size) + " but _items is null");
      return out;
    }
    // Each array kind stands three places after its list kind in Kind: kListOfGames is 4 and
    // kArrayOfGames is 7.
    const Kind arrayKind = static_cast<Kind>(static_cast<int>(listKind) + 3);
    const Object& array = Target(itemsRef, arrayKind, list, "_items");
    // The array may be longer than the list, as its length is a capacity. Slots from _size on are
    // ignored.
    if (size < 0 || size > array.length)
      FailIn(list, "_size " + std::to_string(size) + " is outside 0.." + std::to_string(array.length) +
                       ", the capacity of array id " + std::to_string(array.id));
    const auto tooMany = [&] {
      FailIn(list, "the tree holds more than " + std::to_string(kNrbfMaxEntries) +
                       " list entries (a record reached from several slots counts at each)");
    };
    if (static_cast<std::size_t>(size) > kNrbfMaxEntries) tooMany();
    // Bounded by the entries present, because a few bytes of null runs can make `size` very large.
    out.reserve(std::min(static_cast<std::size_t>(size), array.entries.size()));
    for (const auto& [index, ref] : array.entries) {
      // Entries ascend by slot, so the first one past the size ends the search.
      if (index >= size) break;
      // Entries leave out nulls, so each index must equal the number built so far. With size 3 and
      // entries at 0 and 2, the second entry meets a count of 1, and slot 1 is reported as null.
      if (index != static_cast<std::int32_t>(out.size()))
        FailIn(array, "slot " + std::to_string(out.size()) + " is null within the list's size " + std::to_string(size));
      auto [made, grown] = element(ref, array, index);
      expanded += grown;
      // Checked after every element, so a tree that grows by sharing is refused before more of it
      // is gathered.
      if (expanded.entries > kNrbfMaxEntries) tooMany();
      // One id shared by many records is copied for each by every walk of the tree, a save included.
      if (expanded.idBytes > kNrbfMaxStreamBytes)
        FailIn(list, "the ids of the tree take more than " + std::to_string(kNrbfMaxStreamBytes) +
                         " bytes (a record reached from several slots counts at each)");
      out.push_back(std::move(made));
    }
    // Catches nulls at the end of the range, which no later entry reveals: with size 3 and entries
    // at 0 and 1 the loop ends with 2 elements, and slot 2 is reported.
    if (out.size() != static_cast<std::size_t>(size))
      FailIn(array, "slot " + std::to_string(out.size()) + " is null within the list's size " + std::to_string(size));
    return out;
  }

  // Each record becomes one shared C++ object, so an object reached twice stays one object. Returns it
  // with its expanded size and that of everything below it, which `build` gives.
  template <typename T, typename Build>
  std::pair<std::shared_ptr<T>, nrbf::ExpandedSize> Memo(const Ref& ref, Kind kind, const Object& array,
                                                         std::int32_t slot, Build build) {
    // Checks the kind before anything is taken from m_built. The kind decides T, so the cast from
    // shared_ptr<void> below returns to the type the object was made with.
    const std::size_t index = TargetIndex(ref, kind, array, nullptr, slot);
    if (m_built[index]) return {std::static_pointer_cast<T>(m_built[index]), m_expanded[index]};
    auto made = std::make_shared<T>();
    // May call Memo again for the level below, and only from game to scene to level. That fixed
    // order means a record cannot contain itself, so storing the result after the build is early
    // enough.
    const nrbf::ExpandedSize size = build(m_objects[index], *made);
    m_built[index] = made;
    m_expanded[index] = size;
    return {made, size};
  }

  GameSave Resolve() {
    const auto root = m_index.find(m_rootId);
    // The root id stands in the header and is not among m_references, so it needs its own check.
    // Offset 1 is where it starts.
    if (root == m_index.end())
      throw Failure{1, "SerializedStreamHeader at 0x0", "root id " + std::to_string(m_rootId) + " names no record"};
    // Both run parallel to m_objects, which no longer grows, so its indexes and references to its
    // elements stay valid during the build.
    m_built.resize(m_objects.size());
    m_expanded.resize(m_objects.size());
    const Object& top = m_objects[root->second];
    if (top.kind != Kind::kGameSave)
      FailIn(top, std::string("the root object is a ") + nrbf::KindName(top.kind) + ", expected a GameSave");

    // Records below a shared record are resolved once and weighed at every slot.
    const auto level = [&](const Ref& ref, const Object& array, std::int32_t index) {
      return Memo<SavedLevel>(ref, Kind::kSavedLevel, array, index, [](const Object& obj, SavedLevel& lv) {
        lv.id = obj.ints[0];
        lv.highestScore = obj.ints[1];
        lv.highestStartNumber = obj.ints[2];
        // One entry and no id bytes, because a level's id is a number.
        return nrbf::ExpandedSize{1, 0};
      });
    };
    const auto scene = [&](const Ref& ref, const Object& array, std::int32_t index) {
      return Memo<SavedScene>(ref, Kind::kSavedScene, array, index, [&](const Object& obj, SavedScene& sc) {
        sc.id = StringOf(obj, 0, "id");
        // Starts with the scene itself. With a 5-byte id and three levels it comes to 4 entries
        // and 5 id bytes; reached from two slots, it adds 8 and 10 to the game's total.
        nrbf::ExpandedSize size{1, sc.id.size()}, below;
        sc.savedLevels = ListOf<SavedLevel>(obj, 1, Kind::kListOfLevels, "savedLevels", level, below);
        size += below;
        return size;
      });
    };
    const auto game = [&](const Ref& ref, const Object& array, std::int32_t index) {
      return Memo<SavedGame>(ref, Kind::kSavedGame, array, index, [&](const Object& obj, SavedGame& g) {
        g.id = StringOf(obj, 0, "id");
        g.starEarned = obj.ints[0];
        nrbf::ExpandedSize size{1, g.id.size()}, below;
        // `below` is filled by ListOf and must be added before the size is returned, as Memo keeps
        // that size for every later slot.
        g.savedScenes = ListOf<SavedScene>(obj, 1, Kind::kListOfScenes, "savedScenes", scene, below);
        size += below;
        return size;
      });
    };
    GameSave save;
    nrbf::ExpandedSize games;
    // The total in `games` is not needed afterwards, since ListOf has already held it against both
    // limits.
    save.savedGames = ListOf<SavedGame>(top, 0, Kind::kListOfGames, "savedGames", game, games);
    return save;
  }

  // Not owned; belongs to the caller of ReadSaveStream.
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
  Context m_ctx;  // the record being read, for messages
  std::int32_t m_rootId = 0;
  std::size_t m_recordCount = 0;
  std::unordered_map<std::int32_t, std::size_t> m_libraries;  // id -> offset
  std::vector<Layout> m_layoutStore;
  std::unordered_map<std::int32_t, std::size_t> m_layouts;  // object id of a full class record -> m_layoutStore
  // In the order in which records were completed, so inline objects stand before the object that
  // holds them.
  std::vector<Object> m_objects;
  std::unordered_map<std::int32_t, std::size_t> m_index;           // object id -> m_objects
  std::vector<std::pair<std::int32_t, std::size_t>> m_references;  // (id, offset) of every MemberReference
  std::vector<std::shared_ptr<void>> m_built;                      // the tree object made from each of m_objects, once
  std::vector<nrbf::ExpandedSize> m_expanded;                      // expanded size of each of m_built
};

}  // namespace

// `out` is assigned only after Read has returned a whole tree, so a fault in the stream leaves it
// as it was. `error` is written only when the result is false.
bool ReadSaveStream(std::span<const std::uint8_t> bytes, GameSave& out, NrbfReadError& error) {
  try {
    out = StreamReader(bytes.data(), bytes.size()).Read();
    return true;
  } catch (const Failure& f) {
    error = NrbfReadError{f.offset, f.record, f.message};
    return false;
  } catch (const std::bad_alloc&) {
    // The limits bound the work but do not rule out a failed allocation. It has no place in the
    // stream, so the offset is 0 and no record is named.
    error = NrbfReadError{0, {}, "out of memory"};
    return false;
  }
}

}  // namespace tb
