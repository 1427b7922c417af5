#include "flow/game_intro.h"

#include <gtest/gtest.h>

#include "engine/platform/prefs.h"
#include "engine/render/render.h"
#include "engine/scene/world.h"
#include "flow/game_state_manager.h"
#include "persistence/game_setting.h"
#include "persistence/locale_manager.h"
#include "scenes/scenes.h"
#include "support/config_support.h"
#include "support/fresh_run.h"

namespace tb {
namespace {

constexpr const char* kMinimal = R"({"GameId":"g","Game_Scenes":[{"Id":"s","Enemies":[]}],"GameIntro":%s})";

class GameIntroTest : public test::FreshRun {
 protected:
  void Load(const std::string& slides) {
    std::string json = kMinimal;
    json.replace(json.find("%s"), 2, slides);
    test::InstallConfig(json);
    RegisterAllScenes();
    GameStateManager::Instance()->set_m_gameState(GAME_INTRO);
    Step(3);  // the state machine requests the intro; it arrives a frame later and starts
    intro = World::FindObjectOfType<GameIntro>();
    ASSERT_NE(intro, nullptr);
  }
  std::string ShownSprite() {
    auto* sr = intro->intro_object->GetComponent<SpriteRenderer>();
    return sr && sr->sprite ? sr->sprite->path : "";
  }
  bool SkipSaved() { return Prefs::HasKey("skip_tutorial") && Prefs::GetInt("skip_tutorial", 0) == 1; }
  GameIntro* intro = nullptr;
};

TEST_F(GameIntroTest, SlidesStayForTheirWholeSecondsThenTheSelectionIsRequested) {
  Load(R"([{"image":"slide_1","delay":2},{"image":"slide_2","delay":3}])");
  EXPECT_EQ(intro->basePath, "Sprites/Quillmark/GameIntro/English/");
  EXPECT_EQ(intro->totalStep, 2);
  EXPECT_EQ(intro->currentStep, 0);
  auto* gsm = GameStateManager::Instance();
  // 2 s of frames in the first slide (the start frame counted one already).
  int frames = 0;
  while (intro->currentStep == 0 && frames < 1000) {
    Step();
    ++frames;
  }
  EXPECT_NEAR(frames, 119, 2);
  while (intro->currentStep == 1 && frames < 1000) {
    Step();
    ++frames;
  }
  EXPECT_NEAR(frames, 119 + 180, 3);
  EXPECT_FALSE(SkipSaved());
  Step();
  EXPECT_TRUE(SkipSaved());
  EXPECT_TRUE(GameSetting::Instance().m_isSkipTutorial);
  EXPECT_EQ(gsm->m_gameState(), SELECT_GAME_SCENE_AND_LEVEL);
}

TEST_F(GameIntroTest, SkipOnTheFirstSlideSavesAtOnceAndLeavesOnTheNextFrame) {
  Load(R"([{"image":"slide_1","delay":2},{"image":"slide_2","delay":3}])");
  intro->skipBtn->Press();
  EXPECT_TRUE(SkipSaved());
  EXPECT_NE(GameStateManager::Instance()->m_gameState(), SELECT_GAME_SCENE_AND_LEVEL);
  Step();
  EXPECT_EQ(GameStateManager::Instance()->m_gameState(), SELECT_GAME_SCENE_AND_LEVEL);
  // Until the intro scene is replaced it writes the state again each frame, so the selection is
  // requested anew; once the selection scene is in, the waiting state stands.
  Step(3);
  EXPECT_EQ(GameStateManager::Instance()->m_gameState(), WAITNG_FOR_SELECTING_SCENE_AND_LEVEL);
  EXPECT_EQ(World::FindObjectOfType<GameIntro>(), nullptr);
}

TEST_F(GameIntroTest, NoSlidesShowsNothingAndFinishesOnTheFirstStep) {
  Load("[]");
  EXPECT_EQ(ShownSprite(), "");
  EXPECT_TRUE(SkipSaved());
}

// The intro writes the selection state again in the frame its scene is replaced; that second
// request must not load the selection scene a second time.
TEST_F(GameIntroTest, SkippingLoadsTheSelectionSceneOnce) {
  Load(R"([{"image":"slide_1","delay":5}])");
  std::vector<std::string> loaded;
  World::SetSceneLoadedHook([&](const std::string& name) { loaded.push_back(name); });
  intro->skipBtn->Press();
  Step(10);
  World::SetSceneLoadedHook(nullptr);
  EXPECT_EQ(loaded, std::vector<std::string>{"SelectScene_multiple"});
  EXPECT_EQ(GameStateManager::Instance()->m_gameState(), WAITNG_FOR_SELECTING_SCENE_AND_LEVEL);
}

// A scene asked for again once it has arrived and been shown is loaded afresh (restart, next level).
TEST_F(GameIntroTest, ARequestAfterTheSceneHasArrivedStillLoadsIt) {
  Load("[]");
  Step(5);
  std::vector<std::string> loaded;
  World::SetSceneLoadedHook([&](const std::string& name) { loaded.push_back(name); });
  GameStateManager::Instance()->set_m_gameState(SELECT_GAME_SCENE_AND_LEVEL);
  Step(3);
  World::SetSceneLoadedHook(nullptr);
  EXPECT_EQ(loaded, std::vector<std::string>{"SelectScene_multiple"});
}

}  // namespace
}  // namespace tb
