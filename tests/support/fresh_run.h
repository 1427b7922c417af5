// Test fixture: every test starts as a fresh run of the program (all static state reset, an empty
// data folder of its own, the shipped assets, network reachable, fixed frame time).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/engine.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/platform.h"
#include "engine/resources/resources.h"

namespace tb::test {

inline std::filesystem::path SourceDir() { return TB_SOURCE_DIR; }
inline std::filesystem::path BinaryDir() { return TB_BINARY_DIR; }

class FreshRun : public ::testing::Test {
 protected:
  static constexpr double kDt = 1.0 / 60.0;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // One folder per test and process, so runs of the same test from two builds never share one.
    // Parameterised names hold '/', which would make nested folders only the last of which is removed.
    std::string name = std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(::getpid());
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    dataDir_ = std::filesystem::temp_directory_path() / "tarrowby-tests" / name;
    std::filesystem::remove_all(dataDir_);
    std::filesystem::create_directories(dataDir_);
    Restart();
    Log::ClearCaptured();
    Log::SetStderrLevel(LogLevel::Warning);
  }

  // Starts the program again inside a test: all static state reset, the same data folder (files
  // written so far stay, as on a relaunch), the shipped assets, network reachable.
  void Restart() {
    ResetAllGlobalState();
    DataFolder::SetPath(dataDir_);
    Resources::SetRoot(SourceDir() / "assets");
    Network::SetOverride(true);
  }

  void TearDown() override {
    ResetAllGlobalState();
    std::error_code ec;
    if (!HasFailure()) std::filesystem::remove_all(dataDir_, ec);  // kept when a test fails, to look at
  }

  // Runs `frames` engine frames of kDt seconds each.
  void Step(int frames = 1, double dt = kDt) {
    for (int i = 0; i < frames; ++i) Engine::Step(dt);
  }

  const std::filesystem::path& dataDir() const { return dataDir_; }

 private:
  std::filesystem::path dataDir_;
};

}  // namespace tb::test
