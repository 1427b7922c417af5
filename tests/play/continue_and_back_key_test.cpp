// Continue offers and the back key around them, through the real play scene: an offer is made only
// when it gives a point to score and a second to play, and counts the stars the result then shows;
// the back key gives up an ad request that only waits, and a request never waits for ever; the
// back key in a continue's countdown pauses instead of leaving, and the countdown goes on after;
// the keys that show an ad at any moment are a developer's switch.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ads/ads_manager.h"
#include "engine/platform/ads.h"
#include "persistence/locale_manager.h"
#include "persistence/save_manager.h"
#include "play/play_fixture.h"
#include "scoring/result_screen.h"
#include "screens/game_setting_controller.h"
#include "screens/in_game_menu.h"
#include "screens/message_box.h"
#include "support/case_name.h"

namespace tb::test {
namespace {

constexpr const char* kGameId = "tarrowby-test";
constexpr int kLevel5s = 0;   // scene "five", level Id 1: 5 s, target 10
constexpr int kLevel60s = 4;  // scene "five", level Id 5: 60 s, target 10

class ContinueAndBackKeyTest : public PlayTest {
 protected:
  static int SavedLevelStars(int levelId) {
    auto level = SaveManager::Instance().GetLevel(kGameId, "five", levelId);
    return level ? level->highestStartNumber : -1;
  }

  void Back() {
    Input::FeedKeyDown(Key::Back);
    Frames(1);
  }
};

// ------------------------------------------------------------------ offers that give something

struct ContinueOfferCase {
  const char* name;
  int level, levelId;
  int score;
  int savedStars;
  const char* message;  // the offer, or nullptr for the result at once
  int resultStars;      // the result screen's and the saved level's stars (-1: not saved)
};

const ContinueOfferCase kContinueOfferCases[] = {
    // 17 is 170 %: 2.8 stars, and the third star's threshold 17.5 cut to 17 is already reached.
    {"on the next threshold cut to whole points", kLevel60s, 5, 17, 5, nullptr, 2},
    // One point short on a 5 s level: 1 point x 5 s / 10 points is 0 s to play.
    {"lost by one with no second to give", kLevel5s, 1, 9, 1, nullptr, -1},
    // 1.8 stars: 1 star earned, the second 1 point away; 60 s x 1 / 15 = 4 s.
    {"a star earned and the next within reach", kLevel60s, 5, 14, 5,
     "You earned 1 star.\r\nWatch an ad to play 4 more seconds and score 1 more for the next star?", 1},
};

class ContinueOfferTest : public ContinueAndBackKeyTest, public ::testing::WithParamInterface<ContinueOfferCase> {};

TEST_P(ContinueOfferTest, AnOfferGivesAPointAndASecondAndCountsTheStarsTheResultShowsAndTheSaveKeeps) {
  const ContinueOfferCase& c = GetParam();
  UseAds(LocalAdsMode::Finish);
  SaveStarTotal(c.savedStars);
  GameManager* gm = StartPlaying(kFive, c.level);
  EndWith(gm, c.score);
  ASSERT_EQ(State(), LEVEL_FINISH);
  if (c.message) {
    ASSERT_TRUE(Shown(gm->m_messageBox.get()));
    EXPECT_EQ(gm->m_messageBox->m_txtMessage->text, c.message);
    Tap(gm->m_messageBox->m_noButton->object());  // give up
  } else {
    EXPECT_FALSE(Shown(gm->m_messageBox.get())) << gm->m_messageBox->m_txtMessage->text;
  }
  ASSERT_TRUE(Shown(gm->m_resultScreen.get()));
  if (c.resultStars >= 0) {
    const char* comments[] = {"TEXT_RESULT_CHICKEN_GUNNER", "TEXT_RESULT_BEGINER_GUNNER", "TEXT_RESULT_MEDIUM_GUNNER",
                              "TEXT_RESULT_SUPER_GUNNER"};
    EXPECT_EQ(gm->m_resultScreen->m_commentTxt->text, LocaleManager::GetLocalizedString(comments[c.resultStars]))
        << "the result's stars";
    EXPECT_EQ(SavedLevelStars(c.levelId), c.resultStars);
  }
  EXPECT_EQ(SavedStarTotal(), c.savedStars + std::max(c.resultStars, 0)) << "no star spent on an offer";
}

INSTANTIATE_TEST_SUITE_P(ContinueAndBackKey, ContinueOfferTest, ::testing::ValuesIn(kContinueOfferCases),
                         CaseName<ContinueOfferCase>);

// ------------------------------------------------------------------ an ad request that only waits

struct BackDuringAdRequestCase {
  const char* name;
  LocalAdsMode whenAccepted;  // the service as the player accepts the offer
  bool back;                  // the back key while the request waits; else left alone
};

const BackDuringAdRequestCase kBackDuringAdRequestCases[] = {
    {"the placement stopped being ready, back", LocalAdsMode::None, true},
    {"the placement stopped being ready, left alone", LocalAdsMode::None, false},
    {"no content, back", LocalAdsMode::NoContent, true},
};

class BackDuringAdRequestTest : public ContinueAndBackKeyTest,
                                public ::testing::WithParamInterface<BackDuringAdRequestCase> {};

TEST_P(BackDuringAdRequestTest, BackGivesUpAnAdRequestThatOnlyWaitsAndNoRequestWaitsForEver) {
  const BackDuringAdRequestCase& c = GetParam();
  World::RegisterScene("SelectScene_multiple", [] { SceneObject::Create("Selection"); });
  UseAds(LocalAdsMode::Ready);  // ready when the offer is made
  GameManager* gm = StartPlaying(kFive, kLevel60s);
  EndWith(gm, 8);  // a narrow loss, no star to spend: the ad offer
  ASSERT_TRUE(Shown(gm->m_messageBox.get()));
  ASSERT_EQ(gm->m_messageBox->m_txtYes->text, "Watch ad");
  UseAds(c.whenAccepted);
  Tap(gm->m_messageBox->m_yesButton->object());  // the request starts in the tap's second frame
  Frames(28);
  ASSERT_TRUE(AdsManager::Instance()->IsWaiting());
  if (c.back) {
    Back();
  } else {
    Frames(7 * 64 - 28 - 8);
    EXPECT_TRUE(AdsManager::Instance()->IsWaiting()) << "the wait for readiness lasts 7 s";
    EXPECT_FALSE(Shown(gm->m_resultScreen.get()));
    Frames(10);
  }
  EXPECT_TRUE(Shown(gm->m_resultScreen.get())) << "the level end goes on as if no ad was available";
  EXPECT_FALSE(AdsManager::Instance()->IsBusy());
  EXPECT_EQ(State(), LEVEL_FINISH) << "giving up the wait does not leave the level";
  EXPECT_EQ(GameManager::Instance(), gm);
  Back();  // the key is the result screen's again: back to the selection
  EXPECT_EQ(State(), SELECT_GAME_SCENE_AND_LEVEL);
}

INSTANTIATE_TEST_SUITE_P(ContinueAndBackKey, BackDuringAdRequestTest, ::testing::ValuesIn(kBackDuringAdRequestCases),
                         CaseName<BackDuringAdRequestCase>);

TEST_F(ContinueAndBackKeyTest, ATestKeysAdWithNoAdReadyDoesNotTakeTheBackKeyForTheLevel) {
  AdsManager::SetTestKeys(true);
  UseAds(LocalAdsMode::None);
  GameManager* gm = StartPlaying(kFive, kLevel60s);
  Input::FeedKeyDown(Key::A);
  Frames(10);
  ASSERT_TRUE(AdsManager::Instance()->IsWaiting());
  Back();  // gives up the wait
  EXPECT_FALSE(AdsManager::Instance()->IsBusy());
  EXPECT_EQ(State(), GAME_PLAY);
  Back();
  EXPECT_EQ(State(), GAME_PAUSED);
  EXPECT_TRUE(Shown(gm->m_ingameMenu.get()));
}

// ------------------------------------------------------------------ the countdown of a continue

enum class Paid { Star, Ad };
enum class Resume { ContinueButton, CloseButton, BackAgain, SettingsClosed };
struct BackInContinueCountdownCase {
  const char* name;
  Paid paid;
  Resume resume;
};

const BackInContinueCountdownCase kBackInContinueCountdownCases[] = {
    {"a star, continue", Paid::Star, Resume::ContinueButton},
    {"a star, close", Paid::Star, Resume::CloseButton},
    {"a star, back again", Paid::Star, Resume::BackAgain},
    {"a star, the settings opened and closed", Paid::Star, Resume::SettingsClosed},
    {"an ad, continue", Paid::Ad, Resume::ContinueButton},
    {"an ad, close", Paid::Ad, Resume::CloseButton},
};

class BackInContinueCountdownTest : public ContinueAndBackKeyTest,
                                    public ::testing::WithParamInterface<BackInContinueCountdownCase> {};

TEST_P(BackInContinueCountdownTest, BackInAContinuesCountdownPausesAndTheCountdownGoesOnAfter) {
  const BackInContinueCountdownCase& c = GetParam();
  UseAds(LocalAdsMode::Finish);
  SaveStarTotal(c.paid == Paid::Star ? 1 : 0);
  GameManager* gm = StartPlaying(kFive, kLevel60s);
  EndWith(gm, 8);  // 12 s more for 2 points
  ASSERT_TRUE(Shown(gm->m_messageBox.get()));
  ASSERT_EQ(gm->m_messageBox->m_txtYes->text, c.paid == Paid::Star ? "Use 1 star" : "Watch ad");
  Tap(gm->m_messageBox->m_yesButton->object());
  FramesWhile(LEVEL_FINISH, 64);
  ASSERT_EQ(State(), READY_TO_PLAY);
  Frames(64);  // 2 s of the 3 s countdown left
  const float left = gm->m_readyRemainingTime;
  ASSERT_GT(left, 1.5f);

  Back();
  ASSERT_EQ(State(), GAME_PAUSED) << "the pause menu, as in play";
  EXPECT_TRUE(Shown(gm->m_ingameMenu.get()));
  EXPECT_EQ(GameManager::Instance(), gm) << "still in the level";
  Frames(5 * 64);
  EXPECT_FLOAT_EQ(gm->m_readyRemainingTime, left) << "the countdown stands still behind the menu";
  EXPECT_EQ(SavedStarTotal(), 0) << "the star paid stays spent, and the continue stays paid";

  switch (c.resume) {
    case Resume::ContinueButton:
      Tap(gm->m_ingameMenu->m_btnContinue->object());
      break;
    case Resume::CloseButton:
      Tap(gm->m_ingameMenu->m_btnClose->object());
      break;
    case Resume::BackAgain:
      Back();
      break;
    case Resume::SettingsClosed:
      Tap(gm->m_ingameMenu->m_btnSetting->object());
      ASSERT_TRUE(Shown(gm->m_ingameMenu->m_settingController.get()));
      EXPECT_EQ(State(), GAME_PAUSED);
      Tap(gm->m_ingameMenu->m_settingController->m_btnClose->object());
      break;
  }
  EXPECT_FALSE(Shown(gm->m_ingameMenu.get()));
  EXPECT_EQ(State(), READY_TO_PLAY) << "the countdown goes on, not skipped";
  const int countdown = FramesWhile(READY_TO_PLAY, 4 * 64);
  EXPECT_NEAR(countdown, left * 64, 3) << "the rest of the countdown";
  ASSERT_EQ(State(), GAME_PLAY);
  EXPECT_EQ(gm->m_levelLimitTime, 12);
  const int played = FramesWhile(GAME_PLAY, 20 * 64);
  EXPECT_NEAR(played, 12 * 64, 2) << "the extra time paid for";
  EXPECT_EQ(State(), LEVEL_FINISH);
  EXPECT_FALSE(Shown(gm->m_messageBox.get())) << "no second offer";
  EXPECT_TRUE(Shown(gm->m_resultScreen.get()));
}

INSTANTIATE_TEST_SUITE_P(ContinueAndBackKey, BackInContinueCountdownTest,
                         ::testing::ValuesIn(kBackInContinueCountdownCases), CaseName<BackInContinueCountdownCase>);

// ------------------------------------------------------------------ the developer's ad keys

// The developer's ad-key switch on (true) or left at its default (false).
class AdKeysTest : public ContinueAndBackKeyTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AdKeysTest, TheAdKeysShowAnAdOnlyWhenTheDeveloperSwitchIsOn) {
  const bool on = GetParam();
  AdsManager::SetTestKeys(on);
  UseAds(LocalAdsMode::Ready);
  GameManager* gm = StartPlaying(kFive, kLevel60s);
  for (Key k : {Key::E, Key::A, Key::S}) {
    Input::FeedKeyDown(k);
    Frames(2);
    EXPECT_EQ(Provider().IsShowing(), on) << static_cast<int>(k);
    Frames(6 * 64);  // the placeholder ad, if any, is over
  }
  EXPECT_FALSE(Provider().IsShowing());
  EXPECT_EQ(GameManager::Instance(), gm);
}

INSTANTIATE_TEST_SUITE_P(ContinueAndBackKey, AdKeysTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "SwitchedOn" : "Default");
                         });

}  // namespace
}  // namespace tb::test
