#include "config/game_configurations.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config_fixture.h"
#include "engine/core/log.h"
#include "engine/core/reset.h"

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
    GameConfigurations::SetHooks(
        [this](const std::string& path) -> std::optional<std::string> {
          const auto it = resources.find(path);
          if (it == resources.end()) return std::nullopt;
          return it->second;
        },
        [this](int state) { states.push_back(state); });
  }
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

// Readers keep references into the tree, so a second Init must not replace it.
TEST_F(GameConfigurationsTest, SecondInitKeepsTheLoadedTree) {
  resources[kConfigPath] = testing::kValidConfig;
  GameConfigurations::Instance().Init(kConfigPath);
  const GameConfiguration* loaded = GameConfigurations::Instance().game_config.get();
  const GameScene* scene = &loaded->Game_Scenes[0];
  resources[kConfigPath] = R"({"GameId": "other", "Game_Scenes": []})";
  GameConfigurations::Instance().Init(kConfigPath);
  EXPECT_EQ(GameConfigurations::Instance().game_config.get(), loaded);
  EXPECT_EQ(&GameConfigurations::Instance().game_config->Game_Scenes[0], scene);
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
