#include <gtest/gtest.h>

#include <fstream>

#include "support/asset_copy.h"
#include "support/run_binary.h"

namespace tb {
namespace {

class WholeGameTest : public test::FreshRun {
 protected:
  test::RunResult Run(const std::string& script, const std::filesystem::path& trace) {
    const auto file = dataDir() / "script.txt";
    std::ofstream(file) << script;
    return test::RunTarrowby({"--headless", "--cheat", "--seed", "7", "--assets", assets.string(), "--data-dir",
                              (dataDir() / "data").string(), "--script", file.string(), "--trace", trace.string()});
  }
  std::filesystem::path assets;
};

// Pull the sling straight down and a little to each side, again and again.
std::string Volley(int shots) {
  std::string s;
  const int dx[] = {0, -50, 50, -100, 100, -25, 25};
  for (int i = 0; i < shots; ++i)
    s += "drag-object Player_gun_controller 0 " + std::to_string(dx[i % 7]) + " -160 0.3\nwait 0.5\n";
  return s;
}

TEST_F(WholeGameTest, FirstRunToAResultAndASecondRunKeepsProgressAndSettings) {
  assets = test::AssetsWithEditedConfig(dataDir() / "assets", [](nlohmann::json& c) {
    c["Game_Scenes"][0]["GameLevels"][0]["LeveTargetScore"] = 1;  // a scripted player can win in 10 s
  });
  const std::string firstRun =
      "wait-state WATING_FOR_GAME_INTRO 10\n"
      "wait 0.5\n"
      "tap-object SkipButton\n"
      "wait-state WAITNG_FOR_SELECTING_SCENE_AND_LEVEL 10\n"
      "wait 0.5\n"
      "tap-object LevelButton 0\n"
      "wait-state READY_TO_PLAY 10\n"
      "tap-object MenuButton\n"  // not in play yet: the menu button does not react
      "wait-state GAME_PLAY 10\n"
      "wait 0.2\n"  // the menu button turns interactive in the first play frame
      "tap-object MenuButton\n"
      "wait-state GAME_PAUSED 5\n"
      "tap-object SettingButton\n"
      "wait 0.3\n"
      "tap-object MusicButton\n"
      "drag-object SoundSlider 0 -156 0 0.2\n"  // from the middle (0.5) to 0.2 of 520 design pixels
      "wait 0.3\n"
      "tap-object CloseButton 0\n"
      "wait-state GAME_PLAY 5\n" +
      Volley(12) +
      "wait-state LEVEL_FINISH 20\n"
      "wait 1\n"
      "tap-object MainMenuButton\n"
      "wait-state WAITNG_FOR_SELECTING_SCENE_AND_LEVEL 10\n"
      "wait 1\n"
      "quit\n";
  const auto trace1 = dataDir() / "run1.jsonl";
  auto r = Run(firstRun, trace1);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto events = test::ReadTrace(trace1);
  auto states = test::StatesIn(events);
  EXPECT_NE(std::find(states.begin(), states.end(), "GAME_INTRO"), states.end()) << "a first run shows the intro";
  int kills = 0;
  nlohmann::json result;
  for (auto& e : events) {
    kills += e["ev"] == "kill" && e["by"] == "player";
    if (e["ev"] == "result") result = e;
  }
  EXPECT_GE(kills, 1);
  ASSERT_FALSE(result.is_null()) << r.output;
  EXPECT_GE(result["score"].get<int>(), 1);
  EXPECT_GE(result["stars"].get<int>(), 1);

  // Progress: level 1 saved with its stars, level 2 open.
  auto dump = test::RunTarrowby({"save", "dump", (dataDir() / "data" / "save_file.save").string()});
  ASSERT_EQ(dump.exitCode, 0) << dump.output;
  auto tree = nlohmann::json::parse(dump.output);
  auto levels = tree["savedGames"][0]["savedScenes"][0]["savedLevels"];
  ASSERT_GE(levels.size(), 2u) << dump.output;
  EXPECT_EQ(levels[0]["id"], 1);
  EXPECT_GE(levels[0]["highestStartNumber"].get<int>(), 1);
  EXPECT_EQ(levels[1]["id"], 2);

  // The second run skips the intro, starts with the settings of the first, and still has the progress.
  const auto trace2 = dataDir() / "run2.jsonl";
  r = Run("wait-state WAITNG_FOR_SELECTING_SCENE_AND_LEVEL 10\nwait 1\nquit\n", trace2);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  events = test::ReadTrace(trace2);
  states = test::StatesIn(events);
  EXPECT_EQ(std::find(states.begin(), states.end(), "GAME_INTRO"), states.end());
  nlohmann::json settings;
  for (auto& e : events)
    if (e["ev"] == "settings") settings = e;
  ASSERT_FALSE(settings.is_null());
  EXPECT_EQ(settings["music"], false);
  EXPECT_NEAR(settings["soundVolume"].get<double>(), 0.2, 0.02);
  auto dump2 = test::RunTarrowby({"save", "dump", (dataDir() / "data" / "save_file.save").string()});
  EXPECT_EQ(dump2.output, dump.output);
}

}  // namespace
}  // namespace tb
