// A data folder the game cannot write to (a locked-down phone, a full or read-only card): the game
// still starts and plays, each failed save logs one line naming the file and the cause, and the
// progress in memory stays whole, so it is written by the first save that succeeds again.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/platform/prefs.h"
#include "persistence/save_json.h"
#include "persistence/save_manager.h"
#include "support/asset_copy.h"
#include "support/run_binary.h"
#include "support/scripts.h"

namespace tb {
namespace {

namespace fs = std::filesystem;

// While alive, this process obeys file permissions even as root: the capabilities that override
// them are taken out of the effective set (they stay permitted, so the destructor puts them back).
class ObeyFilePermissions {
 public:
  ObeyFilePermissions() {
    if (::geteuid() != 0) return;
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) lowered[0].effective &= ~(1u << cap);
    active_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~ObeyFilePermissions() {
    if (active_) ::syscall(SYS_capset, &header_, saved_);
  }
  bool ok() const { return ::geteuid() != 0 || active_; }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
};

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class ReadOnlyDataTest : public test::FreshRun {
 protected:
  void MakeReadOnly(const fs::path& dir) {
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  }
  void MakeWritable(const fs::path& dir) { fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add); }
  void TearDown() override {
    MakeWritable(dataDir());
    FreshRun::TearDown();
  }
};

TEST_F(ReadOnlyDataTest, FailedSavesAreLoggedOnceEachAndLoseNothingInMemory) {
  SaveManager& save = SaveManager::Instance();
  save.AddLevel("tarrowby", "meadow", std::make_shared<SavedLevel>(SavedLevel{1, 12, 2}));
  ASSERT_TRUE(save.SaveToFile());
  Prefs::SetInt("music", 1);
  ASSERT_TRUE(Prefs::Flush());

  MakeReadOnly(dataDir());
  save.AddLevel("tarrowby", "meadow", std::make_shared<SavedLevel>(SavedLevel{2, 30, 3}));
  const std::string inMemory = SaveTreeToJson(save.GetGameSave());
  Log::ClearCaptured();
  {
    ObeyFilePermissions obey;
    ASSERT_TRUE(obey.ok());
    for (int attempt = 1; attempt <= 3; ++attempt) {
      EXPECT_FALSE(save.SaveToFile());
      ASSERT_EQ(Log::CountAtLeast(LogLevel::Error), attempt) << "one line per failed save";
      const std::string& line = Log::Captured().back().text;
      EXPECT_NE(line.find((dataDir() / "save_file.save").string()), std::string::npos) << line;
      EXPECT_NE(line.find("Permission denied"), std::string::npos) << line;
    }
    Prefs::SetInt("music", 0);
    EXPECT_FALSE(Prefs::Flush());
    EXPECT_EQ(Log::CountAtLeast(LogLevel::Error), 4);
    EXPECT_NE(Log::Captured().back().text.find("prefs.json"), std::string::npos);
  }
  EXPECT_EQ(SaveTreeToJson(save.GetGameSave()), inMemory);
  EXPECT_EQ(Prefs::GetInt("music", -1), 0);

  // The folder becomes writable again: the next save and flush write everything kept in memory.
  MakeWritable(dataDir());
  ASSERT_TRUE(save.SaveToFile());
  ASSERT_TRUE(Prefs::Flush());
  ResetAllGlobalState();
  DataFolder::SetPath(dataDir());
  SaveManager::Instance().LoadFromFile();
  EXPECT_EQ(SaveTreeToJson(SaveManager::Instance().GetGameSave()), inMemory);
  EXPECT_EQ(Prefs::GetInt("music", -1), 0);
}

// Level 1 of the shipped game with every target lowered to one point, so a couple of kills
// complete it: the save at its end fails, and level 2 is open all the same when the player is back
// at the selection screen, because the progress in memory is whole.
const std::string kPlayTwoLevels = test::kFirstLevelVolley + R"(wait-state LEVEL_FINISH 20
wait 4
tap-object MainMenuButton
wait-state WAITNG_FOR_SELECTING_SCENE_AND_LEVEL 30
wait 1
tap-object LevelButton 1
wait-state READY_TO_PLAY 10
wait 0.5
quit
)";

TEST_F(ReadOnlyDataTest, TheGamePlaysWithAReadOnlyDataFolderAndLogsEachFailedSave) {
  // As root, the game runs without the capabilities that override file permissions.
  std::string prefix;
  if (::geteuid() == 0) {
    if (::system("setpriv --help > /dev/null 2>&1") != 0) GTEST_SKIP() << "running as root without setpriv";
    prefix = "setpriv --bounding-set=-dac_override,-dac_read_search,-fowner";
  }
  const fs::path assets = test::AssetsWithEditedConfig(dataDir() / "assets", [](nlohmann::json& config) {
    for (auto& scene : config["Game_Scenes"])
      for (auto& level : scene["GameLevels"]) level["LeveTargetScore"] = 1;
  });
  const fs::path data = dataDir() / "data";
  fs::create_directories(data);
  MakeReadOnly(data);
  const fs::path script = dataDir() / "play.txt";
  std::ofstream(script) << kPlayTwoLevels;
  const fs::path trace = dataDir() / "trace.jsonl";
  const auto run = test::RunTarrowby({"--headless", "--cheat", "--seed", "3", "--assets", assets.string(), "--script",
                                      script.string(), "--trace", trace.string(), "--data-dir", data.string()},
                                     prefix);
  MakeWritable(data);
  ASSERT_EQ(run.exitCode, 0) << run.output;

  const auto events = test::ReadTrace(trace);
  int saves = 0, plays = 0, results = 0;
  for (const auto& e : events) {
    if (e["ev"] == "save") ++saves;
    if (e["ev"] == "result") {
      ++results;
      EXPECT_GE(e["stars"].get<int>(), 1) << "level 1 was not completed: " << e.dump();
    }
    if (e["ev"] == "state" && e["state"] == "READY_TO_PLAY") ++plays;
  }
  EXPECT_EQ(saves, 0) << "the trace tells of files written, and none could be";
  EXPECT_EQ(results, 1);
  EXPECT_EQ(plays, 2) << "level 2 did not start: " << run.output;
  // Every error is a failed write into the data folder, one line each, with its cause.
  const int errors = Count(run.output, "[error]");
  const std::string failed = "[error] cannot write " + data.string() + "/";
  EXPECT_EQ(Count(run.output, failed), errors) << run.output;
  // The level's end tried to save once.
  EXPECT_EQ(Count(run.output, failed + "save_file.save.tmp: Permission denied"), results) << run.output;
  EXPECT_GE(Count(run.output, failed + "prefs.json.tmp: Permission denied"), 1) << run.output;
  EXPECT_TRUE(fs::is_empty(data)) << "nothing could have been written";
}

}  // namespace
}  // namespace tb
