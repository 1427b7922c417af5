// Fixture for the target tests: a fresh run with a small configuration (four coin effects, three
// gifts, two fun effects), the flow in GAME_PLAY, a fixed frame of 1/64 s (exact in binary, so
// journey ends fall on whole frames), every position slot taken, a versus score board, the three
// guns' tags with their hit effects, and a recorder of sounds played once.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"
#include "flow/game_state_manager.h"
#include "guns/gun_manager.h"
#include "play/game_manager.h"
#include "scenes/enemy_template.h"
#include "scenes/gif_template.h"
#include "scoring/score_board.h"
#include "support/config_support.h"
#include "support/fresh_run.h"
#include "targets/game_enemy.h"
#include "targets/gif_object.h"

namespace tb::test {

inline const char* kTargetsConfig = R"json({
  "GameId": "tarrowby",
  "GameIntro": [],
  "Guns": [],
  "Effects": {
    "CoinsEffects": [ { "EffectName": "Coins/coin_gold_0", "Scale": 0.5 },
                      { "EffectName": "Coins/coin_silver_0", "Scale": 0.6 },
                      { "EffectName": "Coins/coin_minus_0", "Scale": 0.7 },
                      { "EffectName": "Coins/coin_minus_silver_0", "Scale": 0.8 } ],
    "FunEffects": [ { "EffectName": "Funs/confetti_0", "Scale": 1.5 },
                    { "EffectName": "Funs/rainbow_0", "Scale": 2.5 } ],
    "GifEffects": [ { "EffectName": "Gifs/gift_box_0", "Scale": 1.1 },
                    { "EffectName": "Gifs/happy_bd_cake_0", "Scale": 1.2 },
                    { "EffectName": "Gifs/mystery_egg_0", "Scale": 1.3 } ]
  },
  "Game_Scenes": [ {
    "Id": "meadow", "Name": "Meadow", "NumberEnemiesDisplay": 1,
    "Enemies": [ { "Id": "e1", "EnemyName": "bat_0", "Scale": { "X": 1, "Y": 1 }, "MoveType": "line",
                   "CategoryId": 1, "DisplayOrder": 1, "DisplayTime": 5,
                   "DisplaySoundPath": "", "DieSoundPath": "" } ],
    "Obstacles": [],
    "Background": { "Id": "bg", "SpritePath": "", "VideoPath": "", "Scale": { "X": 1, "Y": 1 }, "MusicPath": "" },
    "EnemySpawnPositions": [ { "Position": { "X": 0, "Y": 0, "Z": 0 }, "EnemyCategoriesAvailable": [ 1 ] } ],
    "GameLevels": [ { "Id": 1, "IsLocked": false, "LevelLimittedTime": 60, "LeveTargetScore": 10,
                      "GunInLevels": [], "Enemy_Speed_Rate": 1 } ]
  } ],
  "EnemyMoveTypes": []
})json";

// Remembers one-shot sounds by clip path.
class RecordingAudio : public IAudioDevice {
 public:
  std::vector<std::string>* played = nullptr;
  void Sync(float) override {}
  void OnSourceDestroyed(AudioSource&) override {}
  void PlayOneShot(const AudioClip& clip, float) override {
    if (played) played->push_back(clip.path);
  }
};

class TargetsTest : public FreshRun {
 protected:
  static constexpr double kFrame = 1.0 / 64.0;
  static constexpr int kSlots = 6;

  std::vector<std::string> oneShots;  // clip paths of sounds played once
  ScoreBoard* board = nullptr;        // layout 2: both coin icons
  Vec2 playerIcon, botIcon;           // screen pixels of the icons' centres

  void SetUp() override {
    FreshRun::SetUp();
    InstallConfig(kTargetsConfig);
    SetState(GAME_PLAY);
    GameManager::isPositionDisplayArr.assign(kSlots, true);  // every slot taken
    auto audio = std::make_unique<RecordingAudio>();
    audio->played = &oneShots;
    Audio::SetDevice(std::move(audio));
    BuildBoard();
    for (const char* tag : {"Player_gun", "Player2_gun", "Bot_gun"}) MakeGun(tag);
  }

  // A score board as the play scene has it, reduced to what the targets use.
  void BuildBoard() {
    SceneObject* canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* o = SceneObject::Create("ScoreBoard", canvas);
    o->AddComponent<UIRect>()->size = {1160, 140};
    board = o->AddComponent<ScoreBoard>();
    SceneObject* panel = SceneObject::Create("ScoreBoard_2", o);
    panel->AddComponent<UIRect>()->size = {1160, 140};
    panel->SetActive(false);
    board->m_scoreBoard_2 = panel;
    for (const char* name : {"PlayerScore", "BotScore", "RemainTime"})
      SceneObject::Create(name, panel)->AddComponent<Text>();
    auto icon = [&](const char* name, Vec2 anchor) {
      SceneObject* i = SceneObject::Create(name, panel);
      auto* r = i->AddComponent<UIRect>();
      r->anchor = anchor;
      r->size = {96, 96};
      i->AddComponent<Image>();
      return Ui::RectOf(i).center();
    };
    playerIcon = icon("player_coins", {0, 1});
    botIcon = icon("bot_coins", {1, 1});
    board->Init(2, 60, 10);
  }

  // A gun as far as a kill uses it: its tag, its hit effect (an object named after the gun, tagged
  // "HitEffect") and its hit sound. Not built or stepped.
  static void MakeGun(const std::string& tag) {
    SceneObject* o = SceneObject::Create(tag);
    o->set_tag(tag);
    o->AddComponent<AudioSource>();
    auto* gun = o->AddComponent<GunManager>();
    gun->set_enabled(false);
    gun->effect = Template([tag](SceneObject* parent) {
      SceneObject* fx = SceneObject::Create("hit by " + tag, parent);
      fx->set_tag("HitEffect");
      return fx;
    });
  }

  static std::vector<std::string> Kills() { return GameManager::listOfEnemiesKilled; }
  static std::vector<int> FreedSlots() {
    std::vector<int> out;
    for (int i = 0; i < kSlots; ++i)
      if (!GameManager::isPositionDisplayArr[static_cast<std::size_t>(i)]) out.push_back(i);
    return out;
  }
  // Names and positions of the hit effects present.
  static std::vector<std::pair<std::string, Vec3>> HitEffects() {
    std::vector<std::pair<std::string, Vec3>> out;
    for (SceneObject* o : World::FindObjectsWithTag("HitEffect"))
      if (!o->destroyed()) out.emplace_back(o->name(), o->position());
    return out;
  }
  // (player, bot) points on the board.
  std::pair<int, int> Scores() const { return {board->GetPlayerScore(), board->GetBotScore()}; }

  static void SetState(GAME_STATE s) { GameStateManager::Instance()->set_m_gameState(s); }

  void Frames(int n) { Step(n, kFrame); }

  // An enemy cloned from the real template and initialised as the spawner does; `type` replaces
  // the drawn move type (before the first frame) when given.
  GameEnemy* MakeEnemy(const std::string& shape, Vec3 at, std::optional<GameEnemy::ENEMY_MOVE_TYPE> type = {},
                       float speed = 8.f, float frequency = 0.f, float magnitude = 0.f, int displayTime = 100,
                       const std::string& name = "bat_0") {
    SceneObject* o = MakeEnemyTemplate(MakeGifTemplate()).Instantiate();
    auto* e = o->GetComponent<GameEnemy>();
    e->InitEnemy("e1", at, {1, 1, 1}, displayTime, name, shape, "", "", 1);
    e->ConfigMoveType(1.f, speed, frequency, magnitude);
    if (type) e->moveType = *type;
    return e;
  }

  GifObject* MakeGif(bool forPlayer, GIF_TYPE type, Vec3 from, Vec3 to, Vec3 scale = {1, 1, 1}) {
    SceneObject* o = MakeGifTemplate().Instantiate();
    auto* g = o->GetComponent<GifObject>();
    g->InitGifObject(forPlayer, type, from, to, scale);
    return g;
  }

  // A bullet as the guns fire it: tagged "<gun tag>_bullet", dynamic body, no gravity.
  static SceneObject* MakeBullet(const std::string& tag, Vec3 at, bool trigger = false) {
    SceneObject* b = SceneObject::Create("Bullet");
    b->set_tag(tag);
    b->set_position(at);
    auto* box = b->AddComponent<BoxCollider2D>();
    box->size = {0.3f, 0.3f};
    box->isTrigger = trigger;
    auto* rb = b->AddComponent<Rigidbody2D>();
    rb->gravityScale = 0.f;
    return b;
  }

  static std::vector<GifObject*> Gifs() { return World::FindObjectsOfType<GifObject>(); }
  static std::vector<GifObject*> GifsOf(GIF_TYPE t) {
    std::vector<GifObject*> out;
    for (auto* g : Gifs())
      if (g->mGifType == t && !g->object()->destroyed()) out.push_back(g);
    return out;
  }
  static Vec3 WorldPoint(Vec2 screen) { return Camera::ScreenToWorldPoint(Vec3{screen.x, screen.y, 0}); }
};

}  // namespace tb::test
