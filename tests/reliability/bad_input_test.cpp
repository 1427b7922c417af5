// Input files that are plainly broken: a configuration of the wrong shape, a language file with
// garbage lines, an asset folder that is not there. Each gets a clear message that says what and
// where, and the game goes on where it can. (A preference store that is not JSON is covered with
// the store, in tests/persistence/prefs_test.cpp.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "persistence/locale_manager.h"
#include "persistence/locale_text.h"
#include "support/asset_copy.h"
#include "support/run_binary.h"

namespace tb {
namespace {

namespace fs = std::filesystem;

// Counts line feeds, so a last line without one does not count: "a\nb" gives 1. A result of 1
// therefore means one message, ended by its line feed.
int CountLines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

using BadInputTest = test::FreshRun;

TEST_F(BadInputTest, AConfigurationOfTheWrongShapeStopsTheFlowWithEveryErrorAndItsPath) {
  // Several faults of different kinds sit in one document: a number for a string, an object for an
  // array, the string "8" and the fraction 2.5 for integers, "no" for a boolean, and a second
  // scene without Enemies. A reader that stopped at its first error would fail the checks below.
  const std::string config = R"({
    "GameId": 7,
    "Guns": { "Id": "sling" },
    "Game_Scenes": [ { "Id": "meadow", "Enemies": [ { "Id": "e1", "DisplayTime": "8" } ],
                       "GameLevels": [ { "Id": 1, "LevelLimittedTime": 2.5, "IsLocked": "no" } ] },
                     { "Id": "reef" } ]
  })";
  const fs::path assets = test::AssetsWithConfig(dataDir() / "assets", config);
  const fs::path trace = dataDir() / "trace.jsonl";
  const auto run = test::RunTarrowby({"--headless", "--frames", "400", "--assets", assets.string(), "--trace",
                                      trace.string(), "--data-dir", (dataDir() / "data").string()});
  // The bad configuration is logged, not fatal: the run still ends with 0. Asserted first, because
  // the trace read below comes from this run.
  ASSERT_EQ(run.exitCode, 0) << run.output;
  for (const char* error :
       {"Json/Game_configuration: GameId: expected a string, got 7",
        "Json/Game_configuration: Guns: expected an array, got an object",
        "Json/Game_configuration: Game_Scenes[0].Enemies[0].DisplayTime: expected an integer, got a string",
        "Json/Game_configuration: Game_Scenes[0].GameLevels[0].LevelLimittedTime: expected an integer, got 2.5",
        "Json/Game_configuration: Game_Scenes[0].GameLevels[0].IsLocked: expected true or false, got a string",
        "Json/Game_configuration: Game_Scenes[1].Enemies: missing"})
    EXPECT_NE(run.output.find(std::string("[error] ") + error), std::string::npos) << error << "\n" << run.output;
  // The flow waits for a configuration it can use instead of going on without one.
  const auto states = test::StatesIn(test::ReadTrace(trace));
  // back() on an empty vector is undefined, so the test must stop here if the trace holds no
  // state.
  ASSERT_FALSE(states.empty());
  // Compared letter by letter with the trace, so the spelling here has to stay the same as the
  // state's.
  EXPECT_EQ(states.back(), "WAITNG_FOR_LOADING_GAME_CONFIG");
}

TEST_F(BadInputTest, AMissingAssetFolderGetsOneLineNamingItAndExitCodeTwo) {
  const std::string missing = (dataDir() / "no-such-assets").string();
  const auto run = test::RunTarrowby({"--headless", "--frames", "10", "--assets", missing});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(CountLines(run.output), 1) << run.output;
  EXPECT_NE(run.output.find("asset folder '" + missing + "' does not exist"), std::string::npos) << run.output;
}

TEST_F(BadInputTest, AScriptThatIsAFolderOrCannotBeReadGetsOneLineAndExitCodeTwo) {
  struct Case {
    const char* name;
    std::string path;
    const char* why;
  };
  // A folder does exist, so a check for existence alone would let it through; on Linux even
  // opening one for reading can succeed, with only the read failing. Hence each case expects its
  // own reason.
  const Case cases[] = {
      {"a folder", dataDir().string(), "is a directory"},
      {"a missing file", (dataDir() / "no-such-script.txt").string(), "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = test::RunTarrowby(
        {"--headless", "--frames", "10", "--script", c.path, "--data-dir", (dataDir() / "data").string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(CountLines(run.output), 1) << run.output;
    EXPECT_NE(run.output.find("cannot read script '" + c.path + "': " + c.why), std::string::npos) << run.output;
  }
}

TEST(LocaleGarbage, SkippedLinesAreNumberedAsAnEditorShowsThem) {
  // Line feeds count lines whatever the break ("\r\n", "\n\r", "\n"); blank lines are not listed.
  const LocaleText t = ParseLocaleText("A=1\r\ngarbage\n\n   \n\rB=2\nmore garbage\x01\xff\n\nC\tok\nlast");
  EXPECT_EQ(t.skippedLines, (std::vector<int>{2, 6, 9}));
  EXPECT_EQ(t.strings.size(), 3u);
}

class LocaleGarbageTest : public test::FreshRun {
 protected:
  void LoadEnglish(const std::string& text) {
    // Static because the loader below captures nothing and may be called after this method has
    // returned.
    static std::string s_text;
    s_text = text;
    // Has to be in place before Init(), which gets its text through it. It ignores the requested
    // path and answers each request with the same text.
    LocaleManager::SetTextLoader([](const std::string&) -> std::optional<std::string> { return s_text; });
    LocaleManager::Init();
  }
  void TearDown() override {
    // The loader is static state of LocaleManager and would outlast this test, feeding s_text to
    // later ones in the same process.
    LocaleManager::SetTextLoader(nullptr);
    FreshRun::TearDown();
  }
};

TEST_F(LocaleGarbageTest, GarbageLinesAreSkippedWithOneWarningAndTheRestIsUsed) {
  std::string text = "TITLE=Tarrowby\n";
  // The explicit length is needed because the text starts with a zero byte, at which a plain C
  // string would end, leaving it empty. The 19 bytes are the 18 written ones and the literal's
  // closing zero.
  text += std::string("\x00\x01\x02 binary junk \xfe\xff", 19) + "\n";
  text += "PLAY=Play\n";
  text += "this line lost its separator\n";
  text += "<<<<<<< HEAD\n";
  text += "BACK=Back\n";
  LoadEnglish(text);
  EXPECT_EQ(LocaleManager::GetLocalizedString("TITLE"), "Tarrowby");
  EXPECT_EQ(LocaleManager::GetLocalizedString("PLAY"), "Play");
  EXPECT_EQ(LocaleManager::GetLocalizedString("BACK"), "Back");
  // Three bad lines (2, 4 and 5) must share one warning. The assertion also guarantees that the
  // log is not empty when back() is called.
  ASSERT_EQ(Log::CountAtLeast(LogLevel::Warning), 1);
  EXPECT_EQ(Log::Captured().back().text,
            "localization/English: lines 2, 4, 5 have no tab or '=' between key and text; skipped");
}

TEST_F(LocaleGarbageTest, AFileOfGarbageListsTheFirstLinesAndCountsTheRest) {
  std::string text;
  // 25 bad lines exceed the ten the warning lists by number, so it ends with "and 15 more".
  for (int i = 0; i < 25; ++i) text += "garbage\n";
  LoadEnglish(text);
  EXPECT_TRUE(LocaleManager::Strings().empty());
  ASSERT_EQ(Log::CountAtLeast(LogLevel::Warning), 1);
  EXPECT_EQ(Log::Captured().back().text,
            "localization/English: lines 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 and 15 more have no tab or '=' between key "
            "and text; skipped");
}

}  // namespace
}  // namespace tb
