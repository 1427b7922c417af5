// Started for a window where there is no display, the game says so and stops instead of playing
// on unseen in SDL's offscreen fallback. (The offscreen driver asked for by name is the desktop
// smoke test's.)
#include <gtest/gtest.h>

#include "support/run_binary.h"

namespace tb {
namespace {

using NoDisplayTest = test::FreshRun;

TEST_F(NoDisplayTest, AWindowWithoutADisplayFailsWithAMessageNamingTheWayOut) {
#ifndef TARROWBY_HAS_SDL
  GTEST_SKIP() << "built without the SDL backend";
#endif
  const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy";
  const auto r = test::RunTarrowby({"--data-dir", dataDir().string(), "--frames", "120"}, noDisplay);
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("there is no display to open a window on"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace tb
