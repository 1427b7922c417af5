#include "persistence/nrbf_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <limits>
#include <unordered_map>

#include "persistence/nrbf_internal.h"
#include "persistence/nrbf_reader.h"
#include "persistence/save_repair.h"

namespace tb {
namespace {

using nrbf::Kind;

// A list's capacity after `count` Add calls on an empty list: 0, then 4, doubled whenever it is full.
std::int32_t CapacityFor(std::size_t count) {
  if (count == 0) return 0;
  if (count <= 4) return 4;
  if (count > (std::size_t{1} << 30)) return static_cast<std::int32_t>(count);
  return static_cast<std::int32_t>(std::bit_ceil(count));
}

template <typename T>
std::vector<const T*> NonNull(const std::vector<std::shared_ptr<T>>& items) {
  std::vector<const T*> out;
  out.reserve(items.size());
  for (const auto& p : items)
    if (p) out.push_back(p.get());
  return out;
}

class StreamWriter {
 public:
  explicit StreamWriter(const NrbfWriteOptions& options) : m_library(nrbf::ToValidUtf8(options.libraryName)) {}

  std::vector<std::uint8_t> Write(const GameSave& save) {
    // Room for a typical tree up front. Records reached from several slots are written once, so the
    // walk that estimates it stops at the reader's record limit instead of multiplying through what
    // lies below a shared record: a larger file could not be read back anyway.
    std::size_t objects = 1;
    for (const auto& g : save.savedGames) {
      if (objects >= kNrbfMaxRecords) break;
      if (!g) continue;
      objects += 4 + 3 * std::min(g->savedScenes.size(), kNrbfMaxRecords);
      for (const auto& sc : g->savedScenes) {
        if (objects >= kNrbfMaxRecords) break;
        if (sc) objects += std::min(sc->savedLevels.size(), kNrbfMaxRecords);
      }
    }
    objects = std::min(objects, kNrbfMaxRecords);
    m_ids.reserve(objects);
    m_out.reserve(objects * 24 + 1024);
    bool isNew;
    const std::int32_t rootId = RequestId(Key{&save, kTagRecord}, isNew);
    Byte(nrbf::kSerializedStreamHeader);
    Int(rootId);
    Int(-1);  // header id
    Int(1);   // major version
    Int(0);   // minor version
    m_queue.push_back({Kind::kGameSave, &save, rootId});
    while (!m_queue.empty()) {
      const Pending p = m_queue.front();
      m_queue.pop_front();
      WriteObject(p);
    }
    Byte(nrbf::kMessageEnd);
    return std::move(m_out);
  }

 private:
  struct Pending {
    Kind kind;
    const void* object;  // the record, or for lists and arrays the std::vector holding the entries
    std::int32_t id;
  };

  // Element index of a list, array or element kind: 0 games, 1 scenes, 2 levels.
  static int Element(Kind kind) {
    switch (kind) {
      case Kind::kListOfGames:
      case Kind::kArrayOfGames:
      case Kind::kSavedGame:
        return 0;
      case Kind::kListOfScenes:
      case Kind::kArrayOfScenes:
      case Kind::kSavedScene:
        return 1;
      default:
        return 2;
    }
  }
  static const char* ElementName(int element) {
    static const char* const kNames[] = {"SavedGame", "SavedScene", "SavedLevel"};
    return kNames[element];
  }
  std::string ListName(int element) const {
    return std::string(nrbf::kListPrefix) + ElementName(element) + ", " + m_library + "]]";
  }

  void Byte(std::uint8_t b) { m_out.push_back(b); }
  void Int(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) m_out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
  }
  void String(std::string_view s) {
    auto len = static_cast<std::uint32_t>(s.size());
    do {
      std::uint8_t b = len & 0x7F;
      len >>= 7;
      if (len) b |= 0x80;
      m_out.push_back(b);
    } while (len);
    m_out.insert(m_out.end(), s.begin(), s.end());
  }

  // Identity of an object for id requests: a record, a list or array (keyed by its std::vector), a
  // string member (keyed by its std::string), or one of the runtime's shared objects (null pointer).
  struct Key {
    const void* object;
    std::uint8_t tag;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const { return std::hash<const void*>()(k.object) * 31 + k.tag; }
  };
  enum Tag : std::uint8_t { kTagRecord, kTagList, kTagArray, kTagString, kTagEmptyArray, kTagEmptyString, kTagLibrary };

  // The serializer numbers objects as it meets them. Every request takes the next number, even for an
  // object that already has one (its old id is used, the number is lost), except when it asks about the
  // same object as the request just before.
  std::int32_t RequestId(Key key, bool& isNew) {
    if (m_hasPrevious && key == m_previousKey) {
      isNew = false;
      return m_previousId;
    }
    const std::int32_t candidate = m_nextId++;
    const auto [it, fresh] = m_ids.try_emplace(key, candidate);
    isNew = fresh;
    m_hasPrevious = true;
    m_previousKey = key;
    m_previousId = it->second;
    return it->second;
  }

  // A string member, written in place at its first use. Each id is a string object of its own, but the
  // runtime has one empty string, so empty ids after the first are references.
  void StringMember(const std::string& text) {
    bool isNew;
    const std::int32_t id = RequestId(text.empty() ? Key{nullptr, kTagEmptyString} : Key{&text, kTagString}, isNew);
    if (!isNew) {
      Byte(nrbf::kMemberReference);
      Int(id);
      return;
    }
    Byte(nrbf::kBinaryObjectString);
    Int(id);
    if (nrbf::IsValidUtf8(text)) {
      String(text);
    } else {
      String(nrbf::ToValidUtf8(text));
    }
  }

  // An object member or array slot: a reference, the object itself written later when it is new.
  void ObjectValue(Key key, Kind kind, const void* object) {
    bool isNew;
    const std::int32_t id = RequestId(key, isNew);
    if (isNew) m_queue.push_back({kind, object, id});
    Byte(nrbf::kMemberReference);
    Int(id);
  }

  template <typename T>
  void ListMember(Kind kind, const std::vector<std::shared_ptr<T>>& list) {
    ObjectValue(Key{&list, kTagList}, kind, &list);
  }

  // Metadata of the first object of each class; later objects of that class are ClassWithId records.
  // Returns false when only the short record was written.
  bool BeginClass(Kind kind, std::int32_t id) {
    std::int32_t& meta = m_metadataId[static_cast<int>(kind)];
    if (meta != 0) {
      Byte(nrbf::kClassWithId);
      Int(id);
      Int(meta);
      return false;
    }
    meta = id;
    const bool isList = kind == Kind::kListOfGames || kind == Kind::kListOfScenes || kind == Kind::kListOfLevels;
    if (!isList && m_libraryId == 0) {
      bool isNew;
      m_libraryId = RequestId(Key{nullptr, kTagLibrary}, isNew);
      Byte(nrbf::kBinaryLibrary);
      Int(m_libraryId);
      String(m_library);
    }
    Byte(isList ? nrbf::kSystemClassWithMembersAndTypes : nrbf::kClassWithMembersAndTypes);
    Int(id);
    return true;
  }

  void Members(std::initializer_list<const char*> names) {
    Int(static_cast<std::int32_t>(names.size()));
    for (const char* n : names) String(n);
  }

  void WriteObject(const Pending& p) {
    switch (p.kind) {
      case Kind::kGameSave: {
        const auto& save = *static_cast<const GameSave*>(p.object);
        if (BeginClass(p.kind, p.id)) {
          String("GameSave");
          Members({"savedGames"});
          Byte(nrbf::kTypeSystemClass);
          String(ListName(0));
          Int(m_libraryId);
        }
        ListMember(Kind::kListOfGames, save.savedGames);
        break;
      }
      case Kind::kSavedGame: {
        const auto& game = *static_cast<const SavedGame*>(p.object);
        if (BeginClass(p.kind, p.id)) {
          String("SavedGame");
          Members({"id", "starEarned", "savedScenes"});
          Byte(nrbf::kTypeString);
          Byte(nrbf::kTypePrimitive);
          Byte(nrbf::kTypeSystemClass);
          Byte(nrbf::kPrimitiveInt32);
          String(ListName(1));
          Int(m_libraryId);
        }
        StringMember(game.id);
        Int(game.starEarned);
        ListMember(Kind::kListOfScenes, game.savedScenes);
        break;
      }
      case Kind::kSavedScene: {
        const auto& scene = *static_cast<const SavedScene*>(p.object);
        if (BeginClass(p.kind, p.id)) {
          String("SavedScene");
          Members({"id", "savedLevels"});
          Byte(nrbf::kTypeString);
          Byte(nrbf::kTypeSystemClass);
          String(ListName(2));
          Int(m_libraryId);
        }
        StringMember(scene.id);
        ListMember(Kind::kListOfLevels, scene.savedLevels);
        break;
      }
      case Kind::kSavedLevel: {
        const auto& level = *static_cast<const SavedLevel*>(p.object);
        if (BeginClass(p.kind, p.id)) {
          String("SavedLevel");
          Members({"id", "highestScore", "highestStartNumber"});
          for (int i = 0; i < 3; ++i) Byte(nrbf::kTypePrimitive);
          for (int i = 0; i < 3; ++i) Byte(nrbf::kPrimitiveInt32);
          Int(m_libraryId);
        }
        Int(level.id);
        Int(level.highestScore);
        Int(level.highestStartNumber);
        break;
      }
      case Kind::kListOfGames:
        WriteList(p, NonNull(*static_cast<const std::vector<std::shared_ptr<SavedGame>>*>(p.object)));
        break;
      case Kind::kListOfScenes:
        WriteList(p, NonNull(*static_cast<const std::vector<std::shared_ptr<SavedScene>>*>(p.object)));
        break;
      case Kind::kListOfLevels:
        WriteList(p, NonNull(*static_cast<const std::vector<std::shared_ptr<SavedLevel>>*>(p.object)));
        break;
      case Kind::kArrayOfGames:
        WriteArray(p, NonNull(*static_cast<const std::vector<std::shared_ptr<SavedGame>>*>(p.object)));
        break;
      case Kind::kArrayOfScenes:
        WriteArray(p, NonNull(*static_cast<const std::vector<std::shared_ptr<SavedScene>>*>(p.object)));
        break;
      case Kind::kArrayOfLevels:
        WriteArray(p, NonNull(*static_cast<const std::vector<std::shared_ptr<SavedLevel>>*>(p.object)));
        break;
      case Kind::kString:
        break;
    }
  }

  template <typename T>
  void WriteList(const Pending& p, const std::vector<const T*>& items) {
    const int element = Element(p.kind);
    if (BeginClass(p.kind, p.id)) {
      String(ListName(element));
      Members({"_items", "_size", "_version"});
      Byte(nrbf::kTypeClass);
      Byte(nrbf::kTypePrimitive);
      Byte(nrbf::kTypePrimitive);
      String(std::string(ElementName(element)) + "[]");
      Int(m_libraryId);
      Byte(nrbf::kPrimitiveInt32);
      Byte(nrbf::kPrimitiveInt32);
    }
    // `_items`. A list that was never added to points at the runtime's one empty array of its element type.
    const auto arrayKind = static_cast<Kind>(static_cast<int>(Kind::kArrayOfGames) + element);
    ObjectValue(items.empty() ? Key{nullptr, static_cast<std::uint8_t>(kTagEmptyArray + 16 * element)}
                              : Key{p.object, kTagArray},
                arrayKind, p.object);
    const auto size = static_cast<std::int32_t>(items.size());
    Int(size);  // _size
    Int(size);  // _version: one change per Add
  }

  template <typename T>
  void WriteArray(const Pending& p, const std::vector<const T*>& items) {
    const int element = Element(p.kind);
    const std::int32_t capacity = CapacityFor(items.size());
    Byte(nrbf::kBinaryArray);
    Int(p.id);
    Byte(nrbf::kArraySingle);
    Int(1);  // rank
    Int(capacity);
    Byte(nrbf::kTypeClass);
    String(ElementName(element));
    Int(m_libraryId);
    const auto elementKind = static_cast<Kind>(static_cast<int>(Kind::kSavedGame) + element);
    for (const T* item : items) ObjectValue(Key{item, kTagRecord}, elementKind, item);
    NullRun(capacity - static_cast<std::int32_t>(items.size()));
  }

  void NullRun(std::int32_t count) {
    if (count <= 0) return;
    if (count == 1) {
      Byte(nrbf::kObjectNull);
    } else if (count < 256) {
      Byte(nrbf::kObjectNullMultiple256);
      Byte(static_cast<std::uint8_t>(count));
    } else {
      Byte(nrbf::kObjectNullMultiple);
      Int(count);
    }
  }

  std::string m_library;
  std::vector<std::uint8_t> m_out;
  std::deque<Pending> m_queue;
  std::int32_t m_nextId = 1;
  std::int32_t m_libraryId = 0;
  std::int32_t m_metadataId[static_cast<int>(Kind::kString) + 1] = {};
  // Every object numbered so far, so one reached twice (a record in two lists) is written once.
  std::unordered_map<Key, std::int32_t, KeyHash> m_ids;
  bool m_hasPrevious = false;
  Key m_previousKey{};
  std::int32_t m_previousId = 0;
};

}  // namespace

std::vector<std::uint8_t> WriteSaveStream(const GameSave& save, const NrbfWriteOptions& options) {
  return StreamWriter(options).Write(save);
}

bool WriteReadableSaveStream(const GameSave& save, std::vector<std::uint8_t>& bytes, std::string& error,
                             const NrbfWriteOptions& options) {
  bytes.clear();
  const std::uint64_t entries = CountExpandedEntries(save, kNrbfMaxEntries + 1);
  if (entries > kNrbfMaxEntries) {
    error = "the tree holds more than " + std::to_string(kNrbfMaxEntries) + " list entries";
    return false;
  }
  std::vector<std::uint8_t> out = WriteSaveStream(save, options);
  if (out.size() > kNrbfMaxStreamBytes) {
    error = "the file would be " + std::to_string(out.size()) + " bytes, more than the " +
            std::to_string(kNrbfMaxStreamBytes) + " a save file may have";
    return false;
  }
  GameSave check;
  NrbfReadError readError;
  if (!ReadSaveStream(out, check, readError)) {
    error = "the file would not read back: " + readError.ToString();
    return false;
  }
  bytes = std::move(out);
  return true;
}

}  // namespace tb
