// The score board: layouts chosen by Init, scores, the incremental star bar, the time bar, names.
#include "scoring/score_board.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/scene/scene_object.h"
#include "engine/ui/ui.h"
#include "persistence/locale_manager.h"
#include "support/fresh_run.h"

namespace tb::test {
namespace {

// A board with both panels and every named child, as the play scene builds it.
class ScoreBoardTest : public FreshRun {
 protected:
  ScoreBoard* board = nullptr;
  SceneObject* one = nullptr;
  SceneObject* two = nullptr;

  // The root and both panels end inactive, so the activeSelf checks after Open show what Open
  // itself switched on.
  void SetUp() override {
    FreshRun::SetUp();
    LocaleManager::Init();
    SceneObject* root = SceneObject::Create("ScoreBoard");
    root->AddComponent<Canvas>();
    board = root->AddComponent<ScoreBoard>();
    one = SceneObject::Create("ScoreBoard_1", root);
    for (const char* n : {"PlayerCurrentScore", "TargetScore", "RemainTime"}) Child(one, n)->AddComponent<Text>();
    for (const char* n : {"FullTime", "ScoreFullStar", "player_coins"}) Child(one, n)->AddComponent<Image>();
    two = SceneObject::Create("ScoreBoard_2", root);
    for (const char* n : {"PlayerScore", "BotScore", "RemainTime", "BotName", "PlayerName"})
      Child(two, n)->AddComponent<Text>();
    for (const char* n : {"bot_coins", "player_coins"}) Child(two, n)->AddComponent<Image>();
    one->SetActive(false);
    two->SetActive(false);
    board->m_scoreBoard_1 = one;
    board->m_scoreBoard_2 = two;
    root->SetActive(false);
  }

  static SceneObject* Child(SceneObject* parent, const char* name) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->AddComponent<UIRect>();
    return o;
  }
  // The lookup starts at the given panel, because RemainTime and player_coins exist under both.
  // The child must exist and carry a Text, since the result is used without a null check.
  static std::string TextOf(SceneObject* panel, const char* name) {
    return panel->FindChild(name)->GetComponent<Text>()->text;
  }
  float StarFill() const { return one->FindChild("ScoreFullStar")->GetComponent<Image>()->fillAmount(); }
  float TimeFill() const { return one->FindChild("FullTime")->GetComponent<Image>()->fillAmount(); }

  // The type, 1 or 2, picks the panel, and time is the full time that later fills are measured
  // against. OnlanguageChanged is called by hand, as it brings the names into the current
  // language.
  void Open(int type, int time, int target) {
    board->Init(type, time, target);
    board->OnlanguageChanged();
    board->Show();
    Step(1);
  }
};

TEST_F(ScoreBoardTest, LayoutOneShowsScoreTargetTimeAndEmptyStarBar) {
  Open(1, 60, 10);
  EXPECT_TRUE(one->activeSelf());
  EXPECT_FALSE(two->activeSelf());
  EXPECT_EQ(TextOf(one, "PlayerCurrentScore"), "0");
  EXPECT_EQ(TextOf(one, "TargetScore"), "10");
  EXPECT_EQ(TextOf(one, "RemainTime"), "60");
  EXPECT_FLOAT_EQ(TimeFill(), 1.f);
  EXPECT_FLOAT_EQ(StarFill(), 0.f);
  EXPECT_EQ(board->m_playerCoinsIcon->object(), one->FindChild("player_coins"));
  EXPECT_FALSE(board->m_botCoinsIcon);
}

TEST_F(ScoreBoardTest, LayoutTwoShowsBothScoresAndTheNamesInTheCurrentLanguage) {
  Open(2, 45, 10);
  EXPECT_FALSE(one->activeSelf());
  EXPECT_TRUE(two->activeSelf());
  EXPECT_EQ(TextOf(two, "PlayerScore"), "0");
  EXPECT_EQ(TextOf(two, "BotScore"), "0");
  EXPECT_EQ(TextOf(two, "RemainTime"), "45");
  EXPECT_EQ(TextOf(two, "BotName"), "Bot");
  EXPECT_EQ(TextOf(two, "PlayerName"), "You");
  EXPECT_EQ(board->m_botCoinsIcon->object(), two->FindChild("bot_coins"));
  EXPECT_EQ(board->m_playerCoinsIcon->object(), two->FindChild("player_coins"));
  LocaleManager::CurrentLanguage(std::string("Vietnamese"));
  board->OnlanguageChanged();
  // Compared with the table and then with the English text, so a lookup that stayed in English
  // would fail the second check.
  EXPECT_EQ(TextOf(two, "BotName"), LocaleManager::GetLocalizedString("BOT_NAME"));
  EXPECT_NE(TextOf(two, "BotName"), "Bot");

  // The first argument is true for the player and false for the bot. The player ends at 1 + 1 = 2
  // and the bot at 1 - 1 - 1 = -1, so a score may go below zero.
  board->IncreaseScore(false, 1);
  board->IncreaseScore(true, 1);
  board->IncreaseScore(true, 1);
  board->DecreaseScore(false);
  board->DecreaseScore(false);
  EXPECT_EQ(TextOf(two, "PlayerScore"), "2");
  EXPECT_EQ(TextOf(two, "BotScore"), "-1");
  EXPECT_EQ(board->GetPlayerScore(), 2);
  EXPECT_EQ(board->GetBotScore(), -1);
}

TEST_F(ScoreBoardTest, StarBarStepsForTargetTen) {
  Open(1, 60, 10);
  // Thirtieths of the bar after each point: 1 each up to the target, 2 each up to 150 %,
  // 4 each beyond, full from the 18th point on.
  const int expected[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 18, 20, 24, 28, 30, 30, 30};
  // Index 0 is the empty bar, so expected[points] needs no offset. After 11 points the bar is at
  // 10 + 2 = 12 thirtieths, after 16 at 20 + 4 = 24. The tolerance allows for rounding that adds
  // up over the single steps.
  for (int points = 1; points <= 20; ++points) {
    board->IncreaseScore(true, 1);
    EXPECT_NEAR(StarFill(), std::min(expected[points], 30) / 30.f, 1e-5f) << points << " points";
    EXPECT_EQ(TextOf(one, "PlayerCurrentScore"), std::to_string(points));
  }
  // The bar is never recomputed: a point lost at 19 takes the 4/30 step off the full bar.
  board->DecreaseScore(true);
  // Working the bar out afresh for 18 points would give 10 + 5 x 2 + 3 x 4 = 32 thirtieths, cut to
  // a full bar, so 26 can only come from subtracting one step.
  EXPECT_NEAR(StarFill(), 26 / 30.f, 1e-5f);
}

TEST_F(ScoreBoardTest, StepIsTheSinglePrecisionThirdOverTheTarget) {
  Open(1, 60, 10);
  // The checks are exact, so the order of operations counts: the third is rounded to float first,
  // then divided by the target, then doubled or quadrupled.
  const float third = 1.0f / 3.0f;
  EXPECT_EQ(board->ConvertAPointToStarPercent(), third / 10.f);  // at 0 points
  // Set directly to choose the range: 12 lies between the target 10 and 150 % of it, 16 lies
  // beyond.
  board->m_currentScore = 12;
  EXPECT_EQ(board->ConvertAPointToStarPercent(), third / 10.f * 2.f);
  board->m_currentScore = 16;
  EXPECT_EQ(board->ConvertAPointToStarPercent(), third / 10.f * 4.f);
}

TEST_F(ScoreBoardTest, BotPointsNeverMoveTheStarBar) {
  Open(1, 60, 10);
  // Lifts the bar off zero to 1/30, so that a stray step in either direction would show.
  board->IncreaseScore(true, 1);
  const float before = StarFill();
  board->IncreaseScore(false, 5);
  board->DecreaseScore(false);
  EXPECT_EQ(StarFill(), before);
  EXPECT_EQ(board->GetBotScore(), 4);
}

TEST_F(ScoreBoardTest, NegativeScoresLowerTheBarToEmptyAndShowTheSign) {
  Open(1, 60, 10);
  board->DecreaseScore(true);
  EXPECT_EQ(TextOf(one, "PlayerCurrentScore"), "-1");
  EXPECT_FLOAT_EQ(StarFill(), 0.f);
}

TEST_F(ScoreBoardTest, TimerBarShowsTruncatedSecondsAndTheFractionLeft) {
  Open(1, 60, 10);
  board->SetTimerBar(9.99f);
  EXPECT_EQ(TextOf(one, "RemainTime"), "9");
  // The label drops the fraction but the bar keeps it: 9.99 s of 60 s fills about 0.1665.
  EXPECT_FLOAT_EQ(TimeFill(), 9.99f / 60.f);
  board->SetTimerBar(0.4f);
  EXPECT_EQ(TextOf(one, "RemainTime"), "0");
}

TEST_F(ScoreBoardTest, TimerWithoutALabelOnlyMovesTheBar) {
  SceneObject::Destroy(one->FindChild("RemainTime"));
  // The label has to be gone before Open, so that the board is set up without it.
  Step(1);
  Open(1, 60, 10);
  EXPECT_FALSE(board->m_remainTimeText);
  board->SetTimerBar(30.f);
  EXPECT_FLOAT_EQ(TimeFill(), 0.5f);
}

TEST_F(ScoreBoardTest, ShowAndHideTheBoardObject) {
  Open(1, 60, 10);
  EXPECT_TRUE(board->object()->activeSelf());
  board->Hide();
  EXPECT_FALSE(board->object()->activeSelf());
}

}  // namespace
}  // namespace tb::test
