/*
 * Drives the configuration service through its two hooks: Init takes a path, gets the text from
 * the loader hook, and reports its progress as ints to the state hook. A good text ends in a
 * filled game_config, a bad one in an empty game_config and logged errors. The fixture stands
 * behind both hooks with a map of texts and a list of states, so a test fills the map, calls Init,
 * then compares states, tree and log. The service is a singleton, so global state is reset before
 * each test.
 */
#include "config/game_configurations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config_fixture.h"
#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/resources/resources.h"

namespace tb {
namespace {

constexpr int kWaiting = GameConfigurations::WAITNG_FOR_LOADING_GAME_CONFIG;
constexpr int kDone = GameConfigurations::LOAD_GAME_CONFIG_DONE;
const std::string kConfigPath = "Json/Game_configuration";

// Resources by path, and every state the service reported.
class GameConfigurationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGlobalState();
    Log::ClearCaptured();
    // Both lambdas hold the fixture's `this` and look at the map only when called, so a test can
    // change resources between two Init calls.
    GameConfigurations::SetHooks(
        [this](const std::string& path) -> std::optional<std::string> {
          const auto it = resources.find(path);
          // An absent path gives nullopt, which is distinct from a resource that exists with empty
          // text.
          if (it == resources.end()) return std::nullopt;
          return it->second;
        },
        [this](int state) { states.push_back(state); });
  }
  // The fixture dies after its test while the service's hooks are static, so they must be removed
  // here or they would point at a dead object.
  void TearDown() override { GameConfigurations::SetHooks(nullptr, nullptr); }

  std::vector<std::string> LoggedErrors() const {
    std::vector<std::string> lines;
    for (const LogLine& line : Log::Captured()) {
      if (line.level == LogLevel::Error) lines.push_back(line.text);
    }
    return lines;
  }

  std::map<std::string, std::string> resources;
  std::vector<int> states;
};

TEST_F(GameConfigurationsTest, InstanceIsCreatedOnceAndEmpty) {
  GameConfigurations& first = GameConfigurations::Instance();
  EXPECT_EQ(&first, &GameConfigurations::Instance());
  EXPECT_FALSE(first.game_config);
}

TEST_F(GameConfigurationsTest, ValidFileMovesTheFlowToDoneWithEnemiesInDisplayOrder) {
  resources[kConfigPath] = testing::kValidConfig;
  GameConfigurations::Instance().Init(kConfigPath);
  // Comparing the whole list checks order and count too: a repeated or early done state would
  // fail.
  EXPECT_EQ(states, (std::vector<int>{kWaiting, kDone}));
  const auto& config = GameConfigurations::Instance().game_config;
  ASSERT_TRUE(config);
  // DisplayOrder 2, 1 in the file.
  EXPECT_EQ(config->Game_Scenes[0].Enemies[0].Id, "e2");
  EXPECT_EQ(config->Game_Scenes[0].Enemies[1].Id, "e1");
  EXPECT_TRUE(LoggedErrors().empty());
}

TEST_F(GameConfigurationsTest, FailuresLeaveTheFlowWaitingAndLogEveryErrorWithItsPath) {
  struct Case {
    std::optional<std::string> text;  // absent: the resource does not exist
    std::vector<std::string> errors;
  };
  // The third text has two faults, in scene 0 and in the empty scene 1, and both are expected in
  // file order, so reading must go on past the first error. It also has no GameId, which the exact
  // list shows is not an error.
  const Case cases[] = {
      {std::nullopt, {"Json/Game_configuration: cannot load the configuration text resource"}},
      {R"({"GameId": "g"})", {"Json/Game_configuration: Game_Scenes: missing; the game needs its list of scenes"}},
      {R"({"Game_Scenes": [{"Enemies": [{"DisplayTime": "3"}]}, {}]})",
       {"Json/Game_configuration: Game_Scenes[0].Enemies[0].DisplayTime: expected an integer, got "
        "a string",
        "Json/Game_configuration: Game_Scenes[1].Enemies: missing; every scene needs its list of "
        "enemies"}},
  };
  for (const Case& c : cases) {
    // SetUp runs once for the whole table, so each case clears the state itself. The hooks are not
    // set again: the state expected below relies on them surviving the reset.
    ResetAllGlobalState();
    Log::ClearCaptured();
    states.clear();
    resources.clear();
    if (c.text) resources[kConfigPath] = *c.text;
    GameConfigurations::Instance().Init(kConfigPath);
    EXPECT_EQ(states, (std::vector<int>{kWaiting}));
    EXPECT_FALSE(GameConfigurations::Instance().game_config);
    EXPECT_EQ(LoggedErrors(), c.errors);
  }
}

TEST_F(GameConfigurationsTest, WithoutALoaderInitFailsInsteadOfCrashing) {
  GameConfigurations::SetHooks(nullptr, nullptr);
  GameConfigurations::Instance().Init(kConfigPath);
  EXPECT_FALSE(GameConfigurations::Instance().game_config);
  EXPECT_EQ(LoggedErrors().size(), 1u);
}

// On the web the content is still downloading when the configuration loads: a file on its way is
// not missing. The files are checked once everything is in, and only what is really missing is
// reported then (with its position in the file), once; the other problems are not repeated.
TEST_F(GameConfigurationsTest, FilesAreCheckedOnceAllContentIsIn) {
  testing::TempFolder assets;
  testing::WriteValidConfigAssets(assets);
  std::filesystem::remove(assets.path() / testing::kValidConfigAssets[1]);  // really missing
  Resources::SetRoot(assets.path());
  bool allIn = false;
  Resources::SetQuietChecks(nullptr, nullptr, [&allIn] { return allIn; });
  std::string config = testing::kValidConfig;
  // 16 is the length of the searched text, closing digit included. If the sample no longer
  // contains it, find gives npos and replace throws, so the test cannot pass on an unchanged text.
  config.replace(config.find("\"DisplayTime\": 5"), 16, "\"DisplayTime\": 0");  // a problem of no file
  resources[kConfigPath] = config;
  const auto warnings = [] {
    std::vector<std::string> lines;
    for (const LogLine& line : Log::Captured())
      if (line.level == LogLevel::Warning) lines.push_back(line.text);
    return lines;
  };
  // Counts matching lines, not matches within a line, over all warnings captured so far.
  const auto count = [&](const std::string& part) {
    const auto lines = warnings();
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.find(part) != std::string::npos; });
  };
  GameConfigurations::Instance().Init(kConfigPath);
  ASSERT_TRUE(GameConfigurations::Instance().game_config);
  EXPECT_EQ(count("not found"), 0) << "reported while the content was on its way";
  // Baseline taken after Init, so the comparisons below see only what CheckArrivedContent adds.
  const auto before = warnings().size();
  EXPECT_EQ(count("DisplayTime"), 1) << "a problem of no file is reported at once";
  GameConfigurations::Instance().CheckArrivedContent();
  EXPECT_EQ(warnings().size(), before) << "checked before everything was in";
  allIn = true;
  GameConfigurations::Instance().CheckArrivedContent();
  // The second call must add nothing, or the counts below would be 2.
  GameConfigurations::Instance().CheckArrivedContent();
  EXPECT_EQ(count("not found"), 1);
  EXPECT_EQ(count("Sling"), 1) << "the missing gun picture, named";
  EXPECT_EQ(warnings().size(), before + 1) << "only the missing file is new";
  // The predicate refers to the local allIn, so it is removed before that variable goes out of
  // scope.
  Resources::SetQuietChecks(nullptr, nullptr, nullptr);
}

// Readers keep references into the tree, so a second Init must not replace it.
TEST_F(GameConfigurationsTest, SecondInitKeepsTheLoadedTree) {
  resources[kConfigPath] = testing::kValidConfig;
  GameConfigurations::Instance().Init(kConfigPath);
  const GameConfiguration* loaded = GameConfigurations::Instance().game_config.get();
  const GameScene* scene = &loaded->Game_Scenes[0];
  // This text differs visibly: with its empty list in place, there would be no scene 0 to compare.
  resources[kConfigPath] = R"({"GameId": "other", "Game_Scenes": []})";
  GameConfigurations::Instance().Init(kConfigPath);
  EXPECT_EQ(GameConfigurations::Instance().game_config.get(), loaded);
  EXPECT_EQ(&GameConfigurations::Instance().game_config->Game_Scenes[0], scene);
  // The tree is kept, yet the second Init still reports waiting and done, so a flow waiting on it
  // moves on.
  EXPECT_EQ(states, (std::vector<int>{kWaiting, kDone, kWaiting, kDone}));
}

TEST_F(GameConfigurationsTest, ResetForTestsForgetsTheConfiguration) {
  resources[kConfigPath] = testing::kValidConfig;
  GameConfigurations::Instance().Init(kConfigPath);
  ASSERT_TRUE(GameConfigurations::Instance().game_config);
  ResetAllGlobalState();
  EXPECT_FALSE(GameConfigurations::Instance().game_config);
}

}  // namespace
}  // namespace tb
