// Preference-store tests: a fresh run per test (tests/support/fresh_run.h: a throw-away data folder,
// and Restart() to forget all run state but keep the folder, as a relaunch of the game would), plus
// small helpers to write and read the files in it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/log.h"
#include "support/fresh_run.h"

namespace tb::testing {

class TempDataFolderTest : public test::FreshRun {
 protected:
  void TearDown() override {
    // A test may leave its folder read-only; give it back so it can be removed.
    std::error_code ec;
    std::filesystem::permissions(dataDir(), std::filesystem::perms::owner_all, ec);
    test::FreshRun::TearDown();
  }

  std::filesystem::path PrefsFile() const { return dataDir() / "prefs.json"; }

  static void WriteText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << text;
  }

  static std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // True when a logged line of `level` contains `part`.
  static bool Logged(LogLevel level, const std::string& part) {
    for (const LogLine& line : Log::Captured()) {
      if (line.level == level && line.text.find(part) != std::string::npos) return true;
    }
    return false;
  }
};

}  // namespace tb::testing
