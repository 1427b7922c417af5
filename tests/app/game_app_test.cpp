// The runner's frame loop: what escapes every guard of the engine ends only the frame it broke.
#include "app/game_app.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "app/options.h"
#include "engine/backends/headless/headless_backend.h"
#include "engine/core/log.h"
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

}  // namespace
}  // namespace tb
