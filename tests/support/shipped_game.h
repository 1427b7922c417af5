// Boots the whole game as the runner does, on the shipped assets, with its data in `dataDir` and a
// fixed seed: for tests that play through the real screens.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/game_app.h"
#include "app/options.h"
#include "support/fresh_run.h"

namespace tb::test {

inline void BootShippedGame(const std::filesystem::path& dataDir, unsigned long long seed = 11) {
  Options o;
  o.dataDir = dataDir.string();
  o.assetsDir = (SourceDir() / "assets").string();
  o.seedGiven = true;
  o.seed = seed;
  std::string error;
  ASSERT_TRUE(GameApp::Boot(o, error)) << error;
}

}  // namespace tb::test
