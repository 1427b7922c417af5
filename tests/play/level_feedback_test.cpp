// The feedback of a level, through the real play scene: "Go!" at the end of every countdown (also
// after a continue) with a tick per number, the last-seconds warning, the enemy's death sound,
// at most a few looping enemy voices, and the result panel counting up and adding its stars one
// by one. None of it changes a rule or a score; the trace records it so whole-game runs can check.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "config/game_configurations.h"
#include "engine/audio/audio_source.h"
#include "engine/core/trace.h"
#include "persistence/save_manager.h"
#include "play/play_fixture.h"
#include "scoring/result_screen.h"
#include "screens/message_box.h"
#include "support/audio_support.h"

namespace tb::test {
namespace {

constexpr int kLevel5s = 0;   // scene "five", level Id 1: 5 s, target 10
constexpr int kLevel60s = 4;  // scene "five", level Id 5: 60 s, target 10
constexpr const char* kTick = "AudioClips/Quillmark/UI/countdown";

class LevelFeedbackTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    Audio::SetDevice(std::make_unique<RecordingAudio>(&played_));
    traceFile_ = dataDir() / "trace.jsonl";
    ASSERT_TRUE(Trace::Open(traceFile_.string()));
  }
  void TearDown() override {
    Trace::Close();
    PlayTest::TearDown();
    Audio::Reset();  // the recorder writes into this fixture, which is about to go
  }
  // Replaces the fixture's configuration with an edited copy.
  static void EditConfig(const std::function<void(nlohmann::json&)>& edit) {
    nlohmann::json cfg = nlohmann::json::parse(PlayConfig());
    edit(cfg);
    GameConfigurations::Instance().game_config.reset();
    InstallConfig(cfg.dump());
  }
  std::vector<nlohmann::json> Events(const std::string& ev) {
    Trace::Close();
    std::vector<nlohmann::json> out;
    std::ifstream in(traceFile_);
    for (std::string line; std::getline(in, line);) {
      auto e = nlohmann::json::parse(line);
      if (e["ev"] == ev) out.push_back(e);
    }
    Trace::Open(traceFile_.string() + ".more");  // later events are not looked at
    return out;
  }
  int Played(const std::string& clip) const {
    return static_cast<int>(std::count(played_.begin(), played_.end(), clip));
  }
  std::vector<std::string> played_;
  std::filesystem::path traceFile_;
};

TEST_F(LevelFeedbackTest, EveryCountdownEndsOnGoAlsoAfterAContinueWithATickPerNumber) {
  auto game = std::make_shared<SavedGame>();
  game->id = "tarrowby-test";
  game->starEarned = 1;  // enough for the star offer
  SaveManager::Instance().AddGame(game);
  GameManager* gm = StartPlaying(kFive, kLevel60s);
  Frames(1);
  EXPECT_EQ(Played(kTick), 4) << "3, 2, 1, Go!";
  EndWith(gm, 8);
  ASSERT_TRUE(gm->m_messageBox->object()->activeInHierarchy());
  gm->m_messageBox->m_yesButton->Press();  // spend the star: 3.0 s of countdown
  ASSERT_EQ(State(), READY_TO_PLAY);
  std::vector<std::string> shown;
  while (State() == READY_TO_PLAY) {
    Frames(1);
    if (shown.empty() || shown.back() != gm->m_readyTiming->text) shown.push_back(gm->m_readyTiming->text);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1", "Go!"})) << "not \"2\" first and \"0\" last";
  EXPECT_EQ(Played(kTick), 8);
  const auto gos = Events("countdown_go");
  ASSERT_EQ(gos.size(), 2u);
  EXPECT_EQ(gos[0]["continue"], false);
  EXPECT_EQ(gos[1]["continue"], true);
}

TEST_F(LevelFeedbackTest, TheLastFiveSecondsTickAndPulseTheTimeText) {
  GameManager* gm = StartLevel(kFive, kLevel5s);  // 5 s: the warning runs from the first play frame
  Frames(kCountdownFrames - 2);                   // the countdown's last frame
  Text* time = gm->m_scorePanel->m_remainTimeText.get();
  ASSERT_NE(time, nullptr);
  const Rgba colour = time->color;
  const int size = time->fontSize;
  Frames(1);  // play begins: the first tick
  ASSERT_EQ(State(), GAME_PLAY);
  EXPECT_GT(time->fontSize, size * 5 / 4) << "swells on the tick";
  EXPECT_LT(time->color.g, 0.5f) << "and turns red";
  Frames(60);
  EXPECT_LT(time->fontSize, size * 21 / 20) << "settles before the next second";
  Frames(4);
  EXPECT_GT(time->fontSize, size * 5 / 4) << "and swells again on the next";
  while (State() == GAME_PLAY) Frames(1);
  EXPECT_EQ(Played(kTick), 4 + 5) << "the countdown's four, then one for each of the last five seconds";
  EXPECT_EQ(time->fontSize, size) << "back to normal once the level is over";
  EXPECT_EQ(time->color.g, colour.g);
  std::vector<int> lefts;
  for (const auto& w : Events("time_warning")) lefts.push_back(w["left"]);
  EXPECT_EQ(lefts, (std::vector<int>{5, 4, 3, 2, 1}));
}

TEST_F(LevelFeedbackTest, AKillPlaysTheEnemysDeathSound) {
  EditConfig([](nlohmann::json& c) {
    for (auto& e : c["Game_Scenes"][0]["Enemies"]) e["DieSoundPath"] = "AudioClips/Quillmark/Enemies/Die/zap";
    c["Game_Scenes"][0]["Enemies"][1]["DieSoundPath"] = "";  // a silent one
  });
  StartPlaying(kFive, kLevel60s);
  Frames(2);
  for (const char* id : {"e0", "e1", "e2"}) {
    GameEnemy* e = EnemyWithId(id);
    ASSERT_NE(e, nullptr) << id;
    e->DestroyEnemy(true);
  }
  Frames(1);
  EXPECT_EQ(Played("AudioClips/Quillmark/Enemies/Die/zap"), 2);
  const auto sounds = Events("enemy_die_sound");
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0]["id"], "e0");
  EXPECT_EQ(sounds[1]["id"], "e2");
  EXPECT_EQ(sounds[0]["clip"], "AudioClips/Quillmark/Enemies/Die/zap");
}

TEST_F(LevelFeedbackTest, AtMostThreeEnemyVoicesLoopAtOnce) {
  EditConfig([](nlohmann::json& c) {
    c["Game_Scenes"][0]["NumberEnemiesDisplay"] = 5;
    for (auto& e : c["Game_Scenes"][0]["Enemies"]) e["DisplaySoundPath"] = "AudioClips/Quillmark/Enemies/Display/buzz";
  });
  StartPlaying(kFive, kLevel60s);
  Frames(2);
  ASSERT_EQ(Enemies().size(), 5u);
  auto voices = [] {
    int n = 0;
    for (GameEnemy* e : Enemies()) n += e->EnemySound && e->EnemySound->isPlaying();
    return n;
  };
  EXPECT_EQ(voices(), GameEnemy::kMaxLoopingVoices);
  // A voice that leaves makes room for the enemy that comes in its place.
  for (GameEnemy* e : Enemies())
    if (e->EnemySound && e->EnemySound->isPlaying()) {
      Leave(e);
      break;
    }
  Frames(2);
  EXPECT_EQ(Enemies().size(), 5u);
  EXPECT_EQ(voices(), GameEnemy::kMaxLoopingVoices);
}

TEST_F(LevelFeedbackTest, TheResultPanelCountsTheScoreUpAndAddsItsStarsOneByOne) {
  GameManager* gm = StartPlaying(kFive, kLevel60s);
  EndWith(gm, 18);  // 180 %: three stars, no offer
  ResultScreen* r = gm->m_resultScreen.get();
  ASSERT_TRUE(r->object()->activeInHierarchy());
  const std::string icons = "Sprites/Quillmark/UI/MessageBox/";
  EXPECT_EQ(r->m_starIcon->sprite->path, icons + "zero_star");
  EXPECT_NE(r->m_scoreTxt->text, "Score: 18 / 10");
  std::vector<std::string> iconSteps{r->m_starIcon->sprite->path}, scoreSteps{r->m_scoreTxt->text};
  // The comment ("Super gunner!") sums up the result: it shows only once the score and stars are in.
  auto commentShown = [r] { return r->m_commentTxt->object()->activeInHierarchy() && !r->m_commentTxt->text.empty(); };
  int commentEarly = 0;
  for (int f = 0; f < static_cast<int>(r->RevealSeconds() * 64) + 16; ++f) {
    if (commentShown() && (r->m_scoreTxt->text != "Score: 18 / 10" || iconSteps.size() < 4)) ++commentEarly;
    Frames(1);
    if (iconSteps.back() != r->m_starIcon->sprite->path) iconSteps.push_back(r->m_starIcon->sprite->path);
    if (scoreSteps.back() != r->m_scoreTxt->text) scoreSteps.push_back(r->m_scoreTxt->text);
  }
  EXPECT_EQ(commentEarly, 0) << "frames with the comment up before the score and stars are in";
  EXPECT_TRUE(commentShown());
  EXPECT_EQ(iconSteps, (std::vector<std::string>{icons + "zero_star", icons + "one_star", icons + "two_star",
                                                 icons + "three_star"}));
  EXPECT_GT(scoreSteps.size(), 5u) << "counted up";
  EXPECT_EQ(scoreSteps.back(), "Score: 18 / 10");
  EXPECT_EQ(Played("AudioClips/Quillmark/Enemies/Die/pop"), 3) << "a sound for each star";
}

}  // namespace
}  // namespace tb::test
