/*
 * Builds the result screen inside the test process on a small configuration and checks what it
 * shows and where its buttons lead. Init turns a score and a target into title, comment, stars and
 * score text; Show puts the screen up, after which a press of the replay button or the back key
 * changes the game state and, for the next level, the selected position. The loader and the state
 * manager are shared singletons, so the tests set and read the position there.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/scene/world.h"
#include "flow/game_loader.h"
#include "flow/game_state_manager.h"
#include "persistence/locale_manager.h"
#include "scenes/ui_kit.h"
#include "scenes/ui_panels.h"
#include "support/case_name.h"
#include "support/config_support.h"
#include "support/fresh_run.h"

namespace tb {
namespace {

// Two scenes of two levels each.
constexpr const char* kTwoScenes = R"({"GameId":"g","Game_Scenes":[
  {"Id":"a","Enemies":[],"GameLevels":[{"Id":1},{"Id":2}]},
  {"Id":"b","Enemies":[],"GameLevels":[{"Id":1},{"Id":2}]}]})";

class ResultScreenTest : public test::FreshRun {
 protected:
  void SetUp() override {
    FreshRun::SetUp();
    test::InstallConfig(kTwoScenes);
    LocaleManager::Init();
    World::BeginDeferAwake();
    screen = panels::BuildResultScreen(ui::Canvas("Canvas"), Template());
    World::EndDeferAwake();
  }
  // Expected texts go through the same lookup as the screen's own, so rewording a translation does
  // not break these tests.
  std::string L(const char* key) { return LocaleManager::GetLocalizedString(key); }
  ResultScreen* screen = nullptr;
};

TEST_F(ResultScreenTest, RatingTable) {
  struct Case {
    int score, target;
    const char* title;
    const char* comment;
    const char* icon;
  };
  // The title follows score >= target, the stars follow score / target: 0.9 gives none, 1.0 one,
  // 1.5 and 1.7 two, 1.8 three. With a target of 0, 3/0 is infinite and earns three stars, while
  // 0/0 fails every comparison and earns none, though 0 >= 0 still counts as completed.
  const Case cases[] = {
      {10, 10, "TEXT_LEVEL_COMPLETED", "TEXT_RESULT_BEGINER_GUNNER", "one_star"},
      {9, 10, "TEXT_LEVEL_FAILED", "TEXT_RESULT_CHICKEN_GUNNER", "zero_star"},
      {15, 10, "TEXT_LEVEL_COMPLETED", "TEXT_RESULT_MEDIUM_GUNNER", "two_star"},
      {17, 10, "TEXT_LEVEL_COMPLETED", "TEXT_RESULT_MEDIUM_GUNNER", "two_star"},
      {18, 10, "TEXT_LEVEL_COMPLETED", "TEXT_RESULT_SUPER_GUNNER", "three_star"},
      {3, 0, "TEXT_LEVEL_COMPLETED", "TEXT_RESULT_SUPER_GUNNER", "three_star"},   // beat a bot that scored 0
      {0, 0, "TEXT_LEVEL_COMPLETED", "TEXT_RESULT_CHICKEN_GUNNER", "zero_star"},  // 0/0 is not a number
  };
  // One screen takes all the rows in turn, so each Init must replace what the row before left
  // behind.
  for (const Case& c : cases) {
    screen->Init(c.score, c.target);
    EXPECT_EQ(screen->m_resultTxt->text, L(c.title)) << c.score << "/" << c.target;
    EXPECT_EQ(screen->m_commentTxt->text, L(c.comment)) << c.score << "/" << c.target;
    ASSERT_TRUE(screen->m_starIcon->sprite);
    EXPECT_EQ(screen->m_starIcon->sprite->path, std::string("Sprites/Quillmark/UI/MessageBox/") + c.icon);
  }
  screen->Init(18, 10);
  std::string expected = LocaleManager::ReplaceSymbolByValue(L("TEXT_RESULT_SCORE"), "%my_score", "18");
  expected = LocaleManager::ReplaceSymbolByValue(expected, "%target_score", "10");
  EXPECT_EQ(screen->m_scoreTxt->text, expected);
}

// A starting position and a score against a target of 10, then the caption, state and position
// expected after the button is pressed.
struct PositionCase {
  const char* name;
  int scene, level, score;
  const char* caption;
  GAME_STATE state;
  int nextScene, nextLevel;
};

// Indices count from 0 and both scenes have two levels, so level 1 is the last of its scene. A win
// at scene 0, level 1 moves on to scene 1, level 0; at scene 1, level 1 nothing follows, and the
// position stays.
const PositionCase kPositionCases[] = {
    {"won, the next level", 0, 0, 10, "TEXT_MENU_NEXT_LEVEL", RESET_GAME_PLAY, 0, 1},
    {"won the last level of a scene, the next scene", 0, 1, 10, "TEXT_MENU_NEXT_LEVEL", RESET_GAME_PLAY, 1, 0},
    {"won the last level of the last scene, a replay", 1, 1, 10, "TEXT_MENU_REPLAY", RESET_GAME_PLAY, 1, 1},
    {"failed, a replay", 0, 0, 9, "TEXT_MENU_REPLAY", RESET_GAME_PLAY, 0, 0},
};

class ResultScreenPositionTest : public ResultScreenTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(ResultScreenPositionTest, NextLevelOrReplayByPosition) {
  const PositionCase& c = GetParam();
  GameLoader::Instance()->m_selectedSceneIdx = c.scene;
  GameLoader::Instance()->m_selectedLevel = c.level;
  screen->Init(c.score, 10);
  screen->Show();
  EXPECT_EQ(screen->m_replayText->text, L(c.caption));
  screen->m_replayBtn->Press();
  // No frame is stepped after the press, so the handler itself must have set the state and the
  // position.
  EXPECT_EQ(GameStateManager::Instance()->m_gameState(), c.state);
  EXPECT_EQ(GameLoader::Instance()->m_selectedSceneIdx, c.nextScene);
  EXPECT_EQ(GameLoader::Instance()->m_selectedLevel, c.nextLevel);
}

INSTANTIATE_TEST_SUITE_P(ResultScreen, ResultScreenPositionTest, ::testing::ValuesIn(kPositionCases),
                         test::CaseName<PositionCase>);

TEST_F(ResultScreenTest, BackKeyActsAsTheMainMenuButtonAndTheSoundFitsTheResult) {
  screen->Init(9, 10);
  screen->Show();
  EXPECT_TRUE(screen->object()->activeSelf());
  screen->HandleBackKey();
  EXPECT_FALSE(screen->object()->activeSelf());
  EXPECT_EQ(GameStateManager::Instance()->m_gameState(), SELECT_GAME_SCENE_AND_LEVEL);
  ASSERT_TRUE(screen->mSound);
  EXPECT_EQ(screen->mSound->clip, nullptr) << "played once as a one-shot, not as the source's own clip";
}

}  // namespace
}  // namespace tb
