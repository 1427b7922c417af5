// The scripted player of `simulate` and `soak` plays through the guns' own drag handling, at a
// person's pace: what it cannot see it does not shoot, and one thumb holds one gun at a time.
#include "app/simulated_player.h"

#include <gtest/gtest.h>

#include <random>

#include "app/options.h"
#include "app/wiring.h"
#include "config/game_configurations.h"
#include "engine/engine.h"
#include "engine/platform/ads.h"
#include "engine/render/render.h"
#include "engine/scene/world.h"
#include "flow/game_loader.h"
#include "flow/game_state_manager.h"
#include "guns/drag.h"
#include "guns/gun_manager.h"
#include "guns/ibot.h"
#include "scenes/play_scene.h"
#include "support/fresh_run.h"

namespace tb {
namespace {

// Brings a level up through the game's own loading steps, so the tests work on guns the scene
// itself placed. StartLevel has to run before AttachToPlayerGuns and the tag lookups, which need
// the built scene.
class SimulatedPlayerTest : public test::FreshRun {
 protected:
  // Loads the shipped game's level (indices into the scenes and their levels) and plays the countdown.
  void StartLevel(int scene, int level) {
    Resources::SetDecodePixels(false);
    Ads::SetService(std::make_unique<LocalAdsProvider>(LocalAdsMode::Ready));
    WireServices(Options{});
    GameConfigurations::Instance().Init("Json/Game_configuration");
    ASSERT_TRUE(GameConfigurations::Instance().game_config);
    GameLoader::Instance()->m_selectedSceneIdx = scene;
    GameLoader::Instance()->m_selectedLevel = level;
    GameStateManager::Instance()->set_m_gameState(WAITING_FOR_LOAD_GAME);
    World::RegisterScene("Experiment", BuildPlayScene);
    World::LoadSceneAsync("Experiment");
    // Ends as soon as play begins; the cap of 600 steps makes a level that never starts fail the
    // assertion below instead of hanging the test.
    for (int i = 0; i < 600 && GameStateManager::Instance()->m_gameState() != GAME_PLAY; ++i) Step();
    ASSERT_EQ(GameStateManager::Instance()->m_gameState(), GAME_PLAY);
  }
  static int Shots(const std::vector<SimulatedPlayer*>& players) {
    int n = 0;
    for (const SimulatedPlayer* p : players) n += p->shots;
    return n;
  }
  // The fixed seed repeats the same draws in every run, and googletest builds a new fixture for
  // each test, so one test's draws do not shift another's.
  std::mt19937_64 random_{5};
};

// Has to be called again before each step, because enemies that spawn later are not covered by an
// earlier call. An enemy without a SpriteRenderer of its own is skipped.
void FadeEnemies(float alpha) {
  for (SceneObject* o : World::objects())
    if (o->CompareTag(kEnemyObjectTag))
      if (auto* r = o->GetComponent<SpriteRenderer>()) r->color.a = alpha;
}

TEST_F(SimulatedPlayerTest, DoesNotShootAtEnemiesTooFaintToSee) {
  StartLevel(0, 0);  // meadow 1: one sling
  const auto players = SimulatedPlayer::AttachToPlayerGuns(0.8, 0, random_);
  ASSERT_EQ(players.size(), 1u);
  for (int i = 0; i < 10 * 60; ++i) {
    FadeEnemies(0.1f);
    Step();
  }
  EXPECT_EQ(Shots(players), 0) << "shot at enemies that had faded out";
  // The same players now face opaque enemies. Their shots must rise from 0 to at least 3, which
  // shows that the silence before came from the low alpha and not from idle players.
  for (int i = 0; i < 10 * 60; ++i) {
    FadeEnemies(1.f);
    Step();
  }
  EXPECT_GE(Shots(players), 3) << "visible enemies were not shot at";
}

TEST_F(SimulatedPlayerTest, OneThumbHoldsOneGunAtATimeTwoThumbsBoth) {
  for (const int hands : {1, 2}) {
    SCOPED_TRACE(hands);
    // Two games are played inside one test, so the first one's state is cleared before the second
    // starts, and the settings are made again after the reset.
    ResetAllGlobalState();
    Network::SetOverride(true);
    DataFolder::SetPath(dataDir());
    Resources::SetRoot(test::SourceDir() / "assets");
    StartLevel(0, 3);  // meadow 4: two slings for the player
    const auto players = SimulatedPlayer::AttachToPlayerGuns(0.5, 0, random_, hands);
    EXPECT_EQ(players.size(), static_cast<std::size_t>(hands));
    GunManager* guns[2] = {World::FindWithTag(kPlayerGunTag)->GetComponent<GunManager>(),
                           World::FindWithTag(kPlayer2GunTag)->GetComponent<GunManager>()};
    int both = 0, held[2] = {0, 0};
    for (int i = 0; i < 30 * 60; ++i) {
      Step();
      const bool a = guns[0]->drag()->_isRotating, b = guns[1]->drag()->_isRotating;
      // A step with only the first gun dragged adds 1 to held[0] and nothing to both. The held
      // counts matter for one hand: a thumb that ignored one gun would also leave both at 0.
      both += a && b;
      held[0] += a;
      held[1] += b;
    }
    EXPECT_GT(held[0], 0);
    EXPECT_GT(held[1], 0);
    if (hands == 1)
      EXPECT_EQ(both, 0) << "one thumb held both guns";
    else
      EXPECT_GT(both, 0) << "two thumbs never held both guns at once";
    EXPECT_GE(Shots(players), 10);
  }
}

}  // namespace
}  // namespace tb
