// Text from files that is made to attack the log: control characters that forge a line of their
// own ("\n[error] ..."), terminal escapes, bytes that are not UTF-8, a key of a megabyte, a fault
// repeated hundreds of thousands of times. Every reader that puts file text into a message escapes
// and cuts it, and a repeated fault is one line that counts the rest.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "config/check_config.h"
#include "engine/core/log.h"
#include "engine/core/text.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/prefs.h"
#include "persistence/locale_manager.h"
#include "support/asset_copy.h"
#include "support/fresh_run.h"
#include "support/run_binary.h"

namespace tb {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLongestLine = 1000;

// Why `line` could not stand in a log as one honest line, or "" when it can.
std::string Unfit(const std::string& line) {
  if (line.size() > kLongestLine) return "a line of " + std::to_string(line.size()) + " bytes";
  if (!IsValidUtf8(line)) return "not UTF-8";
  for (unsigned char c : line)
    if (c < 0x20 || c == 0x7F) return "a raw control character";
  return {};
}

// The lines of `text` that fit a log (each checked); `text` is a run's output or a command's stderr.
void ExpectFitLines(const std::string& text, const std::string& what) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) EXPECT_EQ(Unfit(line), "") << what << ": " << line.substr(0, 200);
}

class HostileTextTest : public test::FreshRun {
 protected:
  void TearDown() override {
    LocaleManager::SetTextLoader(nullptr);
    FreshRun::TearDown();
  }
  void ExpectFitLog() {
    for (const LogLine& line : Log::Captured()) EXPECT_EQ(Unfit(line.text), "") << line.text.substr(0, 200);
  }
  bool Logged(const std::string& part) {
    for (const LogLine& line : Log::Captured())
      if (line.text.find(part) != std::string::npos) return true;
    return false;
  }
};

// The preference store is the player's own file, and anything may have written it.
TEST_F(HostileTextTest, APreferenceFileCannotForgeOrFloodTheLog) {
  struct Case {
    const char* name;
    std::string file;
    std::string logged;  // escaped, in the error
  };
  const Case cases[] = {
      {"a key that forges an error line", "{\"a\\u001b[31m\\n[error] forged\": {}}",
       "member \"a\\x1B[31m\\n[error] forged\" is an object"},
      {"a parse error quoting a byte that is not UTF-8", "{\"a\": \xFF\xFE}", "\xEF\xBF\xBD"},
      {"a key of a megabyte", "{\"" + std::string(1000000, 'k') + "\": [1]}", "... (1000000 bytes)\" is an array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log::ClearCaptured();
    std::ofstream(DataFolder::Path() / Prefs::kFileName, std::ios::binary) << c.file;
    Prefs::Load();
    EXPECT_TRUE(Logged(c.logged)) << (Log::Captured().empty() ? "" : Log::Captured().back().text.substr(0, 300));
    ExpectFitLog();
  }
}

// Hundreds of thousands of duplicate keys, each with a terminal escape and a carriage return.
TEST_F(HostileTextTest, ALanguageFileOfRepeatedKeysGivesOneEscapedLine) {
  static std::string s_text;
  s_text = "TITLE=Tarrowby\n";
  for (int i = 0; i < 200000; ++i) s_text += "\x1B[2J\rK" + std::to_string(i % 20) + "=x\n";
  LocaleManager::SetTextLoader([](const std::string&) -> std::optional<std::string> { return s_text; });
  LocaleManager::Init();
  EXPECT_EQ(LocaleManager::GetLocalizedString("TITLE"), "Tarrowby");
  ASSERT_EQ(Log::Captured().size(), 1u);
  EXPECT_EQ(Log::Captured()[0].text,
            "localization/English: keys '\\x1B[2J\\rK0', '\\x1B[2J\\rK1', '\\x1B[2J\\rK2', '\\x1B[2J\\rK3', "
            "'\\x1B[2J\\rK4', '\\x1B[2J\\rK5', '\\x1B[2J\\rK6', '\\x1B[2J\\rK7', '\\x1B[2J\\rK8', '\\x1B[2J\\rK9' and "
            "199970 more are defined more than once; the first definition of each is used");
  ExpectFitLog();
}

TEST_F(HostileTextTest, CheckConfigEscapesTheKeysItReports) {
  const fs::path assets = test::AssetsWithEditedConfig(dataDir() / "assets", [](nlohmann::json& config) {
    config["\x1B]0;owned\x07"] = 1;
    config[std::string(5000, 'u')] = 2;
  });
  std::ostringstream out, err;
  EXPECT_EQ(RunCheckConfigCommand({(assets / "Json" / "Game_configuration.json").string()}, out, err), 1);
  EXPECT_NE(err.str().find(": \\x1B]0;owned\\x07: unknown key; the game ignores it"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("... (5000 bytes): unknown key"), std::string::npos) << err.str();
  ExpectFitLines(err.str(), "check-config");
}

// A script's words reach its error messages: a command word and an object name of 5 MB.
TEST_F(HostileTextTest, AScriptsErrorsQuoteItsWordsEscapedAndCut) {
  struct Case {
    const char* name;
    std::string script;
    std::string reported;
  };
  const Case cases[] = {
      {"an unknown command", "wait 0\n\x1B[1Aquit\n", "line 2: unknown command '\\x1B[1Aquit'"},
      {"an object name of 5 MB", "wait 0.1\ntap-object \x1B" + std::string(5u << 20, 'n') + "\n",
       "script line 2: no active object named or tagged '\\x1Bnnnn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path script = dataDir() / "hostile.txt";
    std::ofstream(script, std::ios::binary) << c.script;
    const auto run = test::RunTarrowby({"--headless", "--frames", "60", "--fixed-dt", "0.02", "--script",
                                        script.string(), "--data-dir", (dataDir() / "data").string()});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find(c.reported), std::string::npos) << run.output.substr(0, 2000);
    ExpectFitLines(run.output, c.name);
  }
}

}  // namespace
}  // namespace tb
