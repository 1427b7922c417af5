// SaveManager: the merge and replace rules of the progress tree, saving and loading in a fresh run, and
// how damaged save files and interrupted saves are survived.
#include "persistence/save_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/platform/data_folder.h"
#include "persistence/nrbf_reader.h"
#include "persistence/nrbf_writer.h"
#include "save_test_util.h"
#include "support/file_bytes.h"

namespace tb {
namespace {

namespace fs = std::filesystem;
using test::Game;
using test::Json;
using test::Level;
using test::ReadBytes;
using test::Scene;
using test::WriteBytes;

// The damaged files kept aside for "save_file.save" in `dir`, oldest first.
std::vector<fs::path> KeptAside(const fs::path& dir) {
  std::vector<fs::path> out;
  // The prefix leaves out save_file.save itself and its .tmp file, and accepts whatever follows
  // ".bad" in the name.
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with("save_file.save.bad")) out.push_back(e.path());
  // Directory iteration has no set order; sorting by path gives callers a stable one.
  std::sort(out.begin(), out.end());
  return out;
}

class SaveManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Parameterised tests have slashes in their names, which would turn the single folder into
    // nested ones.
    for (char& c : name)
      if (c == '/') c = '_';
    m_dir = fs::temp_directory_path() / ("tarrowby-save-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    // Comes last because the data folder it selects has to exist by then.
    Restart();
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // Starts as a new run of the program would: every service forgotten, the same data folder.
  void Restart() {
    // The path is set after the reset so that it belongs to the new run, and the log is cleared
    // last so that tests count only messages from after the restart. Files in m_dir stay, which is
    // what lets a test save, restart and load.
    ResetAllGlobalState();
    DataFolder::SetPath(m_dir);
    Log::ClearCaptured();
  }
  // Looks the service up on each call, so tests need not hold a reference across Restart.
  static SaveManager& Save() { return SaveManager::Instance(); }
  fs::path File() const { return m_dir / "save_file.save"; }

  fs::path m_dir;
};

TEST_F(SaveManagerTest, InstanceIsOneServiceThatStartsEmpty) {
  EXPECT_EQ(&Save(), &SaveManager::Instance());
  EXPECT_TRUE(Save().GetGameSave().savedGames.empty());
  EXPECT_EQ(SaveManager::FilePath(), m_dir / "save_file.save");
  // Unsaved progress has to vanish on Restart. The loading tests depend on it: otherwise they
  // could pass on records still in memory.
  Save().AddLevel("G", "S", Level(1, 1, 1));
  Restart();
  EXPECT_TRUE(Save().GetGameSave().savedGames.empty());
}

TEST_F(SaveManagerTest, AddLevelForAnUnknownGameCreatesGameSceneAndLevel) {
  auto lv = Level(2, 30, 1);
  Save().AddLevel("G", "S", lv);
  const auto game = Save().GetGame("G");
  ASSERT_NE(game, nullptr);
  // The level carries one star, yet the game's starEarned stays 0: AddLevel does not add up stars.
  EXPECT_EQ(game->starEarned, 0);
  ASSERT_EQ(game->savedScenes.size(), 1u);
  EXPECT_EQ(game->savedScenes[0]->id, "S");
  ASSERT_EQ(game->savedScenes[0]->savedLevels.size(), 1u);
  EXPECT_EQ(game->savedScenes[0]->savedLevels[0], lv);  // the record itself is stored
}

TEST_F(SaveManagerTest, AddLevelAppendsNewScenesAndLevelsInOrder) {
  Save().AddLevel("G", "S1", Level(1, 10, 1));
  Save().AddLevel("G", "S2", Level(1, 20, 2));
  Save().AddLevel("G", "S1", Level(3, 30, 3));
  // Level 2 arrives after level 3 and stays behind it, so the order is that of arrival, not of id.
  // A result of 0 points and 0 stars is still recorded.
  Save().AddLevel("G", "S1", Level(2, 0, 0));
  GameSave expected;
  expected.savedGames.push_back(
      Game("G", 0, {Scene("S1", {{1, 10, 1}, {3, 30, 3}, {2, 0, 0}}), Scene("S2", {{1, 20, 2}})}));
  EXPECT_EQ(Json(Save().GetGameSave()), Json(expected));
}

TEST_F(SaveManagerTest, AddLevelKeepsEachBestSeparately) {
  struct Case {
    const char* name;
    std::int32_t storedScore, storedStars, newScore, newStars, wantScore, wantStars;
  };
  // Score and stars are each kept at their own maximum, so the stored pair may come from two
  // different plays: 50 points with 1 star, then 40 points with 3 stars, gives 50 and 3.
  const Case cases[] = {
      {"lower score, more stars", 50, 1, 40, 3, 50, 3},
      {"higher score, fewer stars", 50, 3, 60, 1, 60, 3},
      {"both higher", 50, 1, 70, 2, 70, 2},
      {"equal", 50, 2, 50, 2, 50, 2},
      {"both lower", 50, 2, -5, 0, 50, 2},
  };
  for (const auto& c : cases) {
    // Empties the tree, so that the first AddLevel of each case stores its record instead of
    // merging into the previous case's.
    Restart();
    auto stored = Level(4, c.storedScore, c.storedStars);
    Save().AddLevel("G", "S", stored);
    auto incoming = Level(4, c.newScore, c.newStars);
    Save().AddLevel("G", "S", incoming);
    const auto& levels = Save().GetGame("G")->savedScenes[0]->savedLevels;
    ASSERT_EQ(levels.size(), 1u) << c.name;
    // Compares pointers: the merge writes into the record already stored, so anyone holding that
    // record sees the new best.
    EXPECT_EQ(levels[0], stored) << c.name << ": the new record is never stored";
    EXPECT_EQ(stored->highestScore, c.wantScore) << c.name;
    EXPECT_EQ(stored->highestStartNumber, c.wantStars) << c.name;
  }
}

TEST_F(SaveManagerTest, LookupsOfMissingRecordsFindNothingAndCreateNothing) {
  Save().AddLevel("G", "S", Level(1, 5, 1));
  // The Get calls answer a miss with null and the Find calls with -1; a missing parent gives the
  // same answer as a missing level.
  EXPECT_EQ(Save().GetLevel("G", "S", 2), nullptr);  // game and scene exist, level does not
  EXPECT_EQ(Save().FindLevel("G", "S", 2), -1);
  EXPECT_EQ(Save().GetLevel("G", "T", 1), nullptr);
  EXPECT_EQ(Save().FindLevel("H", "S", 1), -1);
  EXPECT_EQ(Save().FindScene("G", "T"), -1);
  EXPECT_EQ(Save().FindScene("H", "S"), -1);
  EXPECT_EQ(Save().FindGame("g"), -1);  // case-sensitive
  EXPECT_EQ(Save().GetGame("H"), nullptr);
  // Comparing the whole tree shows that none of the lookups above added a game, scene or level on
  // the way.
  GameSave expected;
  expected.savedGames.push_back(Game("G", 0, {Scene("S", {{1, 5, 1}})}));
  EXPECT_EQ(Json(Save().GetGameSave()), Json(expected));
  // The result is a position, not an id: level 1 is the first in its scene, hence 0.
  EXPECT_EQ(Save().FindLevel("G", "S", 1), 0);
  EXPECT_EQ(Save().GetLevel("G", "S", 1)->highestScore, 5);
}

TEST_F(SaveManagerTest, AddGameReplacesTheWholeRecordOrAppends) {
  Save().AddLevel("A", "S", Level(1, 5, 1));
  Save().AddLevel("B", "S", Level(1, 6, 2));
  // A is replaced, not merged: its scene S and the level in it are gone, while its place before B
  // is kept. C matches no id and goes to the end.
  Save().AddGame(Game("A", 9, {Scene("T")}));
  Save().AddGame(Game("C", 1));
  GameSave expected;
  expected.savedGames.push_back(Game("A", 9, {Scene("T")}));
  expected.savedGames.push_back(Game("B", 0, {Scene("S", {{1, 6, 2}})}));
  expected.savedGames.push_back(Game("C", 1));
  EXPECT_EQ(Json(Save().GetGameSave()), Json(expected));
  EXPECT_EQ(Save().GetLevel("A", "S", 1), nullptr);
}

TEST_F(SaveManagerTest, AddSceneReplacesOrAppendsAndRefusesABadIndex) {
  Save().AddLevel("G", "S1", Level(1, 5, 1));
  Save().AddLevel("G", "S2", Level(1, 5, 1));
  // The index picks the game and the scene's id decides the rest: S1 exists and is replaced in
  // place, levels included, while S3 is new and appended.
  Save().AddScene(0, Scene("S1", {{7, 7, 3}}));
  Save().AddScene(0, Scene("S3"));
  // With one game only index 0 is valid. Both 3 and -1 are refused with one error each, which
  // makes the 2 counted below, and S4 appears nowhere.
  Save().AddScene(3, Scene("S4"));
  Save().AddScene(-1, Scene("S4"));
  EXPECT_EQ(Log::CountAtLeast(LogLevel::Error), 2);
  GameSave expected;
  expected.savedGames.push_back(Game("G", 0, {Scene("S1", {{7, 7, 3}}), Scene("S2", {{1, 5, 1}}), Scene("S3")}));
  EXPECT_EQ(Json(Save().GetGameSave()), Json(expected));
}

TEST_F(SaveManagerTest, RecordsHandedOutAreLiveAndStaySoWhenTheTreeGrows) {
  Save().AddLevel("G", "S", Level(1, 5, 1));
  const auto game = Save().GetGame("G");
  const auto level = Save().GetLevel("G", "S", 1);
  // A hundred more games force the list to grow well past its first size. The two records fetched
  // before must still be the tree's own afterwards, not copies or dangling pointers.
  for (int i = 0; i < 100; ++i) Save().AddLevel("G" + std::to_string(i), "S", Level(1, i, 0));
  game->starEarned = 3;  // the most its one level gives
  level->highestScore = 99;
  // Saving and reloading proves that the changes made through the held pointers reached the tree
  // itself.
  ASSERT_TRUE(Save().SaveToFile());
  Restart();
  Save().LoadFromFile();
  EXPECT_EQ(Save().GetGame("G")->starEarned, 3);
  EXPECT_EQ(Save().GetLevel("G", "S", 1)->highestScore, 99);
}

TEST_F(SaveManagerTest, SavedProgressLoadsTheSameInAFreshRun) {
  // A scene name outside ASCII and the largest 32-bit score test the string and number encoding;
  // the -1 further down covers negative scores.
  Save().AddLevel("Tarrowby", "\xC4\x90\xE1\xBA\xA3o-\xE2\x9C\x93", Level(1, 2147483647, 3));
  // i % 4 runs through 0 to 3 stars, so levels 4 and 8 are saved with none.
  for (int i = 1; i <= 9; ++i) Save().AddLevel("Tarrowby", "Forest", Level(i, i * 10, i % 4));
  Save().AddLevel("Other", "Forest", Level(3, -1, 0));
  Save().GetGame("Tarrowby")->starEarned = 30;  // the most ten levels give
  const std::string before = Json(Save().GetGameSave());
  ASSERT_TRUE(Save().SaveToFile());
  // A finished save leaves no temporary file behind.
  EXPECT_FALSE(fs::exists(m_dir / "save_file.save.tmp"));
  Restart();
  Save().LoadFromFile();
  EXPECT_EQ(Json(Save().GetGameSave()), before);
  EXPECT_EQ(Log::CountAtLeast(LogLevel::Warning), 0);
}

TEST_F(SaveManagerTest, AMissingFileKeepsTheTreeQuietly) {
  Save().AddLevel("G", "S", Level(1, 5, 1));
  // No file exists yet, as on a first run, so the held tree stays and nothing at all is logged. A
  // damaged file is treated differently: it replaces the held tree with an empty one.
  Save().LoadFromFile();
  EXPECT_NE(Save().GetGame("G"), nullptr);
  EXPECT_TRUE(Log::Captured().empty());
}

TEST_F(SaveManagerTest, PrintInfoLogsALinePerGameSceneAndLevel) {
  Save().AddLevel("G", "S", Level(1, 5, 1));
  Save().AddLevel("G", "S", Level(2, 6, 2));
  Save().AddLevel("H", "T", Level(1, 7, 3));
  // Drops anything logged while the tree was built, so the count below covers PrintInfo alone.
  Log::ClearCaptured();
  Save().PrintInfo();
  // Two games, two scenes and three levels make 7 lines. Each game is followed by its scenes and
  // each scene by its levels, so index 2, after G and S, is G's first level.
  ASSERT_EQ(Log::Captured().size(), 7u);
  EXPECT_NE(Log::Captured()[2].text.find("level 1"), std::string::npos);
}

// ---- damaged files ----

struct BadFile {
  const char* name;
  std::vector<std::uint8_t> bytes;
};

std::vector<BadFile> BadFiles() {
  using test::StreamBuilder;
  NrbfWriteOptions fixture;
  // The offsets patched further down fit the stream written from this tree with this library name;
  // a name of another length would shift them onto other bytes.
  fixture.libraryName = test::kFixtureLibrary;
  const auto good = WriteSaveStream(test::OneGameTree(), fixture);
  std::vector<BadFile> files;
  files.push_back({"empty", {}});
  // Needs `good` to be at least 700 bytes long; a smaller fixture tree would send the iterator
  // past the end.
  files.push_back({"truncated", {good.begin(), good.begin() + 700}});
  std::vector<std::uint8_t> garbage(300);
  // A fixed formula rather than random bytes, so a failure repeats. The cast keeps the low byte: i
  // = 7 gives 270, stored as 14.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 37 + 11);
  files.push_back({"garbage", garbage});
  {
    StreamBuilder b;  // a stream of some other program's class
    b.Header()
        .Library(2, "Other")
        .Byte(0x05)
        .Int(1)
        .Str("Settings")
        .Int(1)
        .Str("volume")
        .Byte(0)
        .Byte(8)
        .Int(2)
        .Int(3)
        .End();
    files.push_back({"another class", b.bytes});
  }
  {
    auto b = good;  // the game array's length patched to 2^30
    // The length is stored low byte first, so the fourth byte is the top one, and 0x40 there adds
    // 0x40 << 24 = 2^30. A reader that reserved room for the claimed count before reading would
    // ask for gigabytes.
    b[0x1B4 + 3] = 0x40;
    files.push_back({"absurd array length", b});
  }
  {
    auto b = good;  // the first reference points nowhere
    b[0xF1] = 0x77;
    files.push_back({"dangling reference", b});
  }
  {
    StreamBuilder b;
    b.Header().Library(2);
    b.Byte(0x05).Int(1).Str("GameSave").Int(1).Str("savedGames").Byte(3).Str(test::ListName("SavedGame")).Int(2);
    // Each object reuses the class described by object 1 and sits in the savedGames member of the
    // one before, under ids 2 to 5001. A reader that recursed without a limit would go 5000 calls
    // deep before reaching the closing null.
    for (int i = 0; i < 5000; ++i) b.ClassWithId(2 + i, 1);
    b.Null().End();
    files.push_back({"deep nesting", b.bytes});
  }
  return files;
}

TEST_F(SaveManagerTest, AnUnreadableFileIsKeptAsideAndTheGameStartsEmpty) {
  for (const auto& bad : BadFiles()) {
    Restart();
    // Restart keeps the folder's files, so the copy from the previous case has to go for the count
    // of exactly one below to hold.
    for (const auto& old : KeptAside(m_dir)) fs::remove(old);
    WriteBytes(File(), bad.bytes);
    Save().AddLevel("Held", "S", Level(1, 1, 1));  // whatever was held before is replaced
    Save().LoadFromFile();
    EXPECT_TRUE(Save().GetGameSave().savedGames.empty()) << bad.name;
    EXPECT_FALSE(fs::exists(File())) << bad.name;
    ASSERT_EQ(KeptAside(m_dir).size(), 1u) << bad.name;
    // The copy has to match byte for byte, so that whatever can still be recovered from the
    // damaged file is not lost.
    EXPECT_EQ(ReadBytes(KeptAside(m_dir)[0]), bad.bytes) << bad.name;
    // An ASSERT, because the next line takes the last captured entry and needs the log not to be
    // empty.
    ASSERT_EQ(Log::CountAtLeast(LogLevel::Error), 1) << bad.name;
    const std::string& line = Log::Captured().back().text;
    EXPECT_NE(line.find(" is damaged: offset "), std::string::npos) << bad.name << ": " << line;
    // The message gives the path of the kept copy, so it can be found from the log alone.
    EXPECT_NE(line.find(KeptAside(m_dir)[0].string()), std::string::npos) << bad.name << ": " << line;

    // Play goes on and the next save is a good file again.
    Save().AddLevel("G", "S", Level(1, 3, 1));
    ASSERT_TRUE(Save().SaveToFile());
    Restart();
    Save().LoadFromFile();
    EXPECT_EQ(Save().GetLevel("G", "S", 1)->highestScore, 3) << bad.name;
  }
}

TEST_F(SaveManagerTest, AFileTooLargeForAnySaveIsKeptAsideUnread) {
  { std::ofstream(File(), std::ios::binary).seekp(static_cast<std::streamoff>(kNrbfMaxStreamBytes)).put('x'); }
  // Seeking to the limit and writing one byte made the file kNrbfMaxStreamBytes + 1 long, the
  // smallest size that is too large. The stream's own block closed it before this load.
  Save().LoadFromFile();
  EXPECT_TRUE(Save().GetGameSave().savedGames.empty());
  EXPECT_FALSE(fs::exists(File()));
  EXPECT_EQ(KeptAside(m_dir).size(), 1u);
  ASSERT_EQ(Log::CountAtLeast(LogLevel::Error), 1);
  // The size has its own message instead of the "is damaged: offset" one, since no position in the
  // stream was reached.
  EXPECT_NE(Log::Captured().back().text.find("larger than"), std::string::npos) << Log::Captured().back().text;
}

TEST_F(SaveManagerTest, AFileThatCannotBeOpenedLeavesAnEmptyTree) {
  // The path exists, so this is not the quiet missing-file case: the load fails with an error and
  // the held tree is dropped.
  fs::create_directories(File());  // a folder where the file should be
  Save().AddLevel("Held", "S", Level(1, 1, 1));
  Save().LoadFromFile();
  EXPECT_TRUE(Save().GetGameSave().savedGames.empty());
  EXPECT_EQ(Log::CountAtLeast(LogLevel::Error), 1);
}

// ---- interrupted and failed saves ----

TEST_F(SaveManagerTest, ASaveCutOffBeforeItsRenameLeavesTheOldFileLoadable) {
  Save().AddLevel("G", "S", Level(1, 10, 1));
  ASSERT_TRUE(Save().SaveToFile());
  const auto old = ReadBytes(File());
  // The next save got as far as part of its temporary file when the process died.
  Save().AddLevel("G", "S", Level(2, 20, 2));
  const auto next = WriteSaveStream(Save().GetGameSave());
  // Half of a genuine next save, which is what a process killed while writing would leave.
  WriteBytes(m_dir / "save_file.save.tmp", {next.begin(), next.begin() + static_cast<std::ptrdiff_t>(next.size() / 2)});

  Restart();
  // Loading goes by save_file.save alone: level 2, known only to the temporary file, stays
  // unknown, and the leftover does not even cause a warning.
  Save().LoadFromFile();
  EXPECT_EQ(ReadBytes(File()), old);
  EXPECT_NE(Save().GetLevel("G", "S", 1), nullptr);
  EXPECT_EQ(Save().GetLevel("G", "S", 2), nullptr);
  EXPECT_EQ(Log::CountAtLeast(LogLevel::Warning), 0);

  // The stale temporary file does not stand in the way of the next save.
  Save().AddLevel("G", "S", Level(2, 20, 2));
  ASSERT_TRUE(Save().SaveToFile());
  EXPECT_FALSE(fs::exists(m_dir / "save_file.save.tmp"));
  Restart();
  Save().LoadFromFile();
  EXPECT_EQ(Save().GetLevel("G", "S", 2)->highestScore, 20);
}

TEST_F(SaveManagerTest, AFailedSaveReportsItAndLeavesTheOldFileAsItWas) {
  Save().AddLevel("G", "S", Level(1, 10, 1));
  ASSERT_TRUE(Save().SaveToFile());
  const auto old = ReadBytes(File());
  // The folder takes the temporary file's name, and the "blocker" inside keeps it from being
  // cleared by a plain remove, which fails on a folder that is not empty.
  fs::create_directories(m_dir / "save_file.save.tmp" / "blocker");  // the temporary file cannot be made
  Save().AddLevel("G", "S", Level(1, 50, 3));
  Log::ClearCaptured();
  EXPECT_FALSE(Save().SaveToFile());
  // At least one, as a single failed save may log more than one error.
  EXPECT_GE(Log::CountAtLeast(LogLevel::Error), 1);
  EXPECT_EQ(ReadBytes(File()), old);
  Restart();
  Save().LoadFromFile();
  // The better score of 50 existed only in memory; the file still holds the 10 from the save that
  // succeeded.
  EXPECT_EQ(Save().GetLevel("G", "S", 1)->highestScore, 10);
}

}  // namespace
}  // namespace tb
