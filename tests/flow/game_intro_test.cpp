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

// The shipped slides' text box (title ribbon and card: x 290..1630, y 505..885 of the 1920 x 1080
// picture, y down) is on screen with a margin at every window shape, landscape or portrait.
TEST_F(GameIntroTest, TheSlideTextBoxIsOnScreenWithAMarginAtEveryShape) {
  struct Shape {
    int w, h;
  };
  for (Shape s : {Shape{1920, 1080}, Shape{2340, 1080}, Shape{2560, 1080}, Shape{1280, 960}, Shape{844, 390},
                  Shape{1080, 1920}, Shape{768, 1024}}) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    FreshRun::SetUp();
    Screen::SetSize(s.w, s.h);
    Load(R"([{"image":"intro_1","delay":5}])");
    Step();
    const SceneObject* slide = intro->intro_object.get();
    auto* sr = slide->GetComponent<SpriteRenderer>();
    ASSERT_TRUE(sr && sr->sprite);
    const Vec2 size = sr->sprite->size();
    const float k = slide->localScale().x;
    EXPECT_FLOAT_EQ(slide->localScale().y, k) << "not stretched";
    const float halfH = Camera::orthographicSize(), halfW = halfH * static_cast<float>(s.w) / static_cast<float>(s.h);
    // Picture pixels to world units around the slide's centre.
    auto x = [&](float px) { return (px / 1920.f - 0.5f) * size.x * k; };
    auto y = [&](float py) { return (0.5f - py / 1080.f) * size.y * k; };
    const float marginX = 0.03f * 2 * halfW, marginY = 0.03f * 2 * halfH;
    EXPECT_GE(x(290), -halfW + marginX);
    EXPECT_LE(x(1630), halfW - marginX);
    EXPECT_LE(y(505), halfH - marginY);
    EXPECT_GE(y(885), -halfH + marginY);
    // Landscape screens show no band beside or above the picture.
    if (s.w * 3 >= s.h * 4) {
      EXPECT_GE(size.x * k, 2 * halfW - 0.01f);
      EXPECT_GE(size.y * k, 2 * halfH - 0.01f);
    }
  }
}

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
