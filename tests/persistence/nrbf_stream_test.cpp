// The save stream's reader and writer without the reference runtime: layout facts of the writer, streams
// in every shape the reference reader accepts, and damaged or hostile streams that must be refused
// without a crash and with the offset and record named.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <random>

#include "persistence/nrbf_reader.h"
#include "persistence/nrbf_writer.h"
#include "save_test_util.h"

namespace tb {
namespace {

using test::Find;
using test::Json;
using test::StreamBuilder;

// The fixed offsets and sizes used in these tests hold only for this library name: its length
// moves every record after the library record, and the generic list names contain it too.
std::vector<std::uint8_t> FixtureBytes(const GameSave& save) {
  NrbfWriteOptions options;
  options.libraryName = test::kFixtureLibrary;
  return WriteSaveStream(save, options);
}

struct ReadOutcome {
  bool ok;
  GameSave tree;
  NrbfReadError error;
};

// Each call reads into a new, empty tree, so a comparison with the result cannot be met by data
// left from an earlier read.
ReadOutcome Read(const std::vector<std::uint8_t>& bytes) {
  ReadOutcome r;
  r.ok = ReadSaveStream(bytes, r.tree, r.error);
  return r;
}

// Overwrites four bytes in place, low byte first, so 77 becomes 4D 00 00 00 and all later offsets
// stay as they were. The cast to unsigned makes the shifts work on the bit pattern, which gives FF
// FF FF FF for -1. There is no bounds check: `at + 3` must lie inside the vector.
void PutInt(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}

// ---- writer layout ----

TEST(SaveStreamWriter, EmptyTreeHasTheReferenceLayout) {
  const auto bytes = FixtureBytes(GameSave{});
  // The array record starts at 0x1AA (426) and takes 29 bytes with no slots: type 1, id 4, array
  // kind 1, rank 4, length 4, element type 1, name 10, library id 4. That ends at 455, and
  // MessageEnd is byte 456.
  ASSERT_EQ(bytes.size(), 456u);
  // The header is one type byte and four Int32 values, 17 bytes, so the next record starts at
  // 0x11. The library record then takes 1 + 4 + 1 + 67 = 73 bytes, which puts the GameSave record
  // at 0x5A.
  EXPECT_EQ(bytes[0x11], 0x0C);   // BinaryLibrary right after the header
  EXPECT_EQ(bytes[0x5A], 0x05);   // GameSave
  EXPECT_EQ(bytes[0xF5], 0x04);   // its list
  EXPECT_EQ(bytes[0x1AA], 0x07);  // the empty array
  EXPECT_EQ(bytes.back(), 0x0B);
}

TEST(SaveStreamWriter, LaterObjectsOfAClassReuseTheFirstOnesMetadata) {
  const auto bytes = FixtureBytes(test::OneGameTree());
  // Level 14 is the last record: it starts at 0x53E (1342) and takes 9 bytes for type, id and
  // metadata id plus 12 for its three Int32 values, which gives 1363, and MessageEnd makes 1364.
  ASSERT_EQ(bytes.size(), 1364u);
  // Level 14 names level 13's record as its metadata.
  const std::vector<std::uint8_t> classWithId = {0x01, 0x0E, 0, 0, 0, 0x0D, 0, 0, 0, 2, 0, 0, 0};
  // The last four bytes compared are already the first member value, the level's own id 2. This
  // shows that the values follow the metadata id directly, with no names or types in between.
  EXPECT_TRUE(std::equal(classWithId.begin(), classWithId.end(), bytes.begin() + 0x53E));
}

// A null run can take three forms: 0A for a single null, 0D with a one-byte count, and 0E with a
// four-byte count. The cases sit on the borders between them: 255 is the largest count that fits
// one byte, and 511 is 0x1FF, written FF 01 00 00.
TEST(SaveStreamWriter, NullRunsUseTheShortestRecord) {
  // Capacity 4 - 3 levels leaves one null; 8 - 5 three; 512 - 257 leaves 255; 1024 - 513 leaves 511.
  struct Case {
    int levels;
    std::vector<std::uint8_t> tail;  // what follows the last level reference
  };
  const Case cases[] = {{3, {0x0A}}, {5, {0x0D, 3}}, {257, {0x0D, 0xFF}}, {513, {0x0E, 0xFF, 0x01, 0, 0}}};
  for (const auto& c : cases) {
    GameSave save;
    save.savedGames.push_back(test::Game("G", 0, {test::NumberedScene("S", c.levels)}));
    const auto bytes = FixtureBytes(save);
    // Both pieces carry an explicit length because the id contains zero bytes, which would end a
    // plain C string early. The pattern is the array's record type 07 followed by id 12.
    const std::size_t array = Find(bytes, std::string("\x07", 1) + std::string("\x0C\x00\x00\x00", 4));
    ASSERT_NE(array, std::string_view::npos);
    // The level array is id 12; its last level reference is followed by the null run.
    const std::size_t tail = array + 1 + 4 + 1 + 4 + 4 + 1 + 11 + 4 + 5 * static_cast<std::size_t>(c.levels);
    // Keeps the comparison below inside the buffer. The array's own fields take 30 bytes and each
    // level reference 5, so with 3 levels the null run starts 45 bytes after the start of the
    // array record.
    ASSERT_LE(tail + c.tail.size(), bytes.size()) << c.levels;
    EXPECT_TRUE(std::equal(c.tail.begin(), c.tail.end(), bytes.begin() + static_cast<std::ptrdiff_t>(tail)))
        << c.levels << " levels";
    EXPECT_EQ(Json(Read(bytes).tree), Json(save));
  }
}

// A null entry can't simply be written as a null slot, since the reader refuses a null within a
// list's _size. The writer therefore drops it, and the entries that remain keep their order.
TEST(SaveStreamWriter, NullEntriesAreLeftOutAndInvalidUtf8IsReplaced) {
  GameSave save = test::OneGameTree();
  save.savedGames.push_back(nullptr);
  // The null goes in front of the real levels, so the test also shows that those behind it move up
  // without a gap.
  save.savedGames[0]->savedScenes[0]->savedLevels.insert(save.savedGames[0]->savedScenes[0]->savedLevels.begin(),
                                                         nullptr);
  // The byte FF cannot occur in UTF-8. It is expected back as EF BF BD, the encoding of the
  // replacement character U+FFFD.
  save.savedGames[0]->id = "G\xFF";
  const ReadOutcome r = Read(WriteSaveStream(save));
  ASSERT_TRUE(r.ok) << r.error.ToString();
  GameSave expected = test::OneGameTree();
  expected.savedGames[0]->id = "G\xEF\xBF\xBD";
  EXPECT_EQ(Json(r.tree), Json(expected));
}

// ---- round trip through our own reader ----

TEST(SaveStreamReader, ReadsBackWhatTheWriterWrote) {
  // These trees reach the edges of the format: 9 and 17 levels go just past the capacities 8 and
  // 16, a 130-character id needs a two-byte length, and there are empty ids, a game without scenes
  // and both extreme Int32 values.
  GameSave several;
  several.savedGames.push_back(test::Game("G1", -7,
                                          {test::NumberedScene("S1", 9), test::Scene("S2"),
                                           test::Scene("\xC4\x90\xE1\xBA\xA3o-\xE2\x9C\x93", {{1, 1, 1}})}));
  several.savedGames.push_back(
      test::Game("", INT32_MIN, {test::Scene(""), test::NumberedScene(std::string(130, 'x'), 17)}));
  several.savedGames.push_back(test::Game("\xF0\x9F\x8E\xAF", INT32_MAX, {}));
  const GameSave trees[] = {GameSave{}, test::OneGameTree(), several};
  for (const auto& tree : trees) {
    // The same tree is expected whichever library name was written, even the one-letter "x", so
    // loading must not depend on one particular name.
    for (const char* library : {kSaveLibraryName, test::kFixtureLibrary, "x"}) {
      NrbfWriteOptions options;
      options.libraryName = library;
      const ReadOutcome r = Read(WriteSaveStream(tree, options));
      ASSERT_TRUE(r.ok) << r.error.ToString();
      EXPECT_EQ(Json(r.tree), Json(tree));
    }
  }
}

TEST(SaveStreamReader, ARecordInTwoListsStaysOneObject) {
  GameSave save = test::OneGameTree();
  auto shared = save.savedGames[0]->savedScenes[0]->savedLevels[0];
  save.savedGames[0]->savedScenes.push_back(test::Scene("S2"));
  save.savedGames[0]->savedScenes[1]->savedLevels.push_back(shared);
  const ReadOutcome r = Read(WriteSaveStream(save));
  ASSERT_TRUE(r.ok) << r.error.ToString();
  const auto& scenes = r.tree.savedGames[0]->savedScenes;
  // Compares addresses, because the JSON would be equal even if the reader had made two separate
  // copies of the level.
  EXPECT_EQ(scenes[0]->savedLevels[0].get(), scenes[1]->savedLevels[0].get());
  EXPECT_EQ(Json(r.tree), Json(save));
}

// ---- streams in the shapes the reference reader accepts ----

// Writes the one-game tree in a chosen style, for the shapes the reference writer never produces.
struct Variant {
  // Printed when a case fails. The test fills this struct with designated initializers, which C++
  // requires in declaration order, so moving a field means moving it in those rows as well.
  const char* name;
  bool classWithId = true;        // later objects of a class as ClassWithId; otherwise a full record each
  bool nullsSingly = false;       // every null slot its own ObjectNull
  bool longLengths = false;       // string lengths as non-minimal two-byte varints
  bool reversedMembers = false;   // members in the opposite order
  bool listsAsUserClass = false;  // lists as ClassWithMembersAndTypes of an explicit system library
  // Library ids and object ids come from one number range here, so NewId steps over this value.
  std::int32_t libraryId = 2;
  std::int32_t headerId = -1;
  bool inlineRecords = false;  // every object written where it is referred to
  bool intsAsObjects = false;  // Int32 members typed Object, values as MemberPrimitiveTyped
  bool trailingBytes = false;  // garbage after MessageEnd
  std::int32_t firstId = 1;    // large ids
  std::int32_t idStep = 1;     // gaps between ids
};

// Writes each class through Class() and each object value through Object(). By default an object
// value becomes a reference and its record waits in a queue, so records come out level by level;
// with inlineRecords they nest instead and the queue stays empty. Ids, metadata and output are not
// reset, so one writer serves one Write call.
class VariantWriter {
 public:
  explicit VariantWriter(const Variant& v) : m_v(v), m_next(v.firstId) {}

  // The queued functions hold references into `save`, which must live until this returns. List
  // entries must not be null, because they are dereferenced when their turn comes.
  std::vector<std::uint8_t> Write(const GameSave& save) {
    const std::int32_t root = NewId();
    m_b.Header(root, m_v.headerId);
    // The system library has to be declared before the list records that name its id, so it is
    // written ahead of all class records.
    if (m_v.listsAsUserClass)
      m_b.Byte(0x0C)
          .Int(kSystemLibrary)
          .Str("mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089");
    m_b.Byte(0x0C).Int(m_v.libraryId);
    Str(test::kFixtureLibrary);
    EmitGameSave(save, root);
    // Emitting one record may queue more, such as a list queueing its array and the array its
    // items, so the loop runs until the queue is empty and not for a count fixed beforehand.
    while (!m_queue.empty()) {
      auto next = std::move(m_queue.front());
      m_queue.pop_front();
      next();
    }
    m_b.End();
    // These follow MessageEnd, so a reader passes only if it stops at that record and does not ask
    // for the end of the input.
    if (m_v.trailingBytes) m_b.Bytes({0xDE, 0xAD, 0x00, 0x05});
    return m_b.bytes;
  }

 private:
  static constexpr std::int32_t kSystemLibrary = 900;

  // One member in the parts a class record needs. They are kept apart because the record lists all
  // names, then all types, then all additional infos, and only then the values; a ClassWithId
  // record uses the values alone.
  struct Member {
    std::string name;
    // The member's type code as used here: 0 primitive, 1 string, 2 object, 3 system class, 4
    // class from a declared library.
    std::uint8_t type;
    std::function<void()> info;  // AdditionalInfo
    std::function<void()> value;
  };

  // Returns the next id that is not a library id. With the defaults the ids run 1, 3, 4 and so on,
  // since 2 belongs to the fixture library. The counter moves on before the check, so the repeated
  // call tries a new value.
  std::int32_t NewId() {
    std::int32_t id = m_next;
    m_next += m_v.idStep;
    if (id == m_v.libraryId || id == kSystemLibrary) return NewId();
    return id;
  }
  void Str(std::string_view s) {
    if (m_v.longLengths && s.size() < 128) {
      // Sets the continuation bit on the only needed byte and adds an empty second group: length 2
      // becomes 82 00, which is 2 + 0 * 128. From 128 on this would lose bits, and the normal form
      // takes two bytes or more anyway, hence the limit above.
      m_b.Byte(static_cast<std::uint8_t>(s.size() | 0x80)).Byte(0);
      m_b.bytes.insert(m_b.bytes.end(), s.begin(), s.end());
    } else {
      m_b.Str(s);
    }
  }
  // The id is fixed at the point of reference, and the record is emitted under that same id either
  // at once or later. The queued function copies `emit`, because the parameter is gone by the time
  // the queue is worked off.
  void Object(std::function<void(std::int32_t)> emit) {
    const std::int32_t id = NewId();
    if (m_v.inlineRecords) {
      emit(id);
    } else {
      m_b.Ref(id);
      m_queue.push_back([emit, id] { emit(id); });
    }
  }

  Member IntMember(const char* name, std::int32_t value) {
    // Type Object carries no additional info, so the value must name its own type: 3 is written as
    // 08 08 03 00 00 00, record type then primitive type Int32. In the other form the info already
    // says Int32 and the value is just 03 00 00 00.
    if (m_v.intsAsObjects) return {name, 2, [] {}, [this, value] { m_b.Bytes({0x08, 0x08}).Int(value); }};
    return {name, 0, [this] { m_b.Byte(0x08); }, [this, value] { m_b.Int(value); }};
  }
  Member StringMember(const std::string& text) {
    return {"id", 1, [] {},
            [this, text] {
              // A string is written as a record in the place of its value even when other objects
              // are queued. It takes its id only now, so ids follow the order of writing.
              m_b.Byte(0x06).Int(NewId());
              Str(text);
            }};
  }
  Member ListMember(const char* name, const char* element, std::function<void(std::int32_t)> emit) {
    const std::string list = test::ListName(element);
    // Type 4 needs the class name and a library id as its info, type 3 the name alone. The list's
    // own record has to agree with this choice, which EmitList ensures by testing the same flag.
    if (m_v.listsAsUserClass)
      return {name, 4,
              [this, list] {
                Str(list);
                m_b.Int(kSystemLibrary);
              },
              [this, emit] { Object(emit); }};
    return {name, 3, [this, list] { Str(list); }, [this, emit] { Object(emit); }};
  }

  void Class(std::int32_t id, const std::string& name, bool system, std::int32_t library, std::vector<Member> members) {
    // Reversed before the choice of record form, so that names, types and values of a full record,
    // and the bare values of a later ClassWithId record, all follow the same order.
    if (m_v.reversedMembers) std::reverse(members.begin(), members.end());
    const auto known = m_metadata.find(name);
    if (m_v.classWithId && known != m_metadata.end()) {
      m_b.ClassWithId(id, known->second);
    } else {
      // Stored while the full record is being written, so a later record of the class can only
      // point back to metadata that stands earlier in the stream. List names include the element
      // class, which gives each kind of list its own entry.
      m_metadata[name] = id;
      m_b.Byte(system ? 0x04 : 0x05).Int(id);
      Str(name);
      m_b.Int(static_cast<std::int32_t>(members.size()));
      // Three separate passes, because the format groups the names, the types and the infos and
      // does not keep each member's data together.
      for (const auto& m : members) Str(m.name);
      for (const auto& m : members) m_b.Byte(m.type);
      for (const auto& m : members) m.info();
      // A system class record has no library id, so `library` is ignored for it.
      if (!system) m_b.Int(library);
    }
    for (const auto& m : members) m.value();
  }

  // Writes a list object whose array has a fixed length of 4, so `items` may hold at most four
  // entries. An empty list also gets an array, with four null slots. `items` is captured by
  // reference and must belong to the tree given to Write, since the array may be emitted after
  // this function has returned.
  template <typename T, typename Fn>
  void EmitList(std::int32_t id, const char* element, const std::vector<std::shared_ptr<T>>& items, Fn emitItem) {
    const std::string list = test::ListName(element);
    const bool system = !m_v.listsAsUserClass;
    const std::string arrayName = std::string(element) + "[]";
    const auto size = static_cast<std::int32_t>(items.size());
    Class(id, list, system, kSystemLibrary,
          {{"_items", 4,
            [this, arrayName] {
              Str(arrayName);
              m_b.Int(m_v.libraryId);
            },
            [this, element, &items, emitItem] {
              Object([this, element, &items, emitItem](std::int32_t arrayId) {
                // The fields are record type, array id, array kind 0 (single dimension), rank 1,
                // length 4 and element type 4 (class). The element's class name and library id
                // complete them.
                m_b.Byte(0x07).Int(arrayId).Byte(0).Int(1).Int(4).Byte(4);
                Str(element);
                m_b.Int(m_v.libraryId);
                for (const auto& item : items)
                  Object([emitItem, item](std::int32_t itemId) { emitItem(*item, itemId); });
                // The slots left over after the items. Three items leave one null, written as 0A;
                // two leave a run, written as 0D 02; four leave nothing to write.
                const int nulls = 4 - static_cast<int>(items.size());
                if (m_v.nullsSingly || nulls == 1) {
                  for (int i = 0; i < nulls; ++i) m_b.Null();
                } else if (nulls > 1) {
                  m_b.Byte(0x0D).Byte(static_cast<std::uint8_t>(nulls));
                }
              });
            }},
           IntMember("_size", size),
           IntMember("_version", size)});
  }

  void EmitLevel(const SavedLevel& l, std::int32_t id) {
    Class(id, "SavedLevel", false, m_v.libraryId,
          {IntMember("id", l.id), IntMember("highestScore", l.highestScore),
           IntMember("highestStartNumber", l.highestStartNumber)});
  }
  // The list is emitted through a nested function that keeps a reference to `s`. That holds
  // because the scene is owned by the tree and not by this call.
  void EmitScene(const SavedScene& s, std::int32_t id) {
    Class(id, "SavedScene", false, m_v.libraryId,
          {StringMember(s.id), ListMember("savedLevels", "SavedLevel", [this, &s](std::int32_t listId) {
             EmitList(listId, "SavedLevel", s.savedLevels,
                      [this](const SavedLevel& l, std::int32_t i) { EmitLevel(l, i); });
           })});
  }
  void EmitGame(const SavedGame& g, std::int32_t id) {
    Class(id, "SavedGame", false, m_v.libraryId,
          {StringMember(g.id), IntMember("starEarned", g.starEarned),
           ListMember("savedScenes", "SavedScene", [this, &g](std::int32_t listId) {
             EmitList(listId, "SavedScene", g.savedScenes,
                      [this](const SavedScene& s, std::int32_t i) { EmitScene(s, i); });
           })});
  }
  // The root is emitted directly by Write and not through Object, since the header has already
  // named its id.
  void EmitGameSave(const GameSave& save, std::int32_t id) {
    Class(id, "GameSave", false, m_v.libraryId,
          {ListMember("savedGames", "SavedGame", [this, &save](std::int32_t listId) {
            EmitList(listId, "SavedGame", save.savedGames,
                     [this](const SavedGame& g, std::int32_t i) { EmitGame(g, i); });
          })});
  }

  // A copy, so the writer does not depend on the lifetime of the variant passed in.
  Variant m_v;
  std::int32_t m_next;
  StreamBuilder m_b;
  std::deque<std::function<void()>> m_queue;
  // Maps a class name to the id of its full record. With classWithId off, each record overwrites
  // the entry and nothing reads it back.
  std::map<std::string, std::int32_t> m_metadata;
};

TEST(SaveStreamReader, AcceptsEveryShapeTheReferenceReaderAccepts) {
  // Most rows change one thing against the defaults, so that a failure points at its cause. The
  // last row sets all the fields, to catch shapes that only fail in combination.
  const Variant variants[] = {
      {.name = "as the reference writes it"},
      {.name = "a full class record for every object", .classWithId = false},
      {.name = "every null slot on its own", .nullsSingly = true},
      {.name = "non-minimal length varints", .longLengths = true},
      {.name = "members in another order", .reversedMembers = true},
      {.name = "lists as classes of an explicit system library", .listsAsUserClass = true},
      {.name = "library id 1000", .libraryId = 1000},
      {.name = "header id 0", .headerId = 0},
      {.name = "records written inline", .inlineRecords = true},
      {.name = "Int32 members typed Object", .intsAsObjects = true},
      {.name = "bytes after MessageEnd", .trailingBytes = true},
      {.name = "large ids with gaps", .firstId = 1 << 30, .idStep = 97},
      {.name = "everything at once",
       .classWithId = false,
       .nullsSingly = true,
       .longLengths = true,
       .reversedMembers = true,
       .listsAsUserClass = true,
       .libraryId = 77,
       .headerId = 5,
       .inlineRecords = true,
       .intsAsObjects = true,
       .trailingBytes = true,
       .firstId = 40,
       .idStep = 3},
  };
  GameSave tree = test::OneGameTree();
  // The second game makes each class except the root occur more than once, so that repeated
  // metadata matters, and scene "B" adds a list without levels.
  tree.savedGames.push_back(test::Game("G2", 1, {test::Scene("A", {{3, 4, 1}}), test::Scene("B")}));
  for (const auto& v : variants) {
    const ReadOutcome r = Read(VariantWriter(v).Write(tree));
    ASSERT_TRUE(r.ok) << v.name << ": " << r.error.ToString();
    EXPECT_EQ(Json(r.tree), Json(tree)) << v.name;
  }
}

// Scenes 9 and 10 have separate list objects, 12 and 14, but both lists name array 13 as their
// _items. The stream is written by hand because VariantWriter gives each list its own array.
TEST(SaveStreamReader, TwoListsMayShareOneArrayAndStringsMayBeReferencedBack) {
  const std::string lib = test::kFixtureLibrary;
  StreamBuilder b;
  b.Header().Library(2);
  // Record 1 refers to id 3 before that record exists in the stream. Forward references are normal
  // here, so a reader can only resolve them after it has seen the later records.
  b.Byte(0x05).Int(1).Str("GameSave").Int(1).Str("savedGames").Byte(3).Str(test::ListName("SavedGame")).Int(2).Ref(3);
  b.Byte(0x04).Int(3).Str(test::ListName("SavedGame")).Int(3).Str("_items").Str("_size").Str("_version");
  // The types 4, 0, 0 belong to _items, _size and _version. Their infos follow in the same order:
  // array class and library for the first, 8 (Int32) for each of the others. The values come last:
  // array 4, size 1, version 1.
  b.Bytes({4, 0, 0}).Str("SavedGame[]").Int(2).Bytes({8, 8}).Ref(4).Int(1).Int(1);
  b.Byte(0x07).Int(4).Byte(0).Int(1).Int(1).Byte(4).Str("SavedGame").Int(2).Ref(5);
  // Three type codes for string, primitive and system class, then the info 8 for the Int32. A
  // string has no info, and the list's info is the class name that opens the next line.
  b.Byte(0x05).Int(5).Str("SavedGame").Int(3).Str("id").Str("starEarned").Str("savedScenes").Bytes({1, 0, 3, 8});
  b.Str(test::ListName("SavedScene")).Int(2).String(6, "G").Int(3).Ref(7);
  b.Byte(0x04).Int(7).Str(test::ListName("SavedScene")).Int(3).Str("_items").Str("_size").Str("_version");
  b.Bytes({4, 0, 0}).Str("SavedScene[]").Int(2).Bytes({8, 8}).Ref(8).Int(2).Int(2);
  b.Byte(0x07).Int(8).Byte(0).Int(1).Int(2).Byte(4).Str("SavedScene").Int(2).Ref(9).Ref(10);
  // Both scenes' level lists point at array 13; scene 10's id refers back to scene 9's string.
  b.Byte(0x05).Int(9).Str("SavedScene").Int(2).Str("id").Str("savedLevels").Bytes({1, 3});
  b.Str(test::ListName("SavedLevel")).Int(2).String(11, "same").Ref(12);
  b.ClassWithId(10, 9).Ref(11).Ref(14);
  b.Byte(0x04).Int(12).Str(test::ListName("SavedLevel")).Int(3).Str("_items").Str("_size").Str("_version");
  b.Bytes({4, 0, 0}).Str("SavedLevel[]").Int(2).Bytes({8, 8}).Ref(13).Int(1).Int(1);
  b.ClassWithId(14, 12).Ref(13).Int(1).Int(1);
  b.Byte(0x07).Int(13).Byte(0).Int(1).Int(1).Byte(4).Str("SavedLevel").Int(2).Ref(15);
  b.Byte(0x05).Int(15).Str("SavedLevel").Int(3).Str("id").Str("highestScore").Str("highestStartNumber");
  // Three primitive types, their three Int32 infos, library id 2, and then the values 1, 30 and 3
  // of the level expected in both scenes.
  b.Bytes({0, 0, 0, 8, 8, 8}).Int(2).Int(1).Int(30).Int(3).End();
  const ReadOutcome r = Read(b.bytes);
  ASSERT_TRUE(r.ok) << r.error.ToString();
  GameSave expected;
  expected.savedGames.push_back(
      test::Game("G", 3, {test::Scene("same", {{1, 30, 3}}), test::Scene("same", {{1, 30, 3}})}));
  EXPECT_EQ(Json(r.tree), Json(expected));
  const auto& scenes = r.tree.savedGames[0]->savedScenes;
  EXPECT_EQ(scenes[0]->savedLevels[0].get(), scenes[1]->savedLevels[0].get());
}

TEST(SaveStreamReader, NullIdsAndNullListsReadAsEmpty) {
  StreamBuilder b;
  b.Header().Library(2);
  b.Byte(0x05).Int(1).Str("GameSave").Int(1).Str("savedGames").Byte(3).Str(test::ListName("SavedGame")).Int(2).Ref(3);
  b.Byte(0x04).Int(3).Str(test::ListName("SavedGame")).Int(3).Str("_items").Str("_size").Str("_version");
  b.Bytes({4, 0, 0}).Str("SavedGame[]").Int(2).Bytes({8, 8}).Ref(4).Int(1).Int(1);
  b.Byte(0x07).Int(4).Byte(0).Int(1).Int(1).Byte(4).Str("SavedGame").Int(2).Ref(5);
  b.Byte(0x05).Int(5).Str("SavedGame").Int(3).Str("id").Str("starEarned").Str("savedScenes").Bytes({1, 0, 3, 8});
  // The values are a null id, starEarned 4 and a null scene list. They are expected to read the
  // same as a game built with an empty id and no scenes.
  b.Str(test::ListName("SavedScene")).Int(2).Null().Int(4).Null().End();
  const ReadOutcome r = Read(b.bytes);
  ASSERT_TRUE(r.ok) << r.error.ToString();
  GameSave expected;
  expected.savedGames.push_back(test::Game("", 4));
  EXPECT_EQ(Json(r.tree), Json(expected));
}

// ---- damaged and hostile streams ----

struct Damage {
  const char* name;
  // Works on a fresh copy of a valid stream. It may change the length, which shifts everything
  // behind the edit.
  std::function<void(std::vector<std::uint8_t>&)> apply;
  const char* expected;  // part of the message
};

// Reports a missing pattern with ADD_FAILURE because the fatal ASSERT macros cannot be used in a
// function that returns a value.
std::size_t At(const std::vector<std::uint8_t>& bytes, std::string_view pattern) {
  const std::size_t at = Find(bytes, pattern);
  if (at == std::string_view::npos)
    ADD_FAILURE() << "pattern not found: " << testing::PrintToString(std::string(pattern));
  return at;
}

// A string record with id 6: the length byte is at +5 and the text at +6 and +7. The explicit size
// 8 keeps the zero bytes, and the escape \x02 ends before G because G is not a hex digit.
const std::string kG1String("\x06\x06\x00\x00\x00\x02G1", 8);
// The reference to game 5 and the run of three nulls that fills the array of 4. Byte +1 is the low
// byte of the id and byte +6 the run count, so a count of 4 would need a fifth slot.
const std::string kFirstGameSlot("\x09\x05\x00\x00\x00\x0D\x03", 7);

// Further offsets used: 1 is the root id and 9 the major version in the header, 0xEC the library
// id in the GameSave record, 0xF1 the id its savedGames value refers to, 0x1A2 the game list's
// _size, 0x1B4 the array length, and 0x53F and 0x543 the id and metadata id of level 14.
TEST(SaveStreamReader, RefusesDamagedStreamsNamingWhere) {
  // One game (see the writer layout tests): list 3 at 0xF5, array 4 at 0x1AA, game 5 at 0x1CE, level 14 at 0x53E.
  const Damage damages[] = {
      {"a reference to an id no record defines", [](auto& b) { PutInt(b, 0xF1, 77); }, "reference to id 77"},
      {"a root id naming no record", [](auto& b) { PutInt(b, 1, 99); }, "root id 99 names no record"},
      {"a root that is not a GameSave", [](auto& b) { PutInt(b, 1, 5); }, "root object is a SavedGame"},
      {"a duplicated object id", [](auto& b) { PutInt(b, 0x53F, 13); }, "object id 13 is defined twice"},
      {"metadata that no record defines", [](auto& b) { PutInt(b, 0x543, 99); }, "metadata id 99 names no earlier"},
      {"metadata of a record not yet read", [](auto& b) { PutInt(b, 0x543, 14); }, "metadata id 14 names no earlier"},
      {"a slot referring to the wrong class", [](auto& b) { b[At(b, kFirstGameSlot) + 1] = 13; },
       "refers to id 13, a SavedLevel, expected a SavedGame"},
      {"a member referring to the wrong class", [](auto& b) { PutInt(b, 0xF1, 7); },
       "refers to id 7, a List<SavedScene>, expected a List<SavedGame>"},
      {"invalid UTF-8",
       [](auto& b) {
         const auto at = At(b, kG1String);
         // C3 opens a two-byte sequence and must be followed by a byte from 80 to BF, which 28 is
         // not.
         b[at + 6] = 0xC3;
         b[at + 7] = 0x28;
       },
       "not valid UTF-8"},
      {"an overlong UTF-8 form",
       [](auto& b) {
         const auto at = At(b, kG1String);
         // C0 AF would decode to 2F, a slash, which fits one byte; UTF-8 forbids the longer form.
         b[at + 6] = 0xC0;
         b[at + 7] = 0xAF;
       },
       "not valid UTF-8"},
      {"a null run past the end of the array", [](auto& b) { b[At(b, kFirstGameSlot) + 6] = 4; },
       "passes the end of the array"},
      {"_size above the capacity", [](auto& b) { PutInt(b, 0x1A2, 5); }, "_size 5 is outside 0..4"},
      {"a negative _size", [](auto& b) { PutInt(b, 0x1A2, -1); }, "_size -1 is outside 0..4"},
      {"a null slot within _size", [](auto& b) { PutInt(b, 0x1A2, 2); }, "slot 1 is null within the list's size 2"},
      {"an array length of 2^30", [](auto& b) { PutInt(b, 0x1B4, 1 << 30); },
       "cannot stand as the value of 'array slot'"},
      {"a negative array length", [](auto& b) { PutInt(b, 0x1B4, -1); }, "negative array length"},
      {"a string length past the end",
       [](auto& b) {
         const auto at = At(b, kG1String) + 5;
         b.erase(b.begin() + at);
         // FF FF 03 is 127 + 127 * 128 + 3 * 16384 = 65535, far more than what is left of a stream
         // of under 1400 bytes.
         b.insert(b.begin() + at, {0xFF, 0xFF, 0x03});
       },
       "passes the end of the stream"},
      {"a length varint of 6 bytes",
       [](auto& b) {
         const auto at = At(b, kG1String) + 5;
         b.erase(b.begin() + at);
         // The fifth byte still has its continuation bit set, so the length asks for a sixth byte.
         b.insert(b.begin() + at, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01});
       },
       "longer than 5 bytes"},
      {"a length above 2^31-1",
       [](auto& b) {
         const auto at = At(b, kG1String) + 5;
         b.erase(b.begin() + at);
         // Five bytes are allowed, but these give 28 one bits plus 0F shifted by 28, which is 2^32
         // - 1 and too large for a signed 32-bit length.
         b.insert(b.begin() + at, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F});
       },
       "exceeds 2^31-1"},
      {"an absurd member count", [](auto& b) { PutInt(b, 0x5A + 5 + 9, 0x7FFFFFFF); },
       "has 2147483647 members, expected 1"},
      {"a class that is not a save class",
       [](auto& b) { b[At(b, std::string("\x0ASavedLevel\x03\x00", 13)) + 10] = 'x'; },
       "class 'SavedLevex' is not one of the save classes"},
      {"an unknown member", [](auto& b) { b[At(b, "highestScore") + 11] = 'f'; }, "has no member 'highestScorf'"},
      {"an Int64 where an Int32 belongs",
       [](auto& b) { b[At(b, std::string("highestStartNumber\x00\x00\x00\x08", 22)) + 21] = 9; },
       "primitive type 9, expected Int32"},
      {"a member typed as a string array",
       [](auto& b) { b[At(b, std::string("highestStartNumber\x00\x00\x00\x08", 22)) + 18] = 6; }, "type code 6"},
      {"an unknown record type", [](auto& b) { b.back() = 0x2A; }, "unknown record 0x2A"},
      {"a method call record", [](auto& b) { b.back() = 0x15; }, "MethodCall is not allowed"},
      {"no MessageEnd", [](auto& b) { b.pop_back(); }, "stream ends inside record type"},
      {"another format version", [](auto& b) { PutInt(b, 9, 2); }, "unsupported format version 2.0"},
      {"a class record without member types", [](auto& b) { b[0x1CE] = 0x03; }, "ClassWithMembers is not allowed"},
      {"a library used before it is defined", [](auto& b) { PutInt(b, 0xEC, 3); }, "library id 3 is not defined"},
      {"a duplicated library id", [](auto& b) { b.insert(b.begin() + 0x5A, b.begin() + 0x11, b.begin() + 0x5A); },
       "library id 2 is defined twice"},
      {"a jagged array", [](auto& b) { b[0x1AF] = 1; }, "not a single-dimension array"},
      {"an array of another class", [](auto& b) { b[At(b, "\x09SavedGame\x02") + 9] = 'f'; }, "array of 'SavedGamf'"},
      {"no stream header", [](auto& b) { b[0] = 1; }, "does not start with a SerializedStreamHeader"},
      {"an empty stream", [](auto& b) { b.clear(); }, "stream ends inside stream header"},
      {"a stream above the size limit", [](auto& b) { b.resize(kNrbfMaxStreamBytes + 1); }, "exceeds the limit"},
  };
  const auto good = FixtureBytes(test::OneGameTree());
  // The undamaged stream has to load first; otherwise the refusals below would prove nothing about
  // the damage.
  ASSERT_TRUE(Read(good).ok);
  for (const auto& d : damages) {
    auto bytes = good;
    d.apply(bytes);
    const ReadOutcome r = Read(bytes);
    ASSERT_FALSE(r.ok) << d.name;
    const std::string text = r.error.ToString();
    EXPECT_NE(text.find(d.expected), std::string::npos) << d.name << ": " << text;
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the message begins with the offset.
    EXPECT_EQ(text.rfind("offset ", 0), 0u) << d.name << ": " << text;
  }
}

TEST(SaveStreamReader, ErrorsNameTheOffsetAndTheRecord) {
  auto bytes = FixtureBytes(test::OneGameTree());
  PutInt(bytes, 0x1A2, 5);  // _size of the game list
  NrbfReadError error;
  GameSave tree;
  ASSERT_FALSE(ReadSaveStream(bytes, tree, error));
  // The error points at the start of the list record, 0xF5, and not at the changed field at 0x1A2.
  EXPECT_EQ(error.offset, 0xF5u);
  EXPECT_EQ(error.record, "SystemClassWithMembersAndTypes id 3 (List<SavedGame>) at 0xf5");
  EXPECT_EQ(error.ToString(),
            "offset 245 (0xf5), SystemClassWithMembersAndTypes id 3 (List<SavedGame>) at 0xf5: _size 5 is outside "
            "0..4, the capacity of array id 4");
}

TEST(SaveStreamReader, AFailedReadLeavesTheTargetAlone) {
  GameSave tree = test::OneGameTree();
  NrbfReadError error;
  // The first byte passes as a header record type, but the header's Int32 fields are cut short, so
  // the read fails after it has begun.
  const std::vector<std::uint8_t> garbage = {0, 1, 2};
  EXPECT_FALSE(ReadSaveStream(garbage, tree, error));
  EXPECT_EQ(Json(tree), Json(test::OneGameTree()));
}

TEST(SaveStreamReader, RefusesEveryTruncation) {
  GameSave tree = test::OneGameTree();
  // The three-byte character, the six levels with two null slots behind them and the scene without
  // levels make the cuts fall inside many kinds of field.
  tree.savedGames.push_back(test::Game("\xE2\x9C\x93", 2, {test::NumberedScene("S", 6), test::Scene("T")}));
  const auto bytes = FixtureBytes(tree);
  // Stops one short of the full size, so the longest cut lacks only MessageEnd.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    const ReadOutcome r = Read(cut);
    EXPECT_FALSE(r.ok) << "cut at " << n;
  }
}

TEST(SaveStreamReader, RefusesRandomBytesAndRandomDamage) {
  // A fixed seed with mt19937 gives the same bytes on each run, so a failing round can be
  // repeated.
  std::mt19937 rng(1234);
  const auto good = FixtureBytes(test::OneGameTree());
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::uint8_t> bytes;
    if (round % 2 == 0) {
      bytes.resize(rng() % 600);
      for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
      if (!bytes.empty() && round % 4 == 0) bytes[0] = 0;  // get past the header check now and then
    } else {
      bytes = good;
      for (int flips = 1 + static_cast<int>(rng() % 4); flips > 0; --flips)
        bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
    }
    GameSave tree;
    NrbfReadError error;
    // Success is allowed, because a changed byte may still leave a valid stream, for instance with
    // another score. Only a refusal is checked, and it must carry a message.
    if (!ReadSaveStream(bytes, tree, error)) {
      EXPECT_FALSE(error.message.empty());
    }
  }
}

TEST(SaveStreamReader, RefusesDeepNestingWithoutExhaustingTheStack) {
  StreamBuilder b;
  b.Header().Library(2);
  // The class record ends without its member value, so the next record stands in that place. Each
  // following ClassWithId record again has one member, and so opens one more level.
  b.Byte(0x05).Int(1).Str("GameSave").Int(1).Str("savedGames").Byte(3).Str(test::ListName("SavedGame")).Int(2);
  for (int i = 0; i < 100000; ++i) b.ClassWithId(2 + i, 1);  // each one the savedGames value of the one before
  b.Null().End();
  const ReadOutcome r = Read(b.bytes);
  ASSERT_FALSE(r.ok);
  EXPECT_NE(r.error.message.find("nested more than 32 deep"), std::string::npos) << r.error.ToString();
}

TEST(SaveStreamReader, RefusesMoreRecordsThanTheLimit) {
  StreamBuilder b;
  b.Header();
  // The `<=` writes one string more than the limit allows. Ids start at 1 and differ, so the
  // records cannot be refused as duplicates.
  for (std::size_t i = 0; i <= kNrbfMaxRecords; ++i) b.String(static_cast<std::int32_t>(i + 1), "");
  b.End();
  const ReadOutcome r = Read(b.bytes);
  ASSERT_FALSE(r.ok);
  EXPECT_NE(r.error.message.find("more than"), std::string::npos) << r.error.ToString();
}

TEST(SaveStreamReader, RefusesTreesThatShareListsBeyondTheEntryLimit) {
  // 600 games share one scene list of 600 scenes: small in bytes, 360000 entries as a tree.
  const int n = 600;
  StreamBuilder b;
  b.Header().Library(2);
  b.Byte(0x05).Int(1).Str("GameSave").Int(1).Str("savedGames").Byte(3).Str(test::ListName("SavedGame")).Int(2).Ref(3);
  b.Byte(0x04).Int(3).Str(test::ListName("SavedGame")).Int(3).Str("_items").Str("_size").Str("_version");
  b.Bytes({4, 0, 0}).Str("SavedGame[]").Int(2).Bytes({8, 8}).Ref(4).Int(n).Int(n);
  b.Byte(0x07).Int(4).Byte(0).Int(1).Int(n).Byte(4).Str("SavedGame").Int(2);
  for (int i = 0; i < n; ++i) b.Ref(10 + i);
  b.Byte(0x05).Int(10).Str("SavedGame").Int(3).Str("id").Str("starEarned").Str("savedScenes").Bytes({1, 0, 3, 8});
  b.Str(test::ListName("SavedScene")).Int(2).Null().Int(0).Ref(5);
  // Each further game costs only 19 bytes, a 9-byte record head, a null id, an Int32 and a
  // reference to list 5, yet adds 600 entries to the tree.
  for (int i = 1; i < n; ++i) b.ClassWithId(10 + i, 10).Null().Int(0).Ref(5);
  b.Byte(0x04).Int(5).Str(test::ListName("SavedScene")).Int(3).Str("_items").Str("_size").Str("_version");
  b.Bytes({4, 0, 0}).Str("SavedScene[]").Int(2).Bytes({8, 8}).Ref(6).Int(n).Int(n);
  b.Byte(0x07).Int(6).Byte(0).Int(1).Int(n).Byte(4).Str("SavedScene").Int(2);
  // All 600 slots point at the single scene 5000, whose id lies outside the game ids 10 to 609.
  for (int i = 0; i < n; ++i) b.Ref(5000);
  b.Byte(0x05).Int(5000).Str("SavedScene").Int(2).Str("id").Str("savedLevels").Bytes({1, 3});
  b.Str(test::ListName("SavedLevel")).Int(2).Null().Null().End();
  const ReadOutcome r = Read(b.bytes);
  ASSERT_FALSE(r.ok);
  EXPECT_NE(r.error.message.find("list entries"), std::string::npos) << r.error.ToString();
}

}  // namespace
}  // namespace tb
