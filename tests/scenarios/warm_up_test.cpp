// A new player's way through the shipped game (the logo, the intro, Skip, a level) decodes each
// screen's pictures on the screen before it, a few a frame, so the frame that builds the next
// screen reads no picture file (on a slow phone one picture is a long frame on its own).
#include <gtest/gtest.h>

#include <string>

#include "engine/resources/resources.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"
#include "flow/game_state_manager.h"
#include "flow/names.h"
#include "support/fresh_run.h"
#include "support/shipped_game.h"
#include "support/ui_support.h"

namespace tb {
namespace {

class WarmUpTest : public test::FreshRun {
 protected:
  void SetUp() override {
    FreshRun::SetUp();
    test::BootShippedGame(dataDir());
  }
  void Until(GAME_STATE s, int maxFrames = 1200) {
    for (int i = 0; i < maxFrames && GameStateManager::Instance()->m_gameState() != s; ++i) Step();
    ASSERT_EQ(GameStateManager::Instance()->m_gameState(), s) << GameStateName(s);
  }
  // Steps until the scene `name` has been built; the pictures read in the frame that built it.
  std::size_t PicturesReadBuilding(const std::string& name) {
    for (int i = 0; i < 600 && World::currentSceneName() != name; ++i) {
      const std::size_t before = Resources::picturesRead();
      Step();
      if (World::currentSceneName() == name) return Resources::picturesRead() - before;
    }
    ADD_FAILURE() << "scene " << name << " was not built";
    return 0;
  }
  void Tap(const char* name) {
    SceneObject* o = World::Find(name);
    ASSERT_NE(o, nullptr) << name;
    test::TapAt(Ui::RectOf(o).center());
  }
};

// On the web a scene's content may come in while the intro shows: its picture is warmed up once
// it is in, and until then the intro only looks (it waits for nothing).
TEST_F(WarmUpTest, TheSelectionAndTheLevelFindTheirPicturesDecoded) {
  for (const bool sceneComesLate : {false, true}) {
    SCOPED_TRACE(sceneComesLate ? "the scene's content comes in during the intro" : "everything is in");
    if (sceneComesLate) {
      FreshRun::SetUp();
      test::BootShippedGame(dataDir());
    }
    bool sceneIn = !sceneComesLate;
    int waitedForScene = 0;  // the page shows that the game waits (over the Skip button) and hurries it
    Resources::SetPackageGate([&](const std::string& p) {
      const bool scene = p.rfind("scene:", 0) == 0;
      if (scene && !sceneIn) ++waitedForScene;
      return sceneIn || !scene;
    });
    Resources::SetQuietChecks([&sceneIn](const std::string& p) { return sceneIn || p.rfind("scene:", 0) != 0; },
                              [](const std::string&) { return false; });
    Until(WATING_FOR_GAME_INTRO);
    Step(30);
    EXPECT_EQ(waitedForScene, 0) << "the intro made the page wait for the selection's scene";
    sceneIn = true;
    Step(60);  // the intro shows for a second and a half before Skip
    Tap("SkipButton");
    EXPECT_EQ(PicturesReadBuilding(kSelectSceneName), 0u) << "the selection read pictures when it was built";

    Step(150);  // the player looks at the selection for two and a half seconds
    Tap("LevelButton");
    EXPECT_EQ(PicturesReadBuilding(kPlaySceneName), 0u) << "the level read pictures when it was built";
    Until(READY_TO_PLAY);
  }
}

}  // namespace
}  // namespace tb
