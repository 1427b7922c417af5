// A throw-away data folder per test, so preference-store tests never see each other's files, and a
// "fresh run" helper that forgets all run state but keeps the folder, as a restart of the game would.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/platform/data_folder.h"

namespace tb::testing {

class TempDataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    m_dir = std::filesystem::temp_directory_path() / ("tarrowby-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
    FreshRun();
    Log::ClearCaptured();
  }

  void TearDown() override {
    ResetAllGlobalState();
    std::error_code ec;
    std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(m_dir, ec);
  }

  // Forgets every service and cache; the data folder and its files stay.
  void FreshRun() {
    ResetAllGlobalState();
    DataFolder::SetPath(m_dir);
  }

  std::filesystem::path PrefsFile() const { return m_dir / "prefs.json"; }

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

  std::filesystem::path m_dir;
};

}  // namespace tb::testing
