// A whole game through the real binary: a pause the player chose survives the app losing and
// regaining focus with the level timer stopped; the back key while an ad plays stays in the level,
// which goes on after the ad; a tie against the bot shows "Level failed"; and the trace records
// the feedback a player gets (the countdown's "Go!", enemy death sounds, the last-seconds warning).
//
// Own configuration: enemies stand still on one slot straight above the centred gun (a straight
// pull always hits) and die with a sound; level 1 is a normal level, level 2 a bot level whose bot
// fires bullets without speed, so a player who does not shoot ties it at 0 : 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/config_builder.h"
#include "support/run_binary.h"

namespace tb {
namespace {

using nlohmann::json;

std::string FeelConfig() {
  return test::ConfigBuilder()
      .set_gameId("tarrowby-feel")
      .set_coinEffects(test::CoinEffects())
      .set_funEffects(json::parse(R"json([ { "EffectName": "Funs/confetti_0", "Scale": 0.8 } ])json"))
      .set_enemyMoveTypes(json::parse(R"json([ { "Id": "line", "Speed": 1.6, "Frequency": 0, "Magnitude": 0 } ])json"))
      .set_scenes(json::parse(R"json([
    { "Id": "range", "Name": "Range", "NumberEnemiesDisplay": 1,
      "Enemies": [
        { "Id": "t0", "EnemyName": "bluebird_0", "Scale": { "X": 0.75, "Y": 0.75 }, "MoveType": "still", "CategoryId": 1, "DisplayOrder": 1, "DisplayTime": 1000, "DisplaySoundPath": "", "DieSoundPath": "AudioClips/Quillmark/Enemies/Die/pop" },
        { "Id": "t1", "EnemyName": "bluebird_0", "Scale": { "X": 0.75, "Y": 0.75 }, "MoveType": "still", "CategoryId": 1, "DisplayOrder": 2, "DisplayTime": 1000, "DisplaySoundPath": "", "DieSoundPath": "AudioClips/Quillmark/Enemies/Die/zap" },
        { "Id": "t2", "EnemyName": "bluebird_0", "Scale": { "X": 0.75, "Y": 0.75 }, "MoveType": "still", "CategoryId": 1, "DisplayOrder": 3, "DisplayTime": 1000, "DisplaySoundPath": "", "DieSoundPath": "" }
      ],
      "Obstacles": [],
      "Background": { "Id": "bg", "SpritePath": "Sprites/Quillmark/Background/background_level_01", "VideoPath": "",
                      "Scale": { "X": 1, "Y": 1 }, "MusicPath": "AudioClips/Quillmark/BackgroundMusics/meadow_theme" },
      "EnemySpawnPositions": [ { "Position": { "X": 0, "Y": 2, "Z": 0 }, "EnemyCategoriesAvailable": [ 1 ] } ],
      "GameLevels": [
        { "Id": 1, "IsLocked": false, "LevelLimittedTime": 60, "LeveTargetScore": 5, "Enemy_Speed_Rate": 1,
          "GunInLevels": [ { "GunId": "sling", "BulletId": "", "Bullet_Speed": 10, "Gun_Tag": "Player_gun" } ] },
        { "Id": 2, "IsLocked": false, "LevelLimittedTime": 60, "LeveTargetScore": 20, "Enemy_Speed_Rate": 1,
          "GunInLevels": [ { "GunId": "sling", "BulletId": "", "Bullet_Speed": 10, "Gun_Tag": "Player_gun" },
                           { "GunId": "cannon", "BulletId": "", "Bullet_Speed": 0, "Gun_Tag": "Bot_gun" } ] }
      ] }
  ])json"))
      .Text();
}

std::string Shots(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "wait 0.5\ndrag-object Player_gun_controller 0 0 -80 0.2\nwait 0.3\n";
  return s;
}

std::vector<json> Events(const std::vector<json>& trace, const std::string& ev) {
  std::vector<json> out;
  for (const json& e : trace)
    if (e["ev"] == ev) out.push_back(e);
  return out;
}

// The time of the first event matching `pred` at or after `from`; -1 when none.
template <class Pred>
double FirstAfter(const std::vector<json>& trace, double from, Pred pred) {
  for (const json& e : trace)
    if (e["t"].get<double>() >= from && pred(e)) return e["t"].get<double>();
  return -1;
}

bool IsState(const json& e, const char* s) { return e["ev"] == "state" && e["state"] == s; }

class PauseAdsAndFeelScenario : public test::FreshRun {
 protected:
  void SetUp() override {
    FreshRun::SetUp();
    assets_ = dataDir() / "assets";
    std::filesystem::create_directories(assets_ / "Json");
    for (const char* d : {"Animation", "AudioClips", "Material", "Sprites", "localization"})
      std::filesystem::create_directory_symlink(test::SourceDir() / "assets" / d, assets_ / d);
    std::ofstream(assets_ / "Json" / "Game_configuration.json") << FeelConfig();
  }
  std::filesystem::path assets_;
};

TEST_F(PauseAdsAndFeelScenario, PauseSurvivesFocusBackKeyBelongsToTheAdAndABotTieIsFailed) {
  const std::string script =
      "wait-state WAITNG_FOR_SELECTING_SCENE_AND_LEVEL 10\n"
      "wait 0.5\n"
      "tap-object LevelButton 0\n"
      "wait-state GAME_PLAY 10\n"
      "wait 1\n"
      // The pause menu, then the phone's notification shade for longer than the whole level.
      "tap-object MenuButton\n"
      "wait-state GAME_PAUSED 5\n"
      "focus lost\n"
      "wait 12\n"
      "focus gained\n"
      "wait 2\n"
      "tap-object ContinueButton\n"
      "wait-state GAME_PLAY 5\n" +
      Shots(4) +  // 4 of 5: close enough for the ad offer
      "wait-state LEVEL_FINISH 20\n"
      "wait 0.5\n"
      "tap-object YesButton\n"  // watch the ad
      "wait 1\n"
      "key back\n"
      "wait 1\n"
      "key back\n"
      "wait-state GAME_PLAY 15\n"
      "wait-state LEVEL_FINISH 20\n"
      "wait 2.5\n"
      "tap-object MainMenuButton\n"
      "wait-state WAITNG_FOR_SELECTING_SCENE_AND_LEVEL 10\n"
      "wait 0.5\n"
      "tap-object LevelButton 1\n"
      "wait-state LEVEL_FINISH 20\n"
      "wait 8\n"  // the second failure shows the failure ad (5 s) before the result
      "quit\n";
  const auto scriptFile = dataDir() / "script.txt";
  const auto traceFile = dataDir() / "trace.jsonl";
  std::ofstream(scriptFile) << script;
  const std::vector<std::string> args = {"--headless", "--cheat",
                                         "--seed",     "5",
                                         "--assets",   assets_.string(),
                                         "--script",   scriptFile.string(),
                                         "--trace",    traceFile.string(),
                                         "--data-dir", (dataDir() / "data").string(),
                                         "--ads",      "ready"};
  auto r = test::RunTarrowby(args);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const auto trace = test::ReadTrace(traceFile);

  // 1. The menu's pause stands through focus lost and regained: no play, no level end behind it,
  // and the 10 s level ends 10 s of play after it started, the paused time not counted.
  const double playT = FirstAfter(trace, 0, [](const json& e) { return IsState(e, "GAME_PLAY"); });
  const double pausedT = FirstAfter(trace, playT, [](const json& e) { return IsState(e, "GAME_PAUSED"); });
  const double resumedT = FirstAfter(trace, pausedT, [](const json& e) { return IsState(e, "GAME_PLAY"); });
  const double finishT = FirstAfter(trace, playT, [](const json& e) { return IsState(e, "LEVEL_FINISH"); });
  ASSERT_GT(playT, 0);
  ASSERT_GT(pausedT, playT);
  EXPECT_GT(resumedT - pausedT, 14.0) << "still paused after focus came back, until the continue button";
  EXPECT_GT(finishT, resumedT) << "the level did not end behind the menu";
  EXPECT_NEAR((pausedT - playT) + (finishT - resumedT), 10.0, 0.1) << "the timer stood still while paused";

  // 2. The back key during the ad stays in the level; after the ad the level goes on.
  const auto ads = Events(trace, "ad");
  ASSERT_EQ(ads.size(), 2u) << "the continue ad, and the failure ad after the second failure";
  EXPECT_EQ(ads[0]["result"], "finished");
  const double adT = ads[0]["t"];
  const double leftT =
      FirstAfter(trace, finishT, [](const json& e) { return IsState(e, "SELECT_GAME_SCENE_AND_LEVEL"); });
  EXPECT_TRUE(leftT < 0 || leftT > adT) << "the level was not left during the ad";
  const double readyT = FirstAfter(trace, adT, [](const json& e) { return IsState(e, "READY_TO_PLAY"); });
  ASSERT_GT(readyT, 0) << "the continue follows the ad";
  EXPECT_GT(FirstAfter(trace, readyT, [](const json& e) { return IsState(e, "GAME_PLAY"); }), readyT);

  // 3. The bot level ends 0 : 0, a tie, which the result screen calls a failure.
  const auto results = Events(trace, "result");
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1]["score"], 0);
  EXPECT_EQ(results[1]["target"], 0);
  EXPECT_EQ(results[1]["completed"], false);
  EXPECT_EQ(results[1]["headline"], "Level failed");
  EXPECT_EQ(results[1]["stars"], 0);

  // 4. The feedback: "Go!" at each countdown's end (start, continue, bot level), a death sound for
  // each kill of an enemy that has one, and a warning in each of the last five seconds of a level.
  const auto gos = Events(trace, "countdown_go");
  ASSERT_EQ(gos.size(), 3u);
  EXPECT_EQ(gos[0]["continue"], false);
  EXPECT_EQ(gos[1]["continue"], true);
  int killsWithSound = 0;
  for (const json& k : Events(trace, "kill")) killsWithSound += k["id"] != "t2";
  EXPECT_GE(killsWithSound, 1);
  const auto dies = Events(trace, "enemy_die_sound");
  EXPECT_EQ(static_cast<int>(dies.size()), killsWithSound);
  for (const json& d : dies) EXPECT_NE(d["clip"], "");
  std::vector<int> lefts;
  for (const json& w : Events(trace, "time_warning")) lefts.push_back(w["left"]);
  // The continue's extra time may be five seconds or less, so count whole warnings per level end.
  ASSERT_GE(lefts.size(), 10u);
  EXPECT_EQ(std::vector<int>(lefts.begin(), lefts.begin() + 5), (std::vector<int>{5, 4, 3, 2, 1}));
  EXPECT_EQ(std::vector<int>(lefts.end() - 5, lefts.end()), (std::vector<int>{5, 4, 3, 2, 1}));
}

}  // namespace
}  // namespace tb
