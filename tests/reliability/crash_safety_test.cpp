// The save file survives the process dying at any moment of a save and a disk that fills up during
// one: after a SIGKILL the file always reads as a whole tree, either the one before the interrupted
// save or the one it wrote; a write that runs out of room leaves the old file and is logged.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "engine/core/log.h"
#include "engine/platform/data_folder.h"
#include "persistence/nrbf_reader.h"
#include "persistence/nrbf_writer.h"
#include "persistence/save_json.h"
#include "persistence/save_manager.h"
#include "support/file_bytes.h"
#include "support/fresh_run.h"

namespace tb {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;

// Generation `g` of a player's progress. Its first level's best score is g + 1, so a file names its
// generation (GenerationOf), and
// its size changes from one generation to the next (1 to 300 levels, about 60 bytes to 12 KB), so a
// file mixing two generations cannot pass for either.
GameSave Generation(int g) {
  GameSave save;
  auto game = std::make_shared<SavedGame>();
  game->id = "tarrowby";
  game->starEarned = g % 4;  // within what its levels give
  for (int s = 0; s < 1 + g % 3; ++s) {
    auto scene = std::make_shared<SavedScene>();
    scene->id = "scene-" + std::to_string(s);
    const int levels = 1 + (g * 37 + s * 11) % 100;
    for (int l = 1; l <= levels; ++l) {
      auto level = std::make_shared<SavedLevel>();
      level->id = l;
      level->highestScore = g + l;
      level->highestStartNumber = (g + l) % 4;
      scene->savedLevels.push_back(level);
    }
    game->savedScenes.push_back(scene);
  }
  save.savedGames.push_back(game);
  return save;
}

int GenerationOf(const GameSave& save) {
  return save.savedGames.at(0)->savedScenes.at(0)->savedLevels.at(0)->highestScore - 1;
}

// The generation the file holds, or -1 with `why` set when it is missing, unreadable or not exactly
// one of the trees Generation() makes.
int GenerationInFile(const fs::path& file, std::string& why) {
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    why = "the save file is gone";
    return -1;
  }
  GameSave tree;
  NrbfReadError error;
  if (!ReadSaveStream(ReadBytes(file), tree, error)) {
    why = "the save file is corrupt: " + error.ToString();
    return -1;
  }
  if (tree.savedGames.size() != 1 || !tree.savedGames[0]) {
    why = "the save file holds no game";
    return -1;
  }
  const int g = GenerationOf(tree);
  if (SaveTreeToJson(tree) != SaveTreeToJson(Generation(g))) {
    why = "the save file mixes generations: " + SaveTreeToJson(tree).substr(0, 200);
    return -1;
  }
  return g;
}

// A child process that runs as the game would: it loads the save file, says it is ready through
// `readyFd`, then saves the next generation again and again until it is killed.
[[noreturn]] void SaveForever(int readyFd) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
  SaveManager& save = SaveManager::Instance();
  save.LoadFromFile();
  int g = save.GetGameSave().savedGames.empty() ? 0 : GenerationOf(save.GetGameSave());
  const char ready = 'r';
  if (::write(readyFd, &ready, 1) != 1) ::_exit(10);
  ::close(readyFd);
  for (;;) {
    save.GetGameSave() = Generation(++g);
    if (!save.SaveToFile()) ::_exit(11);
  }
}

class CrashSafetyTest : public test::FreshRun {
 protected:
  fs::path File() const { return dataDir() / "save_file.save"; }
  fs::path Temporary() const { return dataDir() / "save_file.save.tmp"; }
};

TEST_F(CrashSafetyTest, AKillAtAnyMomentOfASaveLeavesTheOldOrTheNewTree) {
  Log::SetStderrLevel(LogLevel::Error);
  SaveManager::Instance().GetGameSave() = Generation(0);
  ASSERT_TRUE(SaveManager::Instance().SaveToFile());

  constexpr int kKills = 300;
  std::mt19937 random(20240611);
  // Most kills land within the first few saves after start-up, some well after.
  std::uniform_int_distribution<int> delayMicros(0, 8000);
  int previous = 0, killedMidWrite = 0, advanced = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0) {
      ::close(ready[0]);
      SaveForever(ready[1]);
    }
    ::close(ready[1]);
    char byte = 0;
    const bool started = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(started) << "kill " << kill << ": the saving child did not start";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "kill " << kill << ": the saving child ended by itself (status " << status << ")";

    std::error_code ec;
    if (fs::exists(Temporary(), ec)) ++killedMidWrite;
    std::string why;
    const int g = GenerationInFile(File(), why);
    ASSERT_GE(g, 0) << "kill " << kill << ": " << why;
    ASSERT_GE(g, previous) << "kill " << kill << ": the save went back from generation " << previous;
    if (g > previous) ++advanced;
    previous = g;

    // The game's own load takes it as it is: nothing is set aside, nothing logged.
    Log::ClearCaptured();
    SaveManager::Instance().LoadFromFile();
    ASSERT_EQ(Log::CountAtLeast(LogLevel::Warning), 0) << "kill " << kill << ": " << Log::Captured()[0].text;
    for (const auto& e : fs::directory_iterator(dataDir()))
      ASSERT_FALSE(e.path().filename().string().starts_with("save_file.save.bad")) << e.path();
    ASSERT_EQ(GenerationOf(SaveManager::Instance().GetGameSave()), g);
  }
  std::cout << "[ info     ] " << kKills << " kills, " << killedMidWrite << " with a save half done, " << advanced
            << " after at least one finished save; last generation " << previous << "\n";
  // The kills must have hit saves in flight, or the test proved nothing.
  EXPECT_GT(killedMidWrite, 0);
  EXPECT_GT(advanced, 0);
}

// Limits the size of any file this process writes, as a nearly full disk would; a write past the
// limit fails with EFBIG instead of raising SIGXFSZ. Undone when it goes out of scope.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldHandler_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
  bool ok_ = false;
};

TEST_F(CrashSafetyTest, ASaveThatRunsOutOfRoomKeepsTheOldFileAndIsLogged) {
  SaveManager::Instance().GetGameSave() = Generation(3);
  ASSERT_TRUE(SaveManager::Instance().SaveToFile());
  const auto old = ReadBytes(File());
  const GameSave bigger = Generation(2);  // 3 scenes of many levels: several KB
  ASSERT_GT(WriteSaveStream(bigger).size(), old.size() + 1024);

  SaveManager::Instance().GetGameSave() = bigger;
  Log::ClearCaptured();
  {
    FileSizeLimit room(old.size() + 512);
    ASSERT_TRUE(room.ok());
    EXPECT_FALSE(SaveManager::Instance().SaveToFile());
  }
  ASSERT_EQ(Log::CountAtLeast(LogLevel::Error), 1);
  EXPECT_NE(Log::Captured().back().text.find("save_file.save"), std::string::npos) << Log::Captured().back().text;
  EXPECT_NE(Log::Captured().back().text.find(std::strerror(EFBIG)), std::string::npos) << Log::Captured().back().text;
  EXPECT_EQ(ReadBytes(File()), old);
  EXPECT_FALSE(fs::exists(Temporary()));
  // Nothing is lost in memory: once there is room again the next save writes the whole tree.
  EXPECT_EQ(SaveTreeToJson(SaveManager::Instance().GetGameSave()), SaveTreeToJson(bigger));
  ASSERT_TRUE(SaveManager::Instance().SaveToFile());
  std::string why;
  EXPECT_EQ(GenerationInFile(File(), why), 2) << why;
}

// The same on a real filesystem that fills up (ENOSPC): a 16 KB tmpfs mounted over the data folder
// in a mount namespace of a child process. Skipped where mount namespaces are not allowed.
TEST_F(CrashSafetyTest, ASaveOnAFullFilesystemKeepsTheOldFileAndIsLogged) {
  int result[2];
  ASSERT_EQ(::pipe(result), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(result[0]);
    auto report = [&](const std::string& text, int code) {
      (void)!::write(result[1], text.data(), text.size());
      ::_exit(code);
    };
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      report("no mount namespace: " + std::string(std::strerror(errno)), 77);
    const std::string dir = dataDir().string();
    if (::mount("tarrowby-full", dir.c_str(), "tmpfs", 0, "size=16k") != 0)
      report("no tmpfs: " + std::string(std::strerror(errno)), 77);
    SaveManager& save = SaveManager::Instance();
    save.GetGameSave() = Generation(3);
    if (!save.SaveToFile()) report("the first, small save failed", 1);
    const auto old = ReadBytes(File());
    // Fill the filesystem up to a few hundred bytes.
    {
      std::ofstream filler(dir + "/filler", std::ios::binary);
      const std::string block(256, 'x');
      while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
      }
    }
    save.GetGameSave() = Generation(2);
    Log::ClearCaptured();
    if (save.SaveToFile()) report("the save on a full filesystem reported success", 1);
    if (Log::CountAtLeast(LogLevel::Error) != 1) report("expected one error line", 1);
    const std::string line = Log::Captured().back().text;
    if (line.find("save_file.save") == std::string::npos || line.find(std::strerror(ENOSPC)) == std::string::npos)
      report("the error does not name the file and the cause: " + line, 1);
    if (ReadBytes(File()) != old) report("the old save file changed", 1);
    if (fs::exists(Temporary())) report("a temporary file was left behind", 1);
    report(line, 0);
  }
  ::close(result[1]);
  std::string message;
  char buf[512];
  for (ssize_t n; (n = ::read(result[0], buf, sizeof buf)) > 0;) message.append(buf, static_cast<std::size_t>(n));
  ::close(result[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died: status " << status;
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << message;
  EXPECT_EQ(WEXITSTATUS(status), 0) << message;
  std::cout << "[ info     ] logged: " << message << "\n";
}

}  // namespace
}  // namespace tb
