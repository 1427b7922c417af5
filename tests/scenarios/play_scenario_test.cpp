// A whole level through the real binary: skip the intro, pick level 1, wait for play, pull and
// release the sling several times, and read the trace for shots, kills, a rising score and the
// end of the 10 s cheat level.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/scripts.h"

namespace tb {
namespace {

using PlayScenarioTest = test::FreshRun;

// Level 1 of the first scene, played with the sling.
const std::string kScript = test::kFirstLevelVolley + R"(wait 0.7
drag-object Player_gun_controller 0 0 -40 0.3
wait-state LEVEL_FINISH 20
wait 0.5
quit
)";

struct LevelRun {
  test::RunResult result;
  std::vector<nlohmann::json> trace;
};

LevelRun PlayLevelOne(const std::filesystem::path& dir, const std::string& seed) {
  std::filesystem::create_directories(dir);
  const auto script = dir / "play.txt";
  std::ofstream(script) << kScript;
  const auto trace = dir / ("trace-" + seed + ".jsonl");
  LevelRun run;
  run.result = test::RunTarrowby({"--headless", "--cheat", "--seed", seed, "--script", script.string(), "--trace",
                                  trace.string(), "--data-dir", (dir / ("data-" + seed)).string()});
  run.trace = test::ReadTrace(trace);
  return run;
}

// What the shipped first level lets out at once when play begins: its pacing's start, or else the
// scene's full count.
int EnemiesAtTheStartOfLevelOne() {
  std::ifstream in(test::SourceDir() / "assets" / "Json" / "Game_configuration.json");
  const nlohmann::json cfg = nlohmann::json::parse(in);
  const nlohmann::json& scene = cfg["Game_Scenes"][0];
  const int start = scene["GameLevels"][0].value("/Pacing/StartEnemies"_json_pointer, 0);
  return start > 0 ? start : scene["NumberEnemiesDisplay"].get<int>();
}

long FrameOfState(const std::vector<nlohmann::json>& trace, const char* state) {
  for (const auto& e : trace)
    if (e["ev"] == "state" && e["state"] == state) return e["frame"].get<long>();
  return -1;
}

TEST_F(PlayScenarioTest, ShotsKillAndScoreUntilTheCheatLevelEndsAfterTenSeconds) {
  const LevelRun run = PlayLevelOne(dataDir(), "3");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.output;
  EXPECT_EQ(run.result.output.find("[error]"), std::string::npos) << run.result.output;

  const long ready = FrameOfState(run.trace, "READY_TO_PLAY");
  const long play = FrameOfState(run.trace, "GAME_PLAY");
  const long finish = FrameOfState(run.trace, "LEVEL_FINISH");
  ASSERT_GT(ready, 0);
  ASSERT_GT(play, ready);
  ASSERT_GT(finish, play);
  // 3.5 s of countdown at 60 frames a second, the last of them already a play frame.
  EXPECT_EQ(play - ready, 210);
  // 600 frames of play: the first is the GAME_PLAY frame, the last reaches 10 s.
  EXPECT_EQ(finish - play, 599);

  int shots = 0, kills = 0, lastScore = 0, spawnsAtStart = 0, giftPoints = 0;
  bool giftTakes = false;  // a shot gift that takes a point, arriving: the next score is lower
  for (const auto& e : run.trace) {
    const long frame = e["frame"].get<long>();
    if (e["ev"] == "spawn") {
      EXPECT_GE(frame, play) << "spawned before play: " << e.dump();
      EXPECT_LT(frame, finish) << "spawned after the end: " << e.dump();
      EXPECT_TRUE(e.contains("id") && e.contains("x") && e.contains("y")) << e.dump();
      if (frame == play) ++spawnsAtStart;
    } else if (e["ev"] == "shot") {
      ++shots;
    } else if (e["ev"] == "kill") {
      EXPECT_EQ(e["by"], "player");
      ++kills;
    } else if (e["ev"] == "gift") {
      EXPECT_EQ(e["for"], "player");
      giftPoints += e["points"].get<int>();
      giftTakes = e["points"].get<int>() < 0;
    } else if (e["ev"] == "score") {
      const int player = e["player"].get<int>();
      if (!giftTakes) {
        EXPECT_GE(player, lastScore) << "the player's score fell: " << e.dump();
      }
      giftTakes = false;
      lastScore = player;
      EXPECT_EQ(e["bot"].get<int>(), 0);
    }
  }
  EXPECT_EQ(spawnsAtStart, EnemiesAtTheStartOfLevelOne())
      << "the first play frame brings out as many enemies as the first level lets out at its start";
  EXPECT_GE(shots, 6);
  EXPECT_GE(kills, 2);
  EXPECT_GE(lastScore - giftPoints, kills) << "every kill is a point, besides what the gifts gave or took";
}

TEST_F(PlayScenarioTest, TheSameSeedPlaysTheSameLevel) {
  const LevelRun a = PlayLevelOne(dataDir() / "a", "11");
  const LevelRun b = PlayLevelOne(dataDir() / "b", "11");
  ASSERT_EQ(a.result.exitCode, 0) << a.result.output;
  ASSERT_EQ(b.result.exitCode, 0) << b.result.output;
  ASSERT_EQ(a.trace.size(), b.trace.size());
  for (std::size_t i = 0; i < a.trace.size(); ++i) ASSERT_EQ(a.trace[i], b.trace[i]) << "trace line " << i + 1;
}

}  // namespace
}  // namespace tb
