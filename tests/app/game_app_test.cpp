// The runner's frame loop: what escapes every guard of the engine ends only the frame it broke.
#include "app/game_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/options.h"
#include "engine/backends/headless/headless_backend.h"
#include "engine/core/log.h"
#include "engine/engine.h"
#include "engine/platform/ads.h"
#include "flow/game_state_manager.h"
#include "support/fresh_run.h"
#include "support/shipped_game.h"

namespace tb {
namespace {

// The local provider, failing as it advances for its first `failures` frames: a fault outside
// every component hook, routine and UI callback.
class FailingAds : public LocalAdsProvider {
 public:
  explicit FailingAds(int failures) : LocalAdsProvider(LocalAdsMode::Ready), failures_(failures) {}
  void Tick(float dt) override {
    if (failures_ > 0) {
      --failures_;
      throw std::runtime_error("the ad service broke");
    }
    LocalAdsProvider::Tick(dt);
  }

 private:
  int failures_;
};

using GameAppTest = test::FreshRun;

TEST_F(GameAppTest, AFrameThatThrowsIsLoggedAndTheRunGoesOnWhereItWas) {
  test::BootShippedGame(dataDir());
  Ads::SetService(std::make_unique<FailingAds>(3));
  Options o;
  o.fixedDtGiven = true;
  o.fixedDt = 1.0 / 60.0;
  HeadlessBackend backend(o.fixedDt);
  ASSERT_TRUE(backend.Init(BackendConfig{}));
  const auto state = [] { return GameStateManager::Instance()->m_gameState(); };
  int code = 0;
  ASSERT_TRUE(GameApp::Frame(o, backend, code));  // the first frame builds the logo scene
  const GAME_STATE before = state();
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE(GameApp::Frame(o, backend, code));
    EXPECT_EQ(state(), before);
  }
  int logged = 0;
  for (const auto& line : Log::Captured())
    logged += line.level == LogLevel::Error && line.text == "frame failed: the ad service broke" ? 1 : 0;
  EXPECT_EQ(logged, 3);
  // The frames after it run as ever: the logo ends after its 3 s and the flow moves on.
  for (int frame = 0; frame < 5 * 60; ++frame) ASSERT_TRUE(GameApp::Frame(o, backend, code));
  EXPECT_NE(state(), before);
  EXPECT_EQ(code, 0);
}

// A browser calls the frame loop less often while the picture stands still, as long as the game
// allows (Engine::SecondsUntilNeeded). Screens whose steps count time never allow it: the logo
// would stay up too long and the countdown would tick late. The selection screen has nothing due.
TEST_F(GameAppTest, TheLogoAndTheCountdownNeedEveryFrameAndTheSelectionScreenWaitsForThePlayer) {
  const std::filesystem::path script = dataDir() / "to_countdown.script";
  std::ofstream(script) << "wait-state WATING_FOR_GAME_INTRO 30\nwait 0.5\ntap-object SkipButton\n"
                           "wait-state WAITNG_FOR_SELECTING_SCENE_AND_LEVEL 30\nwait 2\ntap-object LevelButton 0\n"
                           "wait-state READY_TO_PLAY 10\nwait 1\n";
  Options o;
  o.dataDir = dataDir().string();
  o.assetsDir = (test::SourceDir() / "assets").string();
  o.seedGiven = true;
  o.seed = 11;
  o.scriptFile = script.string();
  o.fixedDtGiven = true;
  o.fixedDt = 1.0 / 60.0;
  std::string error;
  ASSERT_TRUE(GameApp::Boot(o, error)) << error;
  HeadlessBackend backend(o.fixedDt);
  ASSERT_TRUE(backend.Init(BackendConfig{}));
  // The longest wait allowed after any frame of each state.
  std::map<GAME_STATE, double> longest;
  int code = 0;
  for (int frame = 0; frame < 60 * 60 && GameApp::Frame(o, backend, code); ++frame) {
    const GAME_STATE state = GameStateManager::Instance()->m_gameState();
    longest.try_emplace(state, 0.0);
    longest[state] = std::max(longest[state], Engine::SecondsUntilNeeded());
  }
  ASSERT_EQ(code, 0);
  ASSERT_TRUE(longest.count(READY_TO_PLAY)) << "the script did not reach the countdown";
  for (GAME_STATE s : {GAME_LOGO, WAITING_FOR_LOGO, READY_TO_PLAY}) {
    if (longest.count(s)) {
      EXPECT_EQ(longest[s], 0.0) << GameStateName(s);
    }
  }
  EXPECT_GT(longest[WAITNG_FOR_SELECTING_SCENE_AND_LEVEL], 1.0);
}

}  // namespace
}  // namespace tb
