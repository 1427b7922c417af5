/*
 * Drives the game state machine one frame at a time and checks which state it settles in, how
 * often a scene is built, and what a pause does to sound and frame animations. Four scenes are
 * replaced by small builders that count their runs and leave one marked object behind. A test
 * writes a state, steps some frames, then reads the state and the counters; a scene is built at
 * least a frame after its request, so the number of steps is part of each check. The last test
 * also puts a gate before the content packages and opens it one package at a time.
 */
#include "flow/game_state_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/wiring.h"
#include "config/game_configurations.h"
#include "engine/audio/sound_manager.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "flow/game_loader.h"
#include "support/audio_support.h"
#include "support/config_support.h"
#include "support/fresh_run.h"

namespace tb {
namespace {

class GameStateManagerTest : public test::FreshRun {
 protected:
  void SetUp() override {
    FreshRun::SetUp();
    WireServices(Options{});
    // The builder keeps `name` by value, a pointer to a string literal, so it stays good after the
    // loop ends. It also keeps `this`, so it may run only while the fixture lives.
    for (const char* name : {"GameIntro", "SelectScene_multiple", "Experiment", "Peskaloo"})
      World::RegisterScene(name, [this, name] {
        ++loads[name];
        SceneObject::Create(std::string("scene:") + name);
      });
    gsm = GameStateManager::Instance();
    Step();  // first-active: save file and language tables
  }

  // `sound` and `music` are null until this has run; a test that reads them calls it first.
  void StartAudio() {
    auto a = test::StartLoopingAudio();
    sound = a.sound;
    music = a.music;
  }

  GameStateManager* gsm = nullptr;
  AudioSource* sound = nullptr;
  AudioSource* music = nullptr;
  // Reading a scene that was never built inserts a zero, so a check against 0 needs no entry
  // beforehand.
  std::map<std::string, int> loads;
};

TEST_F(GameStateManagerTest, PausingTwiceRemembersOnlyTheFirstState) {
  StartAudio();
  gsm->set_m_gameState(GAME_PLAY);
  gsm->PauseGame();
  EXPECT_EQ(gsm->m_gameState(), GAME_PAUSED);
  EXPECT_TRUE(sound->isPaused());
  EXPECT_TRUE(music->isPaused());
  // Had this call stored GAME_PAUSED as the last state, the resume below would lead back into the
  // pause.
  gsm->PauseGame();
  EXPECT_EQ(gsm->m_lastState(), GAME_PLAY) << "a second pause must not overwrite the remembered state";
  gsm->ResumeGame();
  EXPECT_EQ(gsm->m_gameState(), GAME_PLAY);
  EXPECT_TRUE(sound->isPlaying());
  EXPECT_TRUE(music->isPlaying());
}

TEST_F(GameStateManagerTest, ResumeWhenNotPausedChangesNothing) {
  StartAudio();
  gsm->set_m_gameState(GAME_PLAY);
  // Paused by hand while the state is GAME_PLAY, so a resume that touched audio without a pause
  // would show.
  sound->Pause();
  gsm->ResumeGame();
  EXPECT_EQ(gsm->m_gameState(), GAME_PLAY);
  EXPECT_TRUE(sound->isPaused()) << "audio is not resumed outside a pause";
}

TEST_F(GameStateManagerTest, FocusLostDuringTheCountdownReturnsToIt) {
  gsm->set_m_gameState(READY_TO_PLAY);
  gsm->PauseGame();
  Step(10);
  EXPECT_EQ(gsm->m_gameState(), GAME_PAUSED);
  gsm->ResumeGame();
  EXPECT_EQ(gsm->m_gameState(), READY_TO_PLAY);
}

TEST_F(GameStateManagerTest, LeavingAPauseByWritingTheSelectionState) {
  gsm->set_m_gameState(GAME_PLAY);
  gsm->PauseGame();
  gsm->set_m_gameState(SELECT_GAME_SCENE_AND_LEVEL);
  Step();
  EXPECT_EQ(gsm->m_gameState(), WAITNG_FOR_SELECTING_SCENE_AND_LEVEL);
  EXPECT_EQ(gsm->m_lastState(), GAME_PLAY) << "kept until the next pause";
  Step();
  EXPECT_EQ(loads["SelectScene_multiple"], 1);
}

// Behind a pause the picture stands still: frame animations hold their frame while paused, and run
// again after a resume or when the pause is left for the selection screen.
TEST_F(GameStateManagerTest, APauseHoldsFrameAnimationsUntilItEnds) {
  // Four frames at 10 a second last 0.1 s each, so 7 steps of 1/60 s (0.117 s) reach index 1.
  auto anim = std::make_shared<SpriteAnimation>();
  for (int i = 0; i < 4; ++i) anim->frames.push_back(std::make_shared<Sprite>());
  anim->fps = 10;
  SceneObject* o = SceneObject::Create("flapping");
  auto* display = o->AddComponent<SpriteRenderer>();
  o->AddComponent<SpriteAnimator>()->Play(anim);
  gsm->set_m_gameState(GAME_PLAY);
  Step(7);  // 0.117 s: the second frame
  const Sprite* shown = display->sprite.get();
  EXPECT_EQ(shown, anim->frames[1].get());
  gsm->PauseGame();
  // An animation left running would be at 1.117 s here, past index 1 and on the last frame, so the
  // hold can't pass by chance.
  Step(60);
  EXPECT_EQ(display->sprite.get(), shown) << "held through a second of pause";
  gsm->ResumeGame();
  Step(6);
  EXPECT_NE(display->sprite.get(), shown) << "runs again after the resume";
  gsm->PauseGame();
  gsm->set_m_gameState(SELECT_GAME_SCENE_AND_LEVEL);  // the pause menu's way home
  // Read without a step in between: writing the state must itself end the hold.
  EXPECT_FALSE(animationsHeld());
}

TEST_F(GameStateManagerTest, EachLoadingStateLoadsItsSceneExactlyOnce) {
  struct Case {
    GAME_STATE state;
    GAME_STATE waiting;
    const char* scene;
  };
  const Case cases[] = {
      {GAME_INTRO, WATING_FOR_GAME_INTRO, "GameIntro"},
      {SELECT_GAME_SCENE_AND_LEVEL, WAITNG_FOR_SELECTING_SCENE_AND_LEVEL, "SelectScene_multiple"},
      {START_GAME_PLAY, WAITING_FOR_LOAD_GAME, "Experiment"},
      {RESET_GAME_PLAY, WAITING_FOR_LOAD_GAME, "Experiment"},
  };
  for (const Case& c : cases) {
    // The last two cases share a scene, so without this the second would count 2.
    loads.clear();
    gsm->set_m_gameState(c.state);
    Step();
    EXPECT_EQ(gsm->m_gameState(), c.waiting) << GameStateName(c.state);
    EXPECT_EQ(loads[c.scene], 0) << "the scene arrives on a later frame";
    // More frames than one load needs, so that a second load would be counted too.
    Step(5);
    EXPECT_EQ(loads[c.scene], 1) << GameStateName(c.state);
    EXPECT_EQ(World::currentSceneName(), c.scene);
    EXPECT_NE(World::Find(std::string("scene:") + c.scene), nullptr);
  }
}

TEST_F(GameStateManagerTest, PlaySceneIsAlwaysThatOfCatalogueEntryZero) {
  GameLoader::SetSelectedGameIndex(1);  // "Peskaloo"
  gsm->set_m_gameState(RESET_GAME_PLAY);
  Step(3);
  EXPECT_EQ(loads["Experiment"], 1);
  EXPECT_EQ(loads["Peskaloo"], 0);
}

TEST_F(GameStateManagerTest, StatesThatNoOperationEntersActAsDocumented) {
  gsm->set_m_gameState(GAME_INTRO_DONE);
  Step();
  EXPECT_EQ(gsm->m_gameState(), SELECT_GAME_SCENE_AND_LEVEL);
  for (GAME_STATE s : {WAITING_FOR_LOGO, VIEW_ADS, OPEN_INGAME_MENU, EXIT, GAME_RESUMED}) {
    gsm->set_m_gameState(s);
    Step(3);
    EXPECT_EQ(gsm->m_gameState(), s) << GameStateName(s);
  }
  // These two checks rely on GAME_RESUMED being last in the list above.
  EXPECT_TRUE(gsm->IsCurrentState(GAME_RESUMED));
  EXPECT_FALSE(gsm->IsGamePlaying());
}

TEST_F(GameStateManagerTest, TheHostIsHiddenSurvivesLoadsAndIsCreatedOnce) {
  SceneObject* host = gsm->object();
  EXPECT_TRUE(host->hidden());
  gsm->set_m_gameState(SELECT_GAME_SCENE_AND_LEVEL);
  Step(3);
  EXPECT_EQ(GameStateManager::Instance(), gsm);
  EXPECT_EQ(gsm->m_currentSelectedGame->m_mainSceneName, "Experiment");
}

TEST_F(GameStateManagerTest, LoadSceneAfterTimeWaitsWholeSeconds) {
  // An empty component, there only to run the routine that the state manager supplies.
  struct Starter : Component {};
  auto* starter = SceneObject::Create("starter")->AddComponent<Starter>();
  starter->StartRoutine(gsm->LoadSceneAfterTime("GameIntro", 1));
  // 59 frames fall just short of one second; the three after them pass it and leave room for the
  // scene to arrive.
  Step(59);
  EXPECT_EQ(loads["GameIntro"], 0);
  Step(3);
  EXPECT_EQ(loads["GameIntro"], 1);
}

// On the web the content arrives in packages after the first frame; a loading state waits for the
// packages of the screen it builds, asks for the first one missing, and moves on once it is in.
TEST_F(GameStateManagerTest, LoadingStatesWaitForTheirContentPackages) {
  test::InstallShippedConfig();
  const auto& scenes = GameConfigurations::Instance().game_config->Game_Scenes;
  ASSERT_GE(scenes.size(), 2u);
  std::set<std::string> in;
  std::vector<std::string> asked;
  // The gate refers to the locals `in` and `asked`, so it has to be taken out before they go.
  Resources::SetPackageGate([&](const std::string& package) {
    asked.push_back(package);
    return in.count(package) > 0;
  });
  struct Case {
    GAME_STATE state;
    int selectedScene;
    std::vector<std::string> packages;  // in the order they are asked for
    const char* scene;
  };
  const Case cases[] = {
      {GAME_INTRO, 0, {"common", "intro"}, "GameIntro"},
      {SELECT_GAME_SCENE_AND_LEVEL, 0, {"common", "scene:" + scenes[0].Id}, "SelectScene_multiple"},
      {START_GAME_PLAY, 1, {"common", "scene:" + scenes[1].Id}, "Experiment"},
      {RESET_GAME_PLAY, 1, {"common", "scene:" + scenes[1].Id}, "Experiment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(GameStateName(c.state));
    // Every case starts with no package in, so "common" has to be waited for again.
    in.clear();
    loads.clear();
    GameLoader::Instance()->m_selectedSceneIdx = c.selectedScene;
    gsm->set_m_gameState(c.state);
    for (const std::string& package : c.packages) {
      // Emptied so that the last entry comes from these three frames. With "common" missing it
      // must be "common", so a state that asked ahead for the scene's package would fail; once
      // "common" is in, the last entry must be the second package.
      asked.clear();
      Step(3);
      EXPECT_EQ(gsm->m_gameState(), c.state) << "waits while " << package << " is on its way";
      EXPECT_EQ(loads[c.scene], 0);
      ASSERT_FALSE(asked.empty());
      EXPECT_EQ(asked.back(), package) << "the first missing package is the one asked for";
      in.insert(package);
    }
    Step(6);
    EXPECT_NE(gsm->m_gameState(), c.state);
    EXPECT_EQ(loads[c.scene], 1);
  }
  Resources::SetPackageGate(nullptr);
}

}  // namespace
}  // namespace tb
