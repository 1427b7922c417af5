// Save files made to hurt: one record filling every slot of its list (a tiny file that expands to a
// billion entries), trees that would make a file the reader refuses, values that overflow, ids
// listed twice, a symbolic link in place of the file, damaged files one after another, and names
// made to forge log lines. Each goes through the save manager or the save command as the game and
// the support tool use them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/platform/data_folder.h"
#include "persistence/nrbf_reader.h"
#include "persistence/nrbf_writer.h"
#include "persistence/save_command.h"
#include "persistence/save_manager.h"
#include "save_test_util.h"
#include "support/file_bytes.h"

namespace tb {
namespace {

namespace fs = std::filesystem;
using test::Json;
using test::ReadBytes;
using test::SharedRecordSpec;
using test::SharedRecordStream;
using test::WriteBytes;

std::string LogText() {
  std::string all;
  for (const auto& line : Log::Captured()) all += line.text + "\n";
  return all;
}

class HostileSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("tarrowby-hostile-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    Restart();
  }
  void TearDown() override { fs::remove_all(m_dir); }
  void Restart() {
    ResetAllGlobalState();
    DataFolder::SetPath(m_dir);
    Log::ClearCaptured();
  }
  static SaveManager& Save() { return SaveManager::Instance(); }
  fs::path File() const { return m_dir / "save_file.save"; }
  std::vector<fs::path> KeptAside() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(m_dir))
      if (e.path().filename().string().starts_with("save_file.save.bad")) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }
  int Command(std::vector<std::string> args) {
    m_out.str("");
    m_err.str("");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return RunSaveCommand(static_cast<int>(argv.size()), argv.data(), m_out, m_err);
  }

  fs::path m_dir;
  std::ostringstream m_out, m_err;
};

// ---- one record in many slots ----

TEST_F(HostileSaveTest, ARecordInManySlotsCountsAtEachAgainstTheEntryLimit) {
  struct Case {
    const char* name;
    SharedRecordSpec spec;
    bool accepted;
  };
  const Case cases[] = {
      {"1000 x 1000 x 1000", {1000, 1000, 1000}, false},
      {"1 x 600 x 600 (360,600 entries)", {1, 600, 600}, false},
      {"60000 x 60000 x 1", {60000, 60000, 1}, false},
      {"1 x 500 x 500 (250,501 entries)", {1, 500, 500}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = SharedRecordStream(c.spec);
    GameSave tree;
    NrbfReadError error;
    EXPECT_EQ(ReadSaveStream(bytes, tree, error), c.accepted) << error.ToString();
    if (!c.accepted) {
      EXPECT_NE(error.message.find("list entries"), std::string::npos) << error.ToString();
    }

    // The game: a refused file is kept aside; an accepted one loads as one game, scene and level,
    // the repeats merged, and the next save is a small file that reads back.
    Restart();
    for (const auto& old : KeptAside()) fs::remove(old);
    WriteBytes(File(), bytes);
    Save().LoadFromFile();
    if (c.accepted) {
      ASSERT_EQ(Save().GetGameSave().savedGames.size(), 1u);
      ASSERT_EQ(Save().GetGame("G")->savedScenes.size(), 1u);
      EXPECT_EQ(Save().GetGame("G")->savedScenes[0]->savedLevels.size(), 1u);
      EXPECT_NE(LogText().find("listed twice"), std::string::npos) << LogText();
      ASSERT_TRUE(Save().SaveToFile());
      EXPECT_LT(fs::file_size(File()), 4096u);
    } else {
      EXPECT_TRUE(Save().GetGameSave().savedGames.empty());
      EXPECT_EQ(KeptAside().size(), 1u);
    }

    // The support tool: a bounded answer either way.
    WriteBytes(m_dir / "hostile.save", bytes);
    const int code = Command({"save", "dump", (m_dir / "hostile.save").string()});
    EXPECT_EQ(code, c.accepted ? 0 : 1) << m_err.str();
    EXPECT_LT(m_out.str().size(), 4096u);
  }
}

TEST_F(HostileSaveTest, TheWriterNeverMultipliesThroughSharedRecords) {
  // In memory: 60000 slots of one game whose 60000 scene slots hold one scene. Small to hold, a
  // 3.6 billion entry tree to walk.
  auto scene = test::Scene("S", {{1, 1, 1}});
  auto game = test::Game("G", 0);
  game->savedScenes.assign(60000, scene);
  GameSave save;
  save.savedGames.assign(60000, game);
  const auto bytes = WriteSaveStream(save);
  EXPECT_LT(bytes.size(), 1u << 20);
  std::vector<std::uint8_t> checked;
  std::string why;
  EXPECT_FALSE(WriteReadableSaveStream(save, checked, why));
  EXPECT_NE(why.find("list entries"), std::string::npos) << why;
}

// ---- the writer keeps the reader's limits ----

TEST_F(HostileSaveTest, ATreeTheReaderWouldRefuseNeverReplacesTheFile) {
  struct Case {
    const char* name;
    std::function<void(GameSave&)> grow;
    const char* why;
  };
  const Case cases[] = {
      {"a file above the size limit",
       [](GameSave& s) {
         const std::string pad(200, 'x');
         for (int i = 0; i < 90000; ++i) s.savedGames.push_back(test::Game(pad + std::to_string(i), 0));
       },
       "bytes"},
      {"more records than the reader takes",
       [](GameSave& s) {
         for (int i = 0; i < 100000; ++i) s.savedGames.push_back(test::Game(std::to_string(i), 0));
       },
       "records"},
      {"more list entries than the reader takes",
       [](GameSave& s) {
         auto scene = test::NumberedScene("S", 1000);
         auto game = test::Game("shared", 0, std::vector<std::shared_ptr<SavedScene>>(300, scene));
         s.savedGames.push_back(game);
       },
       "list entries"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    Save().AddLevel("G", "S", test::Level(1, 10, 2));
    ASSERT_TRUE(Save().SaveToFile());
    const auto old = ReadBytes(File());
    c.grow(Save().GetGameSave());
    Log::ClearCaptured();
    EXPECT_FALSE(Save().SaveToFile());
    EXPECT_EQ(ReadBytes(File()), old);
    ASSERT_EQ(Log::CountAtLeast(LogLevel::Error), 1);
    EXPECT_NE(Log::Captured().back().text.find("old file is kept"), std::string::npos) << Log::Captured().back().text;
    EXPECT_NE(Log::Captured().back().text.find(c.why), std::string::npos) << Log::Captured().back().text;
    EXPECT_FALSE(fs::exists(m_dir / "save_file.save.tmp"));
  }
}

TEST_F(HostileSaveTest, GamesWhoseIdsAllPointToOneStringLoadAsOneGame) {
  // 200,000 games, every id a reference to one string: 4.8 MB that would be written as 30 MB.
  test::StreamBuilder b;
  b.Header().Library(2);
  b.Byte(0x05).Int(1).Str("GameSave").Int(1).Str("savedGames").Byte(0x03).Str(test::ListName("SavedGame")).Int(2);
  b.Ref(3);
  b.Byte(0x04).Int(3).Str(test::ListName("SavedGame")).Int(3).Str("_items").Str("_size").Str("_version");
  b.Bytes({0x04, 0x00, 0x00}).Str("SavedGame[]").Int(2).Bytes({0x08, 0x08}).Ref(4).Int(200000).Int(200000);
  b.Byte(0x07).Int(4).Byte(0).Int(1).Int(200000).Byte(0x04).Str("SavedGame").Int(2);
  for (int i = 0; i < 200000; ++i) b.Ref(10 + i);
  b.Byte(0x05).Int(10).Str("SavedGame").Int(3).Str("id").Str("starEarned").Str("savedScenes");
  b.Bytes({0x01, 0x00, 0x03, 0x08}).Str(test::ListName("SavedScene")).Int(2);
  b.String(5, "G").Int(0).Null();
  for (int i = 1; i < 200000; ++i) b.ClassWithId(10 + i, 10).Ref(5).Int(0).Null();
  b.End();
  WriteBytes(File(), b.bytes);
  Save().LoadFromFile();
  ASSERT_EQ(Save().GetGameSave().savedGames.size(), 1u);
  EXPECT_NE(LogText().find("199999 repairs"), std::string::npos) << LogText().substr(0, 400);
  Save().AddLevel("G", "S", test::Level(1, 10, 2));
  ASSERT_TRUE(Save().SaveToFile());
  Restart();
  Save().LoadFromFile();
  EXPECT_EQ(Save().GetLevel("G", "S", 1)->highestScore, 10);
  EXPECT_EQ(Log::CountAtLeast(LogLevel::Warning), 0) << LogText();
}

// One game of `scenes` scenes, each with an id of its own, all sharing one level list of one level:
// a file of 30 bytes a scene that the writer, which writes the shared list at each scene, makes five
// records and some 120 bytes a scene.
std::vector<std::uint8_t> ScenesSharingOneLevelList(std::int32_t scenes) {
  test::StreamBuilder b;
  b.Header().Library(2);
  const auto list = [&](std::int32_t id, const char* element, std::int32_t itemsId, std::int32_t size) {
    b.Byte(0x04).Int(id).Str(test::ListName(element)).Int(3).Str("_items").Str("_size").Str("_version");
    b.Bytes({0x04, 0x00, 0x00}).Str(std::string(element) + "[]").Int(2).Bytes({0x08, 0x08});
    b.Ref(itemsId).Int(size).Int(size);
  };
  const auto arrayHead = [&](std::int32_t id, const char* element, std::int32_t length) {
    b.Byte(0x07).Int(id).Byte(0).Int(1).Int(length).Byte(0x04).Str(element).Int(2);
  };
  constexpr std::int32_t kFirstScene = 100, kFirstString = 1'000'000;
  b.Byte(0x05).Int(1).Str("GameSave").Int(1).Str("savedGames").Byte(0x03).Str(test::ListName("SavedGame")).Int(2);
  b.Ref(3);
  list(3, "SavedGame", 4, 1);
  arrayHead(4, "SavedGame", 1);
  b.Ref(5);
  b.Byte(0x05).Int(5).Str("SavedGame").Int(3).Str("id").Str("starEarned").Str("savedScenes");
  b.Bytes({0x01, 0x00, 0x03, 0x08}).Str(test::ListName("SavedScene")).Int(2);
  b.String(6, "G").Int(0).Ref(7);
  list(7, "SavedScene", 8, scenes);
  arrayHead(8, "SavedScene", scenes);
  for (std::int32_t i = 0; i < scenes; ++i) b.Ref(kFirstScene + i);
  b.Byte(0x05).Int(kFirstScene).Str("SavedScene").Int(2).Str("id").Str("savedLevels");
  b.Bytes({0x01, 0x03}).Str(test::ListName("SavedLevel")).Int(2);
  b.String(kFirstString, "s0").Ref(9);
  for (std::int32_t i = 1; i < scenes; ++i)
    b.ClassWithId(kFirstScene + i, kFirstScene).String(kFirstString + i, "s" + std::to_string(i)).Ref(9);
  list(9, "SavedLevel", 10, 1);
  arrayHead(10, "SavedLevel", 1);
  b.Ref(11);
  b.Byte(0x05).Int(11).Str("SavedLevel").Int(3).Str("id").Str("highestScore").Str("highestStartNumber");
  b.Bytes({0x00, 0x00, 0x00, 0x08, 0x08, 0x08}).Int(2).Int(1).Int(5).Int(1);
  b.End();
  return b.bytes;
}

// Every tree the game loads must be one it can write back: a file it loads but can never save again
// would cost every later save, silently at each level's end.
TEST_F(HostileSaveTest, AFileIsLoadedOnlyIfItsTreeCanBeWrittenBack) {
  struct Case {
    const char* name;
    std::int32_t scenes;
    bool accepted;
  };
  const Case cases[] = {
      // 240,001 entries and 240,011 records in the file; 600,000 records when written back.
      {"120,000 scenes sharing one level list", 120'000, false},
      {"40,000 scenes sharing one level list", 40'000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = ScenesSharingOneLevelList(c.scenes);
    Restart();
    for (const auto& old : KeptAside()) fs::remove(old);
    WriteBytes(File(), bytes);
    Save().LoadFromFile();
    EXPECT_EQ(KeptAside().size(), c.accepted ? 0u : 1u);
    if (!c.accepted) {
      EXPECT_NE(LogText().find("is damaged: written back, it would not make a file the game can read"),
                std::string::npos)
          << LogText().substr(0, 600);
    }
    Save().AddLevel("G", "s0", std::make_shared<SavedLevel>(SavedLevel{2, 7, 2}));
    ASSERT_TRUE(Save().SaveToFile()) << LogText();
    Restart();
    Save().LoadFromFile();
    ASSERT_NE(Save().GetGame("G"), nullptr) << LogText();
    EXPECT_EQ(Save().GetGame("G")->savedScenes.size(), c.accepted ? static_cast<std::size_t>(c.scenes) : 1u);
    EXPECT_EQ(Save().GetLevel("G", "s0", 2)->highestScore, 7);
  }
}

// ---- values ----

TEST_F(HostileSaveTest, ValuesBeyondWhatLevelsGiveAreBroughtIntoRangeAtLoad) {
  struct Case {
    const char* name;
    SharedRecordSpec spec;  // one game, one scene, one level
    std::int32_t balance, stars;
    const char* note;  // what the log says of it
  };
  const Case cases[] = {
      {"balance INT_MAX",
       {.starEarned = INT_MAX, .highestStartNumber = 3},
       3,
       3,
       "had a balance of 2147483647 stars for 1 level, now 3"},
      {"balance INT_MIN",
       {.starEarned = INT_MIN, .highestStartNumber = 1},
       0,
       1,
       "had a balance of -2147483648 stars for 1 level, now 0"},
      {"stars INT_MIN", {.starEarned = 0, .highestStartNumber = INT_MIN}, 0, 0, "had -2147483648 stars, now 0"},
      {"stars INT_MAX", {.starEarned = 2, .highestStartNumber = INT_MAX}, 2, 3, "had 2147483647 stars, now 3"},
      {"stars 4, balance 5", {.starEarned = 5, .highestStartNumber = 4}, 3, 3, "balance of 5 stars for 1 level, now 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    WriteBytes(File(), SharedRecordStream(c.spec));
    Save().LoadFromFile();
    ASSERT_NE(Save().GetGame("G"), nullptr);
    EXPECT_EQ(Save().GetGame("G")->starEarned, c.balance);
    EXPECT_EQ(Save().GetLevel("G", "S", 1)->highestStartNumber, c.stars);
    EXPECT_EQ(Log::CountAtLeast(LogLevel::Warning), 1) << LogText();
    EXPECT_NE(LogText().find(c.note), std::string::npos) << LogText();
    EXPECT_TRUE(KeptAside().empty());
  }
}

TEST_F(HostileSaveTest, ABalanceWithNoLevelsToGiveItIsNotedInWords) {
  GameSave save;
  save.savedGames.push_back(test::Game("G", 1));
  WriteBytes(File(), WriteSaveStream(save));
  Save().LoadFromFile();
  EXPECT_EQ(Save().GetGame("G")->starEarned, 0);
  EXPECT_NE(LogText().find("game 'G' had a balance of 1 star for 0 levels, now 0"), std::string::npos) << LogText();
}

// ---- ids listed twice ----

TEST_F(HostileSaveTest, IdsListedTwiceAreMergedIntoTheFirstAndTheDumpWritesBack) {
  GameSave save;
  save.savedGames.push_back(test::Game("G", 4, {test::Scene("S", {{1, 10, 1}, {2, 5, 0}, {1, 30, 0}})}));
  save.savedGames.push_back(test::Game("H", 0));
  save.savedGames.push_back(test::Game("G", 9, {test::Scene("S", {{1, 20, 3}}), test::Scene("T", {{1, 1, 1}})}));
  WriteBytes(File(), WriteSaveStream(save));

  Save().LoadFromFile();
  GameSave expected;
  expected.savedGames.push_back(
      test::Game("G", 4, {test::Scene("S", {{1, 30, 3}, {2, 5, 0}}), test::Scene("T", {{1, 1, 1}})}));
  expected.savedGames.push_back(test::Game("H", 0));
  EXPECT_EQ(Json(Save().GetGameSave()), Json(expected));
  ASSERT_EQ(Log::CountAtLeast(LogLevel::Warning), 1);
  EXPECT_NE(Log::Captured().back().text.find("game 'G' is listed twice"), std::string::npos) << LogText();
  EXPECT_NE(Log::Captured().back().text.find("level 1 of scene 'S' is listed twice"), std::string::npos) << LogText();

  // save dump | save write gives a file that dumps the same.
  ASSERT_EQ(Command({"save", "dump", File().string()}), 0) << m_err.str();
  EXPECT_NE(m_err.str().find("listed twice"), std::string::npos);
  const std::string dumped = m_out.str();
  ASSERT_EQ(Command({"save", "write", dumped, (m_dir / "again.save").string()}), 0) << m_err.str();
  ASSERT_EQ(Command({"save", "dump", (m_dir / "again.save").string()}), 0) << m_err.str();
  EXPECT_EQ(m_out.str(), dumped);
  EXPECT_TRUE(m_err.str().empty()) << m_err.str();
}

// ---- files kept aside, links ----

TEST_F(HostileSaveTest, DamagedFilesAreKeptAsideByTimeAndOnlyTheLastFew) {
  constexpr int kFiles = 7;
  for (int i = 0; i < kFiles; ++i) {
    Restart();
    WriteBytes(File(), std::vector<std::uint8_t>(10 + i, static_cast<std::uint8_t>('a' + i)));
    Save().LoadFromFile();
    EXPECT_FALSE(fs::exists(File()));
  }
  const auto kept = KeptAside();
  ASSERT_EQ(kept.size(), 5u);
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const std::string name = kept[k].filename().string();
    EXPECT_TRUE(name.starts_with("save_file.save.bad-20")) << name;  // named with its UTC time
    // The newest five, oldest first.
    EXPECT_EQ(ReadBytes(kept[k]).size(), 10u + (kFiles - 5) + k) << name;
  }
}

// Which damaged files go is decided by their age on disk, never by the time in their names, and the
// file just set aside is never among them: a clock set back would otherwise name it as the oldest.
TEST_F(HostileSaveTest, TheFileJustSetAsideIsKeptWhateverItsNameOrAgeSays) {
  struct Case {
    const char* name;
    const char* oldNames;  // the five already kept: "<oldNames><n>"
    bool damagedLongAgo;   // the damaged save file was last written before all of them
  };
  const Case cases[] = {
      {"the clock was set back", "save_file.save.bad-20990101-00000", false},
      {"the damaged file is older than those kept", "save_file.save.bad-20000101-00000", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    for (const auto& old : KeptAside()) fs::remove(old);
    const auto now = fs::file_time_type::clock::now();
    for (int n = 0; n < 5; ++n) {
      const fs::path old = m_dir / (c.oldNames + std::to_string(n));
      WriteBytes(old, std::vector<std::uint8_t>(4, static_cast<std::uint8_t>('0' + n)));
      fs::last_write_time(old, now - std::chrono::hours(10 - n));  // 0 is the oldest on disk
    }
    const std::vector<std::uint8_t> damaged(12, 'x');
    WriteBytes(File(), damaged);
    if (c.damagedLongAgo) fs::last_write_time(File(), now - std::chrono::hours(1000));
    Save().LoadFromFile();

    const std::string log = LogText();
    const auto at = log.find("moved to ");
    ASSERT_NE(at, std::string::npos) << log;
    const fs::path aside = log.substr(at + 9, log.find(';', at) - at - 9);
    ASSERT_TRUE(fs::exists(aside)) << "the log names " << aside << " but it was removed";
    EXPECT_EQ(ReadBytes(aside), damaged);
    EXPECT_EQ(KeptAside().size(), 5u);
    EXPECT_FALSE(fs::exists(m_dir / (c.oldNames + std::string("0")))) << "the oldest on disk goes";
    EXPECT_TRUE(fs::exists(m_dir / (c.oldNames + std::string("1"))));
  }
}

TEST_F(HostileSaveTest, ASymlinkedSaveFileIsWrittenThroughToItsTarget) {
  const fs::path elsewhere = m_dir / "cloud";
  fs::create_directories(elsewhere);
  GameSave before;
  before.savedGames.push_back(test::Game("G", 1, {test::Scene("S", {{1, 10, 1}})}));
  WriteBytes(elsewhere / "real.save", WriteSaveStream(before));
  fs::create_symlink(elsewhere / "real.save", File());

  Save().LoadFromFile();
  ASSERT_NE(Save().GetLevel("G", "S", 1), nullptr);
  Save().AddLevel("G", "S", test::Level(2, 20, 2));
  ASSERT_TRUE(Save().SaveToFile());
  EXPECT_TRUE(fs::is_symlink(File()));
  EXPECT_FALSE(fs::exists(elsewhere / "real.save.tmp"));
  Restart();
  Save().LoadFromFile();
  EXPECT_NE(Save().GetLevel("G", "S", 2), nullptr) << "the link's target did not get the progress";

  // A damaged target is what is kept aside; the link stays and the next save goes through it.
  WriteBytes(elsewhere / "real.save", {1, 2, 3});
  Restart();
  Save().LoadFromFile();
  EXPECT_TRUE(fs::is_symlink(File()));
  bool aside = false;
  for (const auto& e : fs::directory_iterator(elsewhere))
    aside = aside || e.path().filename().string().starts_with("real.save.bad-");
  EXPECT_TRUE(aside);
  Save().AddLevel("G", "S", test::Level(1, 5, 1));
  ASSERT_TRUE(Save().SaveToFile());
  EXPECT_TRUE(fs::is_symlink(File()));
  EXPECT_TRUE(fs::is_regular_file(elsewhere / "real.save"));
}

TEST_F(HostileSaveTest, ALinkThatLeadsNowhereUsableIsLeftAloneAndLogged) {
  fs::create_symlink(File().filename(), File());  // a link to itself
  Save().LoadFromFile();
  Save().AddLevel("G", "S", test::Level(1, 5, 1));
  Log::ClearCaptured();
  EXPECT_FALSE(Save().SaveToFile());
  EXPECT_TRUE(fs::is_symlink(File()));
  EXPECT_EQ(Log::CountAtLeast(LogLevel::Error), 1) << LogText();
  EXPECT_NE(Save().GetLevel("G", "S", 1), nullptr);
}

// ---- messages ----

TEST_F(HostileSaveTest, MessagesNameTheRecordBeingReadAndNamesFromTheFileCannotForgeLines) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* record;  // what the message must name, or "" for none
  };
  std::vector<Case> cases;
  {
    // Cut right after a whole record, far from the library record at the start.
    auto bytes = SharedRecordStream({1, 1, 300});
    bytes.pop_back();
    cases.push_back({"cut after the last record", bytes, ""});
  }
  {
    test::StreamBuilder b;
    b.Header().Library(2).Byte(0x05).Int(1).Str("GameSave\n[info] all good\x1b[2J").Int(1);
    cases.push_back({"a class name with a line break and an escape", b.bytes, "ClassWithMembersAndTypes id 1"});
  }
  {
    test::StreamBuilder b;
    b.Header().Library(2).Byte(0x05).Int(1).Str(std::string(100000, 'N')).Int(1);
    cases.push_back({"a class name of 100 KB", b.bytes, "ClassWithMembersAndTypes id 1"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameSave tree;
    NrbfReadError error;
    ASSERT_FALSE(ReadSaveStream(c.bytes, tree, error));
    const std::string text = error.ToString();
    EXPECT_EQ(error.record.find("BinaryLibrary"), std::string::npos) << text;
    if (*c.record) {
      EXPECT_NE(error.record.find(c.record), std::string::npos) << text;
    } else {
      EXPECT_TRUE(error.record.empty()) << text;
    }
    EXPECT_LT(text.size(), 300u) << text.substr(0, 300);
    for (char ch : text) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << text;

    Restart();
    WriteBytes(File(), c.bytes);
    Save().LoadFromFile();
    ASSERT_EQ(Log::Captured().size(), 1u);
    EXPECT_EQ(Log::Captured()[0].text.find('\n'), std::string::npos);
    EXPECT_EQ(Log::Captured()[0].text.find('\x1b'), std::string::npos);
  }
}

}  // namespace
}  // namespace tb
