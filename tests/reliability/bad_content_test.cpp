// Content an author got wrong: the shipped configuration with one fault planted at a time is played
// through a level with the bot shooting. The game never crashes, the level still ends (or, when it
// cannot be played at all, its set-up fails with the message that leads back), and the log names
// the fault with its JSON path (or the resource path that is missing).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "config/game_configurations.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/scene/world.h"
#include "flow/game_loader.h"
#include "flow/game_state_manager.h"
#include "play/game_manager.h"
#include "scenes/play_scene.h"
#include "screens/message_box.h"
#include "support/config_support.h"
#include "support/fresh_run.h"
#include "support/run_binary.h"

namespace tb {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json ShippedConfig() {
  std::ifstream in(test::SourceDir() / "assets" / "Json" / "Game_configuration.json");
  return json::parse(in);
}

// Level 6 of the first scene: the player's sling against the bot's cannon.
constexpr int kScene = 0;
constexpr int kLevel = 5;

struct Fault {
  const char* name;
  std::function<void(json&)> plant;
  // Every one of these must appear in one logged line (warning or error).
  std::vector<std::string> logged;
  bool playable = true;  // false: the set-up fails and the level never starts
};

std::string Dump(const std::vector<LogLine>& lines) {
  std::string out;
  for (const auto& l : lines)
    out += (l.level == LogLevel::Error     ? "[error] "
            : l.level == LogLevel::Warning ? "[warn] "
                                           : "[info] ") +
           l.text + "\n";
  return out;
}

class BadContentTest : public test::FreshRun, public ::testing::WithParamInterface<Fault> {
 protected:
  // Loads `config`, builds the level as the flow does and plays it to its end (10 s of play with the
  // cheat) and a few seconds of the result.
  void PlayLevel(const json& config) {
    Log::SetStderrLevel(LogLevel::Error);
    test::InstallConfig(config.dump());
    GameManager::SetCheatDefault(true);
    Random::Seed(5);
    GameLoader::Instance()->m_selectedSceneIdx = kScene;
    GameLoader::Instance()->m_selectedLevel = kLevel;
    GameStateManager::Instance()->set_m_gameState(WAITING_FOR_LOAD_GAME);
    World::RegisterScene("Experiment", BuildPlayScene);
    World::LoadSceneAsync("Experiment");
    for (int frame = 0; frame < 60 * 20; ++frame) {
      Step(1);
      if (GameStateManager::Instance()->m_gameState() == LEVEL_FINISH) finished_ = true;
    }
  }
  bool finished_ = false;
};

TEST_P(BadContentTest, TheLevelIsPlayedToItsEndAndTheLogNamesTheFault) {
  json config = ShippedConfig();
  GetParam().plant(config);
  PlayLevel(config);
  const std::string log = Dump(Log::Captured());
  EXPECT_EQ(finished_, GetParam().playable) << log;
  if (!GetParam().playable) {
    GameManager* gm = GameManager::Instance();
    ASSERT_NE(gm->m_messageBox.get(), nullptr);
    EXPECT_TRUE(gm->m_messageBox->isShown()) << "the set-up failure is shown";
  }
  for (const std::string& what : GetParam().logged) {
    bool found = false;
    for (const auto& line : Log::Captured())
      found |= line.level >= LogLevel::Warning && line.text.find(what) != std::string::npos;
    EXPECT_TRUE(found) << "no warning or error names '" << what << "':\n" << log;
  }
  std::cout << log;
}

json& Level(json& c) { return c["Game_Scenes"][kScene]["GameLevels"][kLevel]; }
json& Scene(json& c) { return c["Game_Scenes"][kScene]; }

INSTANTIATE_TEST_SUITE_P(
    Faults, BadContentTest,
    ::testing::Values(Fault{"NegativeTime",
                            [](json& c) { Level(c)["LevelLimittedTime"] = -5; },
                            {"Game_Scenes[0].GameLevels[5].LevelLimittedTime"}},
                      Fault{"ZeroTarget",
                            [](json& c) { Level(c)["LeveTargetScore"] = 0; },
                            {"Game_Scenes[0].GameLevels[5].LeveTargetScore"}},
                      Fault{"UnknownGun",
                            [](json& c) { Level(c)["GunInLevels"][0]["GunId"] = "laser"; },
                            {"Game_Scenes[0].GameLevels[5].GunInLevels[0].GunId", "laser"},
                            false},
                      Fault{"AbsentSprites",
                            [](json& c) {
                              Scene(c)["Background"]["SpritePath"] = "Sprites/Quillmark/Background/none";
                              for (auto& e : Scene(c)["Enemies"]) e["EnemyName"] = "phantom_0";
                              for (auto& g : c["Guns"]) g["SpritePath"] = "Sprites/Quillmark/Guns/None/";
                              for (auto& fx : c["Effects"]["CoinsEffects"]) fx["EffectName"] = "Coins/none";
                            },
                            {"Sprites/Quillmark/Background/none", "phantom_0", "Sprites/Quillmark/Guns/None/",
                             "Coins/none"}},
                      Fault{"AbsentSounds",
                            [](json& c) {
                              Scene(c)["Background"]["MusicPath"] = "AudioClips/Quillmark/BackgroundMusics/none";
                              for (auto& e : Scene(c)["Enemies"]) {
                                e["DisplaySoundPath"] = "AudioClips/Quillmark/Enemies/Display/none";
                                e["DieSoundPath"] = "AudioClips/Quillmark/Enemies/Die/none";
                              }
                            },
                            {"AudioClips/Quillmark/BackgroundMusics/none", "AudioClips/Quillmark/Enemies/Display/none",
                             "AudioClips/Quillmark/Enemies/Die/none"}}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tb
