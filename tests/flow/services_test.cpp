#include <gtest/gtest.h>

#include "engine/core/reset.h"
#include "engine/platform/prefs.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "flow/game_intro.h"
#include "flow/game_loader.h"
#include "flow/game_logo.h"
#include "flow/game_state_manager.h"
#include "flow/singleton.h"
#include "persistence/game_setting.h"
#include "support/fresh_run.h"

namespace tb {

// A stand-in user of the generic single-instance base.
class AdsLikeService : public Singleton<AdsLikeService> {};

namespace {

using ServicesTest = test::FreshRun;

TEST_F(ServicesTest, TheCatalogueIsBuiltOnceWithEntryZeroSelected) {
  GameLoader* a = GameLoader::Instance();
  EXPECT_EQ(GameLoader::Instance(), a);
  EXPECT_EQ(GameLoader::SelectedGameIndex(), 0);
  EXPECT_EQ(a->GetSelectedGame().m_mainSceneName, "Experiment");
  EXPECT_EQ(a->m_games[2].m_spriteIconPath, "Sprites/Orlencat/Background/dark_sky");
  // A new run starts from a fresh catalogue with the first game, scene and level selected.
  GameLoader::SetSelectedGameIndex(3);
  a->m_selectedSceneIdx = 2;
  a->m_selectedLevel = 4;
  Restart();
  EXPECT_EQ(GameLoader::SelectedGameIndex(), 0);
  EXPECT_EQ(GameLoader::Instance()->m_selectedSceneIdx, 0);
  EXPECT_EQ(GameLoader::Instance()->m_selectedLevel, 0);
}

TEST_F(ServicesTest, SingletonFindsCreatesAndThenRefusesAfterDestruction) {
  AdsLikeService* first = AdsLikeService::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->object()->name(), "AdsLikeService (Singleton)");
  EXPECT_TRUE(first->object()->survivesSceneLoad());
  EXPECT_EQ(AdsLikeService::Instance(), first);
  EXPECT_EQ(World::objectCount(), 1u);

  SceneObject::Destroy(first->object());
  Step();
  Log::ClearCaptured();
  EXPECT_EQ(AdsLikeService::Instance(), nullptr);
  EXPECT_EQ(AdsLikeService::Instance(), nullptr);
  ASSERT_EQ(Log::Captured().size(), 2u);
  EXPECT_EQ(Log::Captured()[0].text, "[Singleton] Instance 'AdsLikeService' already destroyed. Returning null.");
  EXPECT_EQ(World::objectCount(), 0u) << "no fresh component is created";
}

TEST_F(ServicesTest, SingletonReturnsAComponentAlreadyInTheScene) {
  SceneObject* placed = SceneObject::Create("placed");
  auto* existing = placed->AddComponent<AdsLikeService>();
  EXPECT_EQ(AdsLikeService::Instance(), existing);
  EXPECT_EQ(World::objectCount(), 1u);
}

TEST_F(ServicesTest, TheLogoCountsThreeSecondsOfLogoStateOnly) {
  GameStateManager* gsm = GameStateManager::Instance();
  auto* logo = SceneObject::Create("Logo")->AddComponent<GameLogo>();
  gsm->set_m_gameState(SELECT_GAME_SCENE_AND_LEVEL);
  // Frames in another state are not counted.
  gsm->set_m_gameState(WAITING_FOR_LOGO);
  Step(100);
  EXPECT_EQ(logo->mLogoTime, 0.f);
  gsm->set_m_gameState(GAME_LOGO);
  // Quarter-second frames sum exactly: the twelfth reaches 3.0 s.
  Step(11, 0.25);
  EXPECT_EQ(gsm->m_gameState(), GAME_LOGO);
  Step(1, 0.25);
  EXPECT_EQ(logo->mLogoTime, 3.0f);
  EXPECT_EQ(gsm->m_gameState(), LOAD_GAME_CONFIG);
}

// Where music is rendered from its notes, the intro's renders during the logo's three seconds; a
// player who has seen the intro does not wait for it.
TEST_F(ServicesTest, TheIntroMusicRendersDuringTheLogoUnlessTheIntroIsSkipped) {
  for (const bool skip : {false, true}) {
    SCOPED_TRACE(skip ? "intro skipped" : "intro shown");
    Restart();
    Resources::SetRenderScores(true);
    if (skip) Prefs::SetInt(GameSetting::KEY_SKIP_TUTORIAL, 1);
    GameStateManager* gsm = GameStateManager::Instance();
    SceneObject::Create("Logo")->AddComponent<GameLogo>();
    gsm->set_m_gameState(GAME_LOGO);
    Step(170);  // under three seconds
    EXPECT_EQ(gsm->m_gameState(), GAME_LOGO);
    auto clip = Resources::LoadAudioClip(GameIntro::kIntroSoundPath);
    if (skip) {
      EXPECT_EQ(clip, nullptr);
    } else {
      ASSERT_NE(clip, nullptr) << "rendered before the logo ends";
      EXPECT_NE(clip->pcm, nullptr);
    }
  }
}

}  // namespace
}  // namespace tb
