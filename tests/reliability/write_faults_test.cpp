// Faults while the game writes its files, injected at the system-call layer (io_faults.h): a flush
// to disk that fails must leave the old file as it was and close what it opened, however often it
// happens, and the trace tells of a save only when a file was written.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "ads/ads_manager.h"
#include "engine/core/trace.h"
#include "engine/platform/ads.h"
#include "engine/platform/prefs.h"
#include "persistence/save_manager.h"
#include "play/play_fixture.h"
#include "reliability/io_faults.h"
#include "support/file_bytes.h"
#include "support/run_binary.h"

namespace tb::test {
namespace {

namespace fs = std::filesystem;

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

using WriteFaultsTest = PlayTest;

TEST_F(WriteFaultsTest, AFlushThatFailsClosesTheFileAndKeepsTheOldOne) {
  struct Case {
    const char* name;
    fs::path file;               // the file written
    bool (*write)(int attempt);  // one write of it; true when it reports success
  };
  const Case cases[] = {
      {"save file", dataDir() / "save_file.save",
       [](int attempt) {
         SaveManager::Instance().AddLevel("G", "S", std::make_shared<SavedLevel>(SavedLevel{1, 10 + attempt, 1}));
         return SaveManager::Instance().SaveToFile();
       }},
      {"preference store", dataDir() / Prefs::kFileName,
       [](int attempt) {
         Prefs::SetInt("attempt", attempt);
         return Prefs::Flush();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.write(0));
    const auto before = ReadBytes(c.file);
    const int open = OpenDescriptors();
    {
      ScopedIoFault fault(c.file.string() + ".tmp", {.fsyncErrno = EIO});
      for (int attempt = 1; attempt <= 3; ++attempt) EXPECT_FALSE(c.write(attempt));
      EXPECT_EQ(IoFaultsHit(), 3);
    }
    EXPECT_EQ(OpenDescriptors(), open) << "descriptors left open";
    EXPECT_EQ(ReadBytes(c.file), before);
    EXPECT_FALSE(fs::exists(c.file.string() + ".tmp"));
    EXPECT_TRUE(c.write(4));
  }
}

// The save's fsync fails (true) or works (false).
class WriteFaultsTraceTest : public WriteFaultsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WriteFaultsTraceTest, TheTraceTellsOfASaveOnlyWhenTheFileWasWritten) {
  const bool fails = GetParam();
  const fs::path trace = dataDir() / "trace.jsonl";
  ASSERT_TRUE(Trace::Open(trace.string()));
  UseAds(LocalAdsMode::None);
  {
    ScopedIoFault fault(dataDir() / "save_file.save.tmp", {.fsyncErrno = fails ? EIO : 0});
    GameManager* gm = StartPlaying(kFive, 0);
    EndWith(gm, 18);
    ASSERT_EQ(State(), LEVEL_FINISH);
  }
  Trace::Close();
  int saves = 0;
  for (const auto& e : ReadTrace(trace)) saves += e["ev"] == "save";
  EXPECT_EQ(saves, fails ? 0 : 1);
  EXPECT_EQ(fs::exists(dataDir() / "save_file.save"), !fails);
}

INSTANTIATE_TEST_SUITE_P(WriteFaults, WriteFaultsTraceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "TheSaveFails" : "TheSaveWorks");
                         });

}  // namespace
}  // namespace tb::test
