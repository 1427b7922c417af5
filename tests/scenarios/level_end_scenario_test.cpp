// Whole-game runs of the real binary to the end of a level: a win is saved and unlocks the next
// level, which the result screen's next-level button starts; a narrow loss offers an ad and plays
// on after it; a level against the bot compares the player with the bot's score.
//
// The runs use an asset folder of their own: the shipped assets with a small configuration in
// which enemies stand still on one slot straight above the centred gun, so a straight pull of the
// holder always hits and the score is exactly the number of shots. Lucky gifts are left out of the
// configuration (the gift drop logs that and goes), since a gift left on the slot would take the
// next shot instead of the enemy.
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

// Scene "range": level 1 target 1 (open), level 2 target 5 (locked), level 3 target 4 (open),
// level 4 against the bot (open). Scene "yard": one locked level.
std::string ScenarioConfig() {
  return test::ConfigBuilder()
      .set_gameId("tarrowby-scenario")
      .set_coinEffects(test::CoinEffects())
      .set_funEffects(json::parse(
          R"json([ { "EffectName": "Funs/confetti_0", "Scale": 0.8 }, { "EffectName": "Funs/fireworks_0", "Scale": 0.8 },
                                          { "EffectName": "Funs/flower_falling_0", "Scale": 0.8 } ])json"))
      .set_enemyMoveTypes(json::parse(R"json([ { "Id": "line", "Speed": 1.6, "Frequency": 0, "Magnitude": 0 } ])json"))
      .set_scenes(json::parse(R"json([
    { "Id": "range", "Name": "Range", "NumberEnemiesDisplay": 1,
      "Enemies": [
        { "Id": "t0", "EnemyName": "bluebird_0", "Scale": { "X": 0.75, "Y": 0.75 }, "MoveType": "still", "CategoryId": 1, "DisplayOrder": 1, "DisplayTime": 1000, "DisplaySoundPath": "", "DieSoundPath": "" },
        { "Id": "t1", "EnemyName": "bluebird_0", "Scale": { "X": 0.75, "Y": 0.75 }, "MoveType": "still", "CategoryId": 1, "DisplayOrder": 2, "DisplayTime": 1000, "DisplaySoundPath": "", "DieSoundPath": "" },
        { "Id": "t2", "EnemyName": "bluebird_0", "Scale": { "X": 0.75, "Y": 0.75 }, "MoveType": "still", "CategoryId": 1, "DisplayOrder": 3, "DisplayTime": 1000, "DisplaySoundPath": "", "DieSoundPath": "" }
      ],
      "Obstacles": [],
      "Background": { "Id": "bg", "SpritePath": "Sprites/Quillmark/Background/background_level_01", "VideoPath": "",
                      "Scale": { "X": 1, "Y": 1 }, "MusicPath": "" },
      "EnemySpawnPositions": [ { "Position": { "X": 0, "Y": 2, "Z": 0 }, "EnemyCategoriesAvailable": [ 1 ] } ],
      "GameLevels": [
        { "Id": 1, "IsLocked": false, "LevelLimittedTime": 60, "LeveTargetScore": 1, "Enemy_Speed_Rate": 1,
          "GunInLevels": [ { "GunId": "sling", "BulletId": "", "Bullet_Speed": 10, "Gun_Tag": "Player_gun" } ] },
        { "Id": 2, "IsLocked": true, "LevelLimittedTime": 60, "LeveTargetScore": 5, "Enemy_Speed_Rate": 1,
          "GunInLevels": [ { "GunId": "sling", "BulletId": "", "Bullet_Speed": 10, "Gun_Tag": "Player_gun" } ] },
        { "Id": 3, "IsLocked": false, "LevelLimittedTime": 60, "LeveTargetScore": 4, "Enemy_Speed_Rate": 1,
          "GunInLevels": [ { "GunId": "sling", "BulletId": "", "Bullet_Speed": 10, "Gun_Tag": "Player_gun" } ] },
        { "Id": 4, "IsLocked": false, "LevelLimittedTime": 60, "LeveTargetScore": 20, "Enemy_Speed_Rate": 1,
          "GunInLevels": [ { "GunId": "sling", "BulletId": "", "Bullet_Speed": 10, "Gun_Tag": "Player_gun" },
                           { "GunId": "cannon", "BulletId": "", "Bullet_Speed": 10, "Gun_Tag": "Bot_gun" } ] }
      ] },
    { "Id": "yard", "Name": "Yard", "NumberEnemiesDisplay": 1,
      "Enemies": [
        { "Id": "y0", "EnemyName": "bluebird_0", "Scale": { "X": 0.75, "Y": 0.75 }, "MoveType": "still", "CategoryId": 1, "DisplayOrder": 1, "DisplayTime": 1000, "DisplaySoundPath": "", "DieSoundPath": "" }
      ],
      "Obstacles": [],
      "Background": { "Id": "bg", "SpritePath": "Sprites/Quillmark/Background/background_level_01", "VideoPath": "",
                      "Scale": { "X": 1, "Y": 1 }, "MusicPath": "" },
      "EnemySpawnPositions": [ { "Position": { "X": 0, "Y": 2, "Z": 0 }, "EnemyCategoriesAvailable": [ 1 ] } ],
      "GameLevels": [
        { "Id": 1, "IsLocked": true, "LevelLimittedTime": 60, "LeveTargetScore": 1, "Enemy_Speed_Rate": 1,
          "GunInLevels": [ { "GunId": "sling", "BulletId": "", "Bullet_Speed": 10, "Gun_Tag": "Player_gun" } ] }
      ] }
  ])json"))
      .Text();
}

// Script lines: from the start to the selection screen, then the level button `index` (open levels
// only, in order), then the countdown.
std::string ToLevel(int index) {
  return "wait-state WAITNG_FOR_SELECTING_SCENE_AND_LEVEL 10\n"
         "wait 0.5\n"
         "tap-object LevelButton " +
         std::to_string(index) +
         "\n"
         "wait-state GAME_PLAY 10\n";
}
// A straight pull of the holder: one shot straight up, and time for the gun to reset.
std::string Shots(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "wait 0.5\ndrag-object Player_gun_controller 0 0 -80 0.2\nwait 0.3\n";
  return s;
}

class LevelEndScenario : public test::FreshRun {
 protected:
  void SetUp() override {
    FreshRun::SetUp();
    assets_ = dataDir() / "assets";
    std::filesystem::create_directories(assets_ / "Json");
    for (const char* d : {"Animation", "AudioClips", "Material", "Sprites", "localization"})
      std::filesystem::create_directory_symlink(test::SourceDir() / "assets" / d, assets_ / d);
    std::ofstream(assets_ / "Json" / "Game_configuration.json") << ScenarioConfig();
  }

  // Runs the game on `data` with the script; the trace of the run.
  std::vector<json> Play(const std::string& script, const std::string& ads, const std::string& name,
                         const std::filesystem::path& data) {
    const auto scriptFile = dataDir() / (name + ".txt");
    const auto traceFile = dataDir() / (name + ".jsonl");
    std::ofstream(scriptFile) << script << "wait 0.5\nquit\n";
    auto r = test::RunTarrowby({"--headless", "--cheat", "--seed", "5", "--assets", assets_.string(), "--script",
                                scriptFile.string(), "--trace", traceFile.string(), "--data-dir", data.string(),
                                "--ads", ads});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return test::ReadTrace(traceFile);
  }

  static json SaveDump(const std::filesystem::path& data) {
    auto r = test::RunTarrowby({"save", "dump", (data / "save_file.save").string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return json::parse(r.output, nullptr, false);
  }

  static std::vector<json> Events(const std::vector<json>& trace, const std::string& ev) {
    std::vector<json> out;
    for (const json& e : trace)
      if (e["ev"] == ev) out.push_back(e);
    return out;
  }
  // The flow states from the first entry of `from` on.
  static std::vector<std::string> StatesFrom(const std::vector<json>& trace, const std::string& from) {
    std::vector<std::string> all = test::StatesIn(trace), out;
    bool on = false;
    for (const std::string& s : all) {
      on = on || s == from;
      if (on) out.push_back(s);
    }
    return out;
  }
  static json Level(const json& save, const std::string& scene, int id) {
    for (const json& g : save["savedGames"])
      for (const json& s : g["savedScenes"])
        if (s["id"] == scene)
          for (const json& l : s["savedLevels"])
            if (l["id"] == id) return l;
    return nullptr;
  }

  std::filesystem::path assets_;
};

TEST_F(LevelEndScenario, AWinIsSavedUnlocksTheNextLevelAndTheNextLevelButtonStartsIt) {
  const auto data = dataDir() / "data";
  // Level 1 (target 1) won with one shot; the result screen's right-hand button starts level 2.
  auto trace = Play(ToLevel(0) + Shots(1) +
                        "wait-state LEVEL_FINISH 15\nwait 1\ntap-object ReplayButton\n"
                        "wait-state READY_TO_PLAY 5\nwait-state LEVEL_FINISH 20\n",
                    "finish", "win", data);
  auto results = Events(trace, "result");
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0]["score"], 1);
  EXPECT_EQ(results[0]["target"], 1);
  EXPECT_EQ(results[0]["stars"], 1);
  EXPECT_EQ(results[1]["target"], 5) << "the next level (target 5) was started";
  EXPECT_EQ(Events(trace, "save").size(), 1u) << "only the won level is saved";
  EXPECT_TRUE(Events(trace, "offer").empty());
  // The button reloaded the play scene through the flow.
  const auto after = StatesFrom(trace, "RESET_GAME_PLAY");
  ASSERT_GE(after.size(), 3u);
  EXPECT_EQ(after[1], "WAITING_FOR_LOAD_GAME");
  EXPECT_EQ(after[2], "READY_TO_PLAY");

  // The save file: level 1 with its score and star, level 2 and the next scene's level 1 open.
  const json save = SaveDump(data);
  ASSERT_FALSE(save.is_discarded());
  ASSERT_EQ(save["savedGames"].size(), 1u);
  EXPECT_EQ(save["savedGames"][0]["id"], "tarrowby-scenario");
  EXPECT_EQ(save["savedGames"][0]["starEarned"], 1);
  EXPECT_EQ(Level(save, "range", 1), (json{{"id", 1}, {"highestScore", 1}, {"highestStartNumber", 1}}));
  EXPECT_EQ(Level(save, "range", 2), (json{{"id", 2}, {"highestScore", 0}, {"highestStartNumber", 0}}));
  EXPECT_EQ(Level(save, "yard", 1), (json{{"id", 1}, {"highestScore", 0}, {"highestStartNumber", 0}}));
  EXPECT_EQ(Level(save, "range", 3), nullptr);

  // A new run on the same data: level 2 now has an open button, the second one.
  trace = Play(ToLevel(1) + "wait-state LEVEL_FINISH 15\n", "finish", "again", data);
  results = Events(trace, "result");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]["target"], 5);
}

TEST_F(LevelEndScenario, ANarrowLossOffersAnAdAndPlaysOnAfterIt) {
  const auto data = dataDir() / "data";
  // Level 3 (target 4, the second open button): 3 points are 75 %, close enough for an offer;
  // no stars are saved, so the offer is the ad.
  auto trace = Play(ToLevel(1) + Shots(3) +
                        "wait-state LEVEL_FINISH 15\nwait 1\ntap-object YesButton\n"
                        "wait-state READY_TO_PLAY 5\nwait-state GAME_PLAY 5\nwait-state LEVEL_FINISH 15\n",
                    "finish", "loss", data);
  const auto scores = Events(trace, "score");
  ASSERT_FALSE(scores.empty());
  ASSERT_EQ(scores.back()["player"], 3) << "the setup needs exactly three hits";
  const auto offers = Events(trace, "offer");
  ASSERT_EQ(offers.size(), 1u) << "one offer per play of a level";
  EXPECT_EQ(offers[0]["kind"], "ads");
  const auto ads = Events(trace, "ad");
  ASSERT_EQ(ads.size(), 1u);
  EXPECT_EQ(ads[0]["placement"], "rewardedVideo");
  EXPECT_EQ(ads[0]["result"], "finished");
  // After the ad: the countdown again, play, and the final end with the result.
  const auto after = StatesFrom(trace, "LEVEL_FINISH");
  EXPECT_EQ(after, (std::vector<std::string>{"LEVEL_FINISH", "READY_TO_PLAY", "GAME_PLAY", "LEVEL_FINISH"}));
  const auto results = Events(trace, "result");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]["score"], 3);
  EXPECT_EQ(results[0]["target"], 4);
  EXPECT_EQ(results[0]["stars"], 0);
  // The continue starts with a 3 s countdown.
  double finishT = -1, readyT = -1, playT = -1;
  for (const json& e : trace) {
    if (e["ev"] != "state") continue;
    if (e["state"] == "LEVEL_FINISH" && finishT < 0) finishT = e["t"];
    if (e["state"] == "READY_TO_PLAY" && finishT >= 0 && readyT < 0) readyT = e["t"];
    if (e["state"] == "GAME_PLAY" && readyT >= 0 && playT < 0) playT = e["t"];
  }
  EXPECT_NEAR(playT - readyT, 3.0, 0.02);
  EXPECT_TRUE(Events(trace, "save").empty()) << "a lost level saves nothing";
}

TEST_F(LevelEndScenario, ABotLevelEndsWithTheBotsScoreInTheResult) {
  const auto data = dataDir() / "data";
  // Level 4 (the third open button): the player does nothing, the bot shoots.
  auto trace = Play(ToLevel(2) + "wait-state LEVEL_FINISH 15\n", "finish", "bot", data);
  int botKills = 0;
  for (const json& k : Events(trace, "kill")) botKills += k["by"] == "bot";
  const auto scores = Events(trace, "score");
  ASSERT_FALSE(scores.empty());
  const int botScore = scores.back()["bot"];
  EXPECT_GT(botScore, 0) << "the bot scored";
  EXPECT_EQ(botScore, botKills);
  const auto results = Events(trace, "result");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]["score"], 0);
  EXPECT_EQ(results[0]["target"], botScore) << "the bot's score, not the level's target of 20";
  EXPECT_EQ(results[0]["stars"], 0);
  EXPECT_TRUE(Events(trace, "offer").empty()) << "no offer against the bot";
  EXPECT_TRUE(Events(trace, "save").empty());
}

}  // namespace
}  // namespace tb
