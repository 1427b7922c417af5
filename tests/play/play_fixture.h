// Fixture for the level-controller tests: a fresh run with a small configuration of five scenes
// (each shaped for one spawning rule), the real play scene, a frame of 1/64 s (exact in binary, so
// the 3.5 s countdown and the time limits end on whole frames), and helpers that make enemies leave
// or die the way the enemy component does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "engine/core/random.h"
#include "engine/platform/ads.h"
#include "engine/platform/input.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"
#include "flow/game_loader.h"
#include "flow/game_state_manager.h"
#include "persistence/save_manager.h"
#include "play/game_manager.h"
#include "scenes/play_scene.h"
#include "scoring/score_board.h"
#include "support/config_builder.h"
#include "support/config_support.h"
#include "support/fresh_run.h"
#include "targets/game_enemy.h"

namespace tb::test {

// Scene 0 "five": 5 enemies, 3 at once, 5 slots. Levels: 1 one gun (5 s), 2 player and bot,
// 3 player and second player, 4 three guns, 5 one gun (60 s), 6 an unknown gun only.
// Scene 1 "three": 3 enemies, 3 at once. Scene 2 "roomy": 3 enemies, up to 5 at once.
// Scene 3 "origin": a slot at the world origin, a duplicated slot, and an enemy of a category no
// slot allows. Scene 4 "repeats": the Id "a" twice.
inline std::string PlayConfig() {
  return test::ConfigBuilder()
      .set_gunTint("sling", 0.5, 0, 0)
      .set_gunTint("cannon", 0, 0, 0.5)
      .set_gunAccessory("cannon", "cannon,joystick_base,joystick_knob")
      .set_enemyMoveTypes(
          nlohmann::json::parse(R"json([ { "Id": "line", "Speed": 2, "Frequency": 0, "Magnitude": 0 } ])json"))
      .set_scenes(nlohmann::json::parse(R"json([
    { "Id": "five", "Name": "Five", "NumberEnemiesDisplay": 3,
      "Enemies": [
        { "Id": "e0", "EnemyName": "bat_0", "Scale": { "X": 1, "Y": 1 }, "MoveType": "still", "CategoryId": 1, "DisplayOrder": 1, "DisplayTime": 1000, "DisplaySoundPath": "", "DieSoundPath": "" },
        { "Id": "e1", "EnemyName": "bat_0", "Scale": { "X": 1, "Y": 1 }, "MoveType": "still", "CategoryId": 1, "DisplayOrder": 2, "DisplayTime": 1000, "DisplaySoundPath": "", "DieSoundPath": "" },
        { "Id": "e2", "EnemyName": "bat_0", "Scale": { "X": 1, "Y": 1 }, "MoveType": "still", "CategoryId": 1, "DisplayOrder": 3, "DisplayTime": 1000, "DisplaySoundPath": "", "DieSoundPath": "" },
        { "Id": "e3", "EnemyName": "bat_0", "Scale": { "X": 1, "Y": 1 }, "MoveType": "still", "CategoryId": 1, "DisplayOrder": 4, "DisplayTime": 1000, "DisplaySoundPath": "", "DieSoundPath": "" },
        { "Id": "e4", "EnemyName": "bat_0", "Scale": { "X": 1, "Y": 1 }, "MoveType": "still", "CategoryId": 1, "DisplayOrder": 5, "DisplayTime": 1000, "DisplaySoundPath": "", "DieSoundPath": "" }
      ],
      "Obstacles": [ { "Id": "rock", "SpritePath": "Sprites/Quillmark/Obstacles/mushroom",
                       "Position": { "X": 3, "Y": -2, "Z": 0 }, "Scale": { "X": 0.5, "Y": 0.5 } } ],
      "Background": { "Id": "bg", "SpritePath": "Sprites/Quillmark/Background/background_level_01", "VideoPath": "",
                      "Scale": { "X": 1, "Y": 1 }, "MusicPath": "AudioClips/Quillmark/BackgroundMusics/meadow_theme" },
      "EnemySpawnPositions": [
        { "Position": { "X": -6, "Y": 3, "Z": 0 }, "EnemyCategoriesAvailable": [ 1 ] },
        { "Position": { "X": -3, "Y": 3, "Z": 0 }, "EnemyCategoriesAvailable": [ 1 ] },
        { "Position": { "X": 0, "Y": 3, "Z": 0 }, "EnemyCategoriesAvailable": [ 1 ] },
        { "Position": { "X": 3, "Y": 3, "Z": 0 }, "EnemyCategoriesAvailable": [ 1 ] },
        { "Position": { "X": 6, "Y": 3, "Z": 0 }, "EnemyCategoriesAvailable": [ 1 ] }
      ],
      "GameLevels": [
        { "Id": 1, "IsLocked": false, "LevelLimittedTime": 5, "LeveTargetScore": 10, "Enemy_Speed_Rate": 1.5,
          "GunInLevels": [ { "GunId": "sling", "BulletId": "", "Bullet_Speed": 10, "Gun_Tag": "Player_gun" } ] },
        { "Id": 2, "IsLocked": false, "LevelLimittedTime": 60, "LeveTargetScore": 10, "Enemy_Speed_Rate": 1,
          "GunInLevels": [ { "GunId": "sling", "BulletId": "", "Bullet_Speed": 10, "Gun_Tag": "Player_gun" },
                           { "GunId": "cannon", "BulletId": "", "Bullet_Speed": 10, "Gun_Tag": "Bot_gun" } ] },
        { "Id": 3, "IsLocked": false, "LevelLimittedTime": 60, "LeveTargetScore": 10, "Enemy_Speed_Rate": 1,
          "GunInLevels": [ { "GunId": "sling", "BulletId": "", "Bullet_Speed": 10, "Gun_Tag": "Player2_gun" },
                           { "GunId": "cannon", "BulletId": "", "Bullet_Speed": 10, "Gun_Tag": "Player_gun" } ] },
        { "Id": 4, "IsLocked": false, "LevelLimittedTime": 60, "LeveTargetScore": 10, "Enemy_Speed_Rate": 1,
          "GunInLevels": [ { "GunId": "sling", "BulletId": "", "Bullet_Speed": 10, "Gun_Tag": "Player_gun" },
                           { "GunId": "sling", "BulletId": "", "Bullet_Speed": 10, "Gun_Tag": "Player2_gun" },
                           { "GunId": "cannon", "BulletId": "", "Bullet_Speed": 10, "Gun_Tag": "Bot_gun" } ] },
        { "Id": 5, "IsLocked": false, "LevelLimittedTime": 60, "LeveTargetScore": 10, "Enemy_Speed_Rate": 1,
          "GunInLevels": [ { "GunId": "sling", "BulletId": "", "Bullet_Speed": 10, "Gun_Tag": "Player_gun" } ] },
        { "Id": 6, "IsLocked": false, "LevelLimittedTime": 60, "LeveTargetScore": 10, "Enemy_Speed_Rate": 1,
          "GunInLevels": [ { "GunId": "no-such-gun", "BulletId": "", "Bullet_Speed": 10, "Gun_Tag": "Player_gun" } ] }
      ] },
    { "Id": "three", "Name": "Three", "NumberEnemiesDisplay": 3,
      "Enemies": [
        { "Id": "t0", "EnemyName": "bat_0", "Scale": { "X": 1, "Y": 1 }, "MoveType": "still", "CategoryId": 1, "DisplayOrder": 1, "DisplayTime": 1000, "DisplaySoundPath": "", "DieSoundPath": "" },
        { "Id": "t1", "EnemyName": "bat_0", "Scale": { "X": 1, "Y": 1 }, "MoveType": "still", "CategoryId": 1, "DisplayOrder": 2, "DisplayTime": 1000, "DisplaySoundPath": "", "DieSoundPath": "" },
        { "Id": "t2", "EnemyName": "bat_0", "Scale": { "X": 1, "Y": 1 }, "MoveType": "still", "CategoryId": 1, "DisplayOrder": 3, "DisplayTime": 1000, "DisplaySoundPath": "", "DieSoundPath": "" }
      ],
      "Obstacles": [],
      "Background": { "Id": "bg", "SpritePath": "", "VideoPath": "", "Scale": { "X": 1, "Y": 1 }, "MusicPath": "" },
      "EnemySpawnPositions": [
        { "Position": { "X": -4, "Y": 2, "Z": 0 }, "EnemyCategoriesAvailable": [ 1 ] },
        { "Position": { "X": 0, "Y": 2, "Z": 0 }, "EnemyCategoriesAvailable": [ 1 ] },
        { "Position": { "X": 4, "Y": 2, "Z": 0 }, "EnemyCategoriesAvailable": [ 1 ] },
        { "Position": { "X": 4, "Y": -2, "Z": 0 }, "EnemyCategoriesAvailable": [ 1 ] }
      ],
      "GameLevels": [ { "Id": 1, "IsLocked": false, "LevelLimittedTime": 60, "LeveTargetScore": 10, "Enemy_Speed_Rate": 1, "GunInLevels": [] } ] },
    { "Id": "roomy", "Name": "Roomy", "NumberEnemiesDisplay": 5,
      "Enemies": [
        { "Id": "r0", "EnemyName": "bat_0", "Scale": { "X": 1, "Y": 1 }, "MoveType": "still", "CategoryId": 1, "DisplayOrder": 1, "DisplayTime": 1000, "DisplaySoundPath": "", "DieSoundPath": "" },
        { "Id": "r1", "EnemyName": "bat_0", "Scale": { "X": 1, "Y": 1 }, "MoveType": "still", "CategoryId": 1, "DisplayOrder": 2, "DisplayTime": 1000, "DisplaySoundPath": "", "DieSoundPath": "" },
        { "Id": "r2", "EnemyName": "bat_0", "Scale": { "X": 1, "Y": 1 }, "MoveType": "still", "CategoryId": 1, "DisplayOrder": 3, "DisplayTime": 1000, "DisplaySoundPath": "", "DieSoundPath": "" }
      ],
      "Obstacles": [],
      "Background": { "Id": "bg", "SpritePath": "", "VideoPath": "", "Scale": { "X": 1, "Y": 1 }, "MusicPath": "" },
      "EnemySpawnPositions": [
        { "Position": { "X": -4, "Y": 2, "Z": 0 }, "EnemyCategoriesAvailable": [ 1 ] },
        { "Position": { "X": 0, "Y": 2, "Z": 0 }, "EnemyCategoriesAvailable": [ 1 ] },
        { "Position": { "X": 4, "Y": 2, "Z": 0 }, "EnemyCategoriesAvailable": [ 1 ] },
        { "Position": { "X": -4, "Y": -2, "Z": 0 }, "EnemyCategoriesAvailable": [ 1 ] },
        { "Position": { "X": 4, "Y": -2, "Z": 0 }, "EnemyCategoriesAvailable": [ 1 ] }
      ],
      "GameLevels": [ { "Id": 1, "IsLocked": false, "LevelLimittedTime": 60, "LeveTargetScore": 10, "Enemy_Speed_Rate": 1, "GunInLevels": [] } ] },
    { "Id": "origin", "Name": "Origin", "NumberEnemiesDisplay": 2,
      "Enemies": [
        { "Id": "cat1", "EnemyName": "bat_0", "Scale": { "X": 1, "Y": 1 }, "MoveType": "still", "CategoryId": 1, "DisplayOrder": 1, "DisplayTime": 1000, "DisplaySoundPath": "", "DieSoundPath": "" },
        { "Id": "cat2", "EnemyName": "bat_0", "Scale": { "X": 1, "Y": 1 }, "MoveType": "still", "CategoryId": 2, "DisplayOrder": 2, "DisplayTime": 1000, "DisplaySoundPath": "", "DieSoundPath": "" }
      ],
      "Obstacles": [],
      "Background": { "Id": "bg", "SpritePath": "", "VideoPath": "", "Scale": { "X": 1, "Y": 1 }, "MusicPath": "" },
      "EnemySpawnPositions": [
        { "Position": { "X": 0, "Y": 0, "Z": 0 }, "EnemyCategoriesAvailable": [ 1 ] },
        { "Position": { "X": 2, "Y": 1, "Z": 0 }, "EnemyCategoriesAvailable": [ 3 ] },
        { "Position": { "X": 2, "Y": 1, "Z": 0 }, "EnemyCategoriesAvailable": [ 3 ] }
      ],
      "GameLevels": [ { "Id": 1, "IsLocked": false, "LevelLimittedTime": 60, "LeveTargetScore": 10, "Enemy_Speed_Rate": 1, "GunInLevels": [] } ] },
    { "Id": "repeats", "Name": "Repeats", "NumberEnemiesDisplay": 3,
      "Enemies": [
        { "Id": "a", "EnemyName": "bat_0", "Scale": { "X": 1, "Y": 1 }, "MoveType": "still", "CategoryId": 1, "DisplayOrder": 1, "DisplayTime": 1000, "DisplaySoundPath": "", "DieSoundPath": "" },
        { "Id": "a", "EnemyName": "bat_0", "Scale": { "X": 1, "Y": 1 }, "MoveType": "still", "CategoryId": 1, "DisplayOrder": 2, "DisplayTime": 1000, "DisplaySoundPath": "", "DieSoundPath": "" },
        { "Id": "b", "EnemyName": "bat_0", "Scale": { "X": 1, "Y": 1 }, "MoveType": "still", "CategoryId": 1, "DisplayOrder": 3, "DisplayTime": 1000, "DisplaySoundPath": "", "DieSoundPath": "" }
      ],
      "Obstacles": [],
      "Background": { "Id": "bg", "SpritePath": "", "VideoPath": "", "Scale": { "X": 1, "Y": 1 }, "MusicPath": "" },
      "EnemySpawnPositions": [
        { "Position": { "X": -4, "Y": 2, "Z": 0 }, "EnemyCategoriesAvailable": [ 1 ] },
        { "Position": { "X": 0, "Y": 2, "Z": 0 }, "EnemyCategoriesAvailable": [ 1 ] },
        { "Position": { "X": 4, "Y": 2, "Z": 0 }, "EnemyCategoriesAvailable": [ 1 ] }
      ],
      "GameLevels": [ { "Id": 1, "IsLocked": false, "LevelLimittedTime": 60, "LeveTargetScore": 10, "Enemy_Speed_Rate": 1, "GunInLevels": [] } ] }
  ])json"))
      .Text();
}

enum FixtureScene { kFive = 0, kThree = 1, kRoomy = 2, kOrigin = 3, kRepeats = 4 };

class PlayTest : public FreshRun {
 protected:
  static constexpr double kFrame = 1.0 / 64.0;
  static constexpr int kCountdownFrames = 224;  // 3.5 s

  void SetUp() override {
    FreshRun::SetUp();
    InstallConfig(PlayConfig());
    Random::Seed(7);
  }

  // Starts the program again as SetUp left it (the fixture's configuration and seed, no captured
  // log lines); files written so far stay, as on a relaunch.
  void Relaunch() {
    Restart();
    Log::ClearCaptured();
    InstallConfig(PlayConfig());
    Random::Seed(7);
  }

  // Builds the play scene for `scene` / level index `level` and runs its first frame.
  GameManager* StartLevel(int scene, int level) {
    GameLoader::Instance()->m_selectedSceneIdx = scene;
    GameLoader::Instance()->m_selectedLevel = level;
    GameStateManager::Instance()->set_m_gameState(WAITING_FOR_LOAD_GAME);
    // Loaded as the flow loads it, so components wake once the builder has set their fields.
    World::RegisterScene("Experiment", BuildPlayScene);
    World::LoadSceneAsync("Experiment");
    Frames(1);
    return GameManager::Instance();
  }

  // Runs the countdown to its end: the frame after this one is the second play frame.
  GameManager* StartPlaying(int scene, int level) {
    GameManager* gm = StartLevel(scene, level);
    Frames(kCountdownFrames - 1);
    return gm;
  }

  void Frames(int n) { Step(n, kFrame); }

  // Frames until the flow leaves `state` (at most `limit`); the number run.
  int FramesWhile(GAME_STATE state, int limit) {
    int n = 0;
    while (State() == state && n < limit) {
      Frames(1);
      ++n;
    }
    return n;
  }

  static bool Shown(const Component* c) { return c && c->object()->activeInHierarchy(); }
  static LocalAdsProvider& Provider() { return static_cast<LocalAdsProvider&>(Ads::Service()); }

  // The fixture configuration's game in the save: a star balance to spend, and what the level end
  // left of it (-1 when nothing is saved).
  static constexpr const char* kFixtureGameId = "tarrowby-test";
  static void SaveStarTotal(int stars) {
    auto game = SaveManager::Instance().GetGame(kFixtureGameId);
    if (!game) {
      game = std::make_shared<SavedGame>();
      game->id = kFixtureGameId;
    }
    game->starEarned = stars;
    SaveManager::Instance().AddGame(game);
    // The levels those stars were earned in, elsewhere: a saved balance is at most 3 stars per level.
    for (int level = 1; 3 * (level - 1) < stars; ++level)
      SaveManager::Instance().AddLevel(kFixtureGameId, "earlier",
                                       std::make_shared<SavedLevel>(SavedLevel{level, 1, 3}));
  }
  static int SavedStarTotal() {
    auto game = SaveManager::Instance().GetGame(kFixtureGameId);
    return game ? game->starEarned : -1;
  }

  static GAME_STATE State() { return GameStateManager::Instance()->m_gameState(); }

  // Lets the timer run out in the next frame, with the scores set just before.
  void EndWith(GameManager* gm, int player, int bot = 0) {
    ASSERT_EQ(State(), GAME_PLAY);
    gm->m_scorePanel->m_currentScore = player;
    gm->m_scorePanel->m_currentBotScore = bot;
    gm->m_playingTime = gm->PlayLimit();
    Frames(1);
  }

  // The ads service as the logo starts it, with the local provider in `mode`.
  // A later call swaps the provider; the controller was started once and stays so.
  static void UseAds(LocalAdsMode mode) {
    auto provider = std::make_unique<LocalAdsProvider>(mode);
    provider->Initialize("", true);
    Ads::SetService(std::move(provider));
    AdsManager::Instance()->InitAdSDK(true);
  }

  // Live enemies in creation order.
  static std::vector<GameEnemy*> Enemies() {
    std::vector<GameEnemy*> out;
    for (SceneObject* o : World::objects())
      if (!o->destroyed() && o->CompareTag("EnemyObject"))
        if (auto* e = o->GetComponent<GameEnemy>()) out.push_back(e);
    return out;
  }
  static std::vector<std::string> EnemyIds() {
    std::vector<std::string> ids;
    for (GameEnemy* e : Enemies()) ids.push_back(e->enemyId);
    return ids;
  }
  static GameEnemy* EnemyWithId(const std::string& id) {
    for (GameEnemy* e : Enemies())
      if (e->enemyId == id) return e;
    return nullptr;
  }

  // The enemy's own way of leaving when its display time is over: give back what it claimed.
  static void Leave(GameEnemy* e) {
    ASSERT_NE(e, nullptr);
    GameManager::ReleasePositionSlot(e->m_claimedSlot);
    SceneObject::Destroy(e->object());
  }
  // The same for a kill, which also records the Id.
  static void Kill(GameEnemy* e) {
    ASSERT_NE(e, nullptr);
    GameManager::listOfEnemiesKilled.push_back(e->enemyId);
    Leave(e);
  }

  // A finger on the centre of a UI object for one frame, lifted in the next.
  void Tap(const SceneObject* o) {
    ASSERT_NE(o, nullptr);
    const Vec2 at = Ui::RectOf(o).center();
    Input::FeedTouchDown(3, at);
    Frames(1);
    Input::FeedTouchUp(3, at);
    Frames(1);
  }

  static int Occupied() {
    int n = 0;
    for (bool b : GameManager::isPositionDisplayArr) n += b ? 1 : 0;
    return n;
  }
};

}  // namespace tb::test
