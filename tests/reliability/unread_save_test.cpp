// A save file that exists but cannot be read at start-up (an I/O error, a lock held by another app)
// is not a damaged file: the game plays on with the session's progress in memory, reads the file
// again before it saves, merges the two when it can, and until then saves beside the file, never
// over it. The faults are injected at the system-call layer (io_faults.h) under the real start-up
// of the flow and the real end of a won level.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "engine/platform/ads.h"
#include "engine/platform/prefs.h"
#include "persistence/locale_manager.h"
#include "persistence/nrbf_reader.h"
#include "persistence/nrbf_writer.h"
#include "persistence/save_manager.h"
#include "play/play_fixture.h"
#include "reliability/io_faults.h"
#include "support/case_name.h"
#include "support/file_bytes.h"

namespace tb::test {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;

constexpr const char* kGameId = "tarrowby-test";

// The player's progress before this run: 30 levels with 3 stars each and 90 stars to spend. Scene
// "five" has its levels 2 to 6; level 1, the one won in the tests, is not rated yet.
GameSave NinetyStars() {
  GameSave save;
  auto game = std::make_shared<SavedGame>();
  game->id = kGameId;
  game->starEarned = 90;
  const auto scene = [&](const std::string& id, int first, int last) {
    auto s = std::make_shared<SavedScene>();
    s->id = id;
    for (int l = first; l <= last; ++l) s->savedLevels.push_back(std::make_shared<SavedLevel>(SavedLevel{l, 40, 3}));
    game->savedScenes.push_back(s);
  };
  scene("five", 2, 6);
  for (int k = 1; k <= 5; ++k) scene("old-" + std::to_string(k), 1, 5);
  save.savedGames.push_back(game);
  return save;
}

struct Progress {
  int stars = -1;
  int levels = 0;
  int levelOneStars = -1;
};

Progress Of(const GameSave& save) {
  Progress p;
  for (const auto& g : save.savedGames) {
    if (!g || g->id != kGameId) continue;
    p.stars = g->starEarned;
    for (const auto& s : g->savedScenes) {
      p.levels += static_cast<int>(s->savedLevels.size());
      if (s->id == "five")
        for (const auto& l : s->savedLevels)
          if (l->id == 1) p.levelOneStars = l->highestStartNumber;
    }
  }
  return p;
}

Progress InFile(const fs::path& file) {
  GameSave tree;
  NrbfReadError error;
  if (!ReadSaveStream(ReadBytes(file), tree, error)) {
    ADD_FAILURE() << file << ": " << error.ToString();
    return {};
  }
  return Of(tree);
}

class UnreadSaveTest : public PlayTest {
 protected:
  fs::path File() const { return dataDir() / "save_file.save"; }
  fs::path Pending() const { return dataDir() / "save_file.save.pending"; }

  void WriteNinetyStars() { test::WriteBytes(File(), WriteSaveStream(NinetyStars())); }

  // Starts the flow and level Id 1 of scene "five" (target 10) and wins it with 3 stars.
  void StartAndWinLevelOne() {
    UseAds(LocalAdsMode::None);
    GameManager* gm = StartPlaying(kFive, 0);
    EndWith(gm, 18);  // 180 %: three stars
    ASSERT_EQ(State(), LEVEL_FINISH);
  }

  static bool StartUpWentOn() {
    for (const auto& line : Log::Captured())
      if (line.text.find(" failed: ") != std::string::npos) return false;
    return !LocaleManager::GetLocalizedString("TEXT_MENU_GAME_READY").empty();
  }
};

// 30 levels and 90 stars before; level 1 won with 3 stars in this run, which also opens the next
// scene's first level: nothing may be lost.
constexpr Progress kAfterTheWin{93, 32, 3};

struct StartUpFaultCase {
  const char* name;
  IoFault fault;
  bool errorAtStart;  // the start-up could not read it at all
};

const StartUpFaultCase kStartUpFaultCases[] = {
    {"one EIO on the first read", {0, EIO, 1}, false},
    {"EIO on every read of the start-up", {0, EIO, 3}, true},
    {"EACCES on every open of the start-up", {EACCES, 0, 3}, true},
    {"ENOLCK on every open of the start-up", {ENOLCK, 0, 3}, true},
};

class UnreadSaveFaultTest : public UnreadSaveTest, public ::testing::WithParamInterface<StartUpFaultCase> {};

TEST_P(UnreadSaveFaultTest, AFaultAtStartUpNeverCostsTheSavedProgress) {
  const StartUpFaultCase& c = GetParam();
  WriteNinetyStars();
  {
    ScopedIoFault fault(File(), c.fault);
    StartAndWinLevelOne();
    EXPECT_EQ(IoFaultsHit(), c.fault.times);
  }
  EXPECT_TRUE(StartUpWentOn());
  bool errorLogged = false;
  for (const auto& line : Log::Captured())
    if (line.level == LogLevel::Error && line.text.find("cannot be read") != std::string::npos) errorLogged = true;
  EXPECT_EQ(errorLogged, c.errorAtStart);

  const Progress p = InFile(File());
  EXPECT_EQ(p.stars, kAfterTheWin.stars);
  EXPECT_EQ(p.levels, kAfterTheWin.levels);
  EXPECT_EQ(p.levelOneStars, kAfterTheWin.levelOneStars);
  EXPECT_FALSE(fs::exists(Pending()));
}

INSTANTIATE_TEST_SUITE_P(UnreadSave, UnreadSaveFaultTest, ::testing::ValuesIn(kStartUpFaultCases),
                         CaseName<StartUpFaultCase>);

TEST_F(UnreadSaveTest, AFileThatStaysUnreadableIsNotWrittenOverAndIsMergedAtTheNextStart) {
  WriteNinetyStars();
  const auto before = ReadBytes(File());
  {
    ScopedIoFault fault(File(), {0, EIO, -1});
    StartAndWinLevelOne();
    EXPECT_TRUE(StartUpWentOn());
    ASSERT_TRUE(fs::exists(Pending()));
    bool told = false;
    for (const auto& line : Log::Captured())
      if (line.text.find("saved beside it in " + Pending().string()) != std::string::npos) told = true;
    EXPECT_TRUE(told);
    // In memory the session has what it made: the win.
    EXPECT_EQ(Of(SaveManager::Instance().GetGameSave()).levelOneStars, 3);
  }
  EXPECT_EQ(ReadBytes(File()), before) << "the save file was written over";
  const Progress pending = InFile(Pending());
  EXPECT_EQ(pending.levelOneStars, 3);

  // The next run can read the save file again: the two are merged, and the next save holds both.
  Restart();
  SaveManager::Instance().LoadFromFile();
  const Progress merged = Of(SaveManager::Instance().GetGameSave());
  EXPECT_EQ(merged.stars, kAfterTheWin.stars);
  EXPECT_EQ(merged.levels, kAfterTheWin.levels);
  EXPECT_EQ(merged.levelOneStars, 3);
  ASSERT_TRUE(SaveManager::Instance().SaveToFile());
  EXPECT_FALSE(fs::exists(Pending()));
  const Progress saved = InFile(File());
  EXPECT_EQ(saved.stars, kAfterTheWin.stars);
  EXPECT_EQ(saved.levels, kAfterTheWin.levels);
}

// Progress made in a run that could not read the save file, as that run left it in the pending file:
// level 1 of scene "five" won with 3 stars, and one of those stars spent since (a balance of 2).
GameSave MadeWithoutTheFile() {
  GameSave save;
  auto game = std::make_shared<SavedGame>();
  game->id = kGameId;
  game->starEarned = 2;
  auto scene = std::make_shared<SavedScene>();
  scene->id = "five";
  scene->savedLevels.push_back(std::make_shared<SavedLevel>(SavedLevel{1, 18, 3}));
  game->savedScenes.push_back(scene);
  save.savedGames.push_back(game);
  return save;
}

// The files beside the save file that begin with the pending file's name.
std::vector<fs::path> PendingFiles(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with("save_file.save.pending")) out.push_back(e.path());
  return out;
}

// The pending file is merged into the save file in two steps, the save file replaced and the pending
// file removed; whatever stops the second (a removal that fails, or a kill between the two, which
// leaves the same files), the next start must not merge it again: the "stars credited twice"
// correction would take the spent star off once more at every start. And whatever stops the first,
// the next start must still merge it, once.
struct MergeCutCase {
  const char* name;
  std::string file;  // the file the fault is armed for
  IoFault fault;
  bool saved;  // SaveToFile reports the save file written
};

const MergeCutCase kMergeCutCases[] = {
    {"the pending file cannot be removed", "save_file.save.pending*", {.removeErrno = EIO}, true},
    {"the save file cannot be flushed", "save_file.save.tmp", {.fsyncErrno = EIO}, false},
    {"the pending file cannot be renamed", "save_file.save.pending", {.renameErrno = EACCES}, false},
};

class UnreadSaveMergeTest : public UnreadSaveTest, public ::testing::WithParamInterface<MergeCutCase> {};

TEST_P(UnreadSaveMergeTest, APendingFileIsMergedOnceWhicheverStepOfTheMergeIsCutShort) {
  const MergeCutCase& c = GetParam();
  // 90 stars in the file, plus the 2 of the pending file; its 3 stars for level 1 are new.
  constexpr int kMerged = 92;
  WriteNinetyStars();
  test::WriteBytes(Pending(), WriteSaveStream(MadeWithoutTheFile()));
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    Restart();
    Log::ClearCaptured();
    {
      ScopedIoFault fault(dataDir() / c.file, c.fault);
      SaveManager::Instance().LoadFromFile();
      const Progress p = Of(SaveManager::Instance().GetGameSave());
      EXPECT_EQ(p.stars, kMerged);
      EXPECT_EQ(p.levelOneStars, 3);
      EXPECT_EQ(SaveManager::Instance().SaveToFile(), c.saved);
      EXPECT_GT(IoFaultsHit(), 0);
    }
    EXPECT_EQ(InFile(File()).stars, c.saved ? kMerged : 90);
    bool told = false;
    for (const auto& line : Log::Captured())
      told = told || (line.level >= LogLevel::Warning && line.text.find(dataDir().string()) != std::string::npos);
    EXPECT_TRUE(told) << "the failure is not logged";
  }
  // With the fault gone the merge completes and leaves nothing to merge again.
  Restart();
  SaveManager::Instance().LoadFromFile();
  EXPECT_EQ(Of(SaveManager::Instance().GetGameSave()).stars, kMerged);
  ASSERT_TRUE(SaveManager::Instance().SaveToFile());
  EXPECT_TRUE(PendingFiles(dataDir()).empty());
  Restart();
  SaveManager::Instance().LoadFromFile();
  EXPECT_EQ(Of(SaveManager::Instance().GetGameSave()).stars, kMerged);
}

INSTANTIATE_TEST_SUITE_P(UnreadSave, UnreadSaveMergeTest, ::testing::ValuesIn(kMergeCutCases), CaseName<MergeCutCase>);

// A pending file renamed for its merge that turns out damaged is kept aside like any damaged file,
// and stays there at later starts.
TEST_F(UnreadSaveTest, ADamagedPendingFileRenamedForItsMergeIsKeptAside) {
  WriteNinetyStars();
  test::WriteBytes(Pending(), WriteSaveStream(MadeWithoutTheFile()));
  SaveManager::Instance().LoadFromFile();
  {
    // The merge gets as far as the rename: the save file cannot be written.
    ScopedIoFault fault(dataDir() / "save_file.save.tmp", {.fsyncErrno = EIO});
    EXPECT_FALSE(SaveManager::Instance().SaveToFile());
  }
  const auto renamed = PendingFiles(dataDir());
  ASSERT_EQ(renamed.size(), 1u);
  test::WriteBytes(renamed[0], std::vector<std::uint8_t>(16, 'x'));
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    Restart();
    SaveManager::Instance().LoadFromFile();
    EXPECT_EQ(Of(SaveManager::Instance().GetGameSave()).stars, 90);
    const auto left = PendingFiles(dataDir());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0].filename().string().find(".bad-"), std::string::npos) << left[0];
    EXPECT_EQ(test::ReadBytes(left[0]), std::vector<std::uint8_t>(16, 'x'));
  }
}

// The language file is read right after the save file at start-up; a read error there is logged
// and the start-up goes on with the save loaded.
TEST_F(UnreadSaveTest, AnUnreadableLanguageFileDoesNotCutTheStartUpShort) {
  WriteNinetyStars();
  {
    ScopedIoFault fault(SourceDir() / "assets" / "localization" / "English.txt", {0, EIO, -1});
    StartLevel(kFive, 0);
    EXPECT_GT(IoFaultsHit(), 0);
  }
  for (const auto& line : Log::Captured()) EXPECT_EQ(line.text.find(" failed: "), std::string::npos) << line.text;
  bool told = false;
  for (const auto& line : Log::Captured())
    told = told || (line.level == LogLevel::Error && line.text.find("cannot read ") != std::string::npos &&
                    line.text.find("English.txt") != std::string::npos);
  EXPECT_TRUE(told);
  EXPECT_EQ(Of(SaveManager::Instance().GetGameSave()).stars, 90);
}

// The preference store has the same rule: a file that could not be read is not written over; the
// settings changed meanwhile are laid over it once it can be read.
TEST_F(UnreadSaveTest, UnreadablePreferencesAreNotWrittenOverAndKeepTheirOtherKeys) {
  const fs::path file = dataDir() / Prefs::kFileName;
  std::ofstream(file) << R"({"music_enable": 0, "skip_tutorial": 1, "sound_volumn": 0.25})";
  {
    ScopedIoFault fault(file, {0, EIO, -1});
    Prefs::Load();
    EXPECT_FALSE(Prefs::HasKey("skip_tutorial"));
    Prefs::SetFloat("music_volumn", 0.75f);
    EXPECT_FALSE(Prefs::Flush());
  }
  std::ifstream in(file);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, R"({"music_enable": 0, "skip_tutorial": 1, "sound_volumn": 0.25})");
  ASSERT_TRUE(Prefs::Flush());
  Prefs::Load();
  EXPECT_EQ(Prefs::GetInt("skip_tutorial"), 1);
  EXPECT_EQ(Prefs::GetInt("music_enable", 9), 0);
  EXPECT_EQ(Prefs::GetFloat("sound_volumn"), 0.25f);
  EXPECT_EQ(Prefs::GetFloat("music_volumn"), 0.75f);
}

}  // namespace
}  // namespace tb::test
