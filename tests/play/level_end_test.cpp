// The end of a level through the real play scene: the continue offers (stars or an ad, at most once
// per play), the failure count that shows an ad every second failure, the result screen, and saving
// with the star total and the unlocks. Ads come from the local provider in a chosen mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "engine/platform/ads.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/scene/handle.h"
#include "persistence/save_manager.h"
#include "play/play_fixture.h"
#include "scoring/result_screen.h"
#include "scoring/star_manager.h"
#include "screens/message_box.h"
#include "support/case_name.h"
#include "targets/gif_object.h"

namespace tb::test {
namespace {

constexpr const char* kGameId = "tarrowby-test";
constexpr int kLevel5s = 0;   // scene "five", level Id 1: 5 s, target 10
constexpr int kBotLevel = 1;  // scene "five", level Id 2: player against the bot, target 10
constexpr int kLevel60s = 4;  // scene "five", level Id 5: 60 s, target 10

class LevelEndTest : public PlayTest {
 protected:
  // The text the placeholder ad's panel tells the player, "" when no panel shows.
  static std::string AdPanelMessage() {
    SceneObject* o = World::Find("LocalAdPanel");
    for (const char* name : {"Shade", "Panel", "Message"}) {
      SceneObject* next = nullptr;
      for (SceneObject* c : o ? o->children() : std::vector<SceneObject*>{})
        if (c->name() == name) next = c;
      o = next;
    }
    const Text* t = o ? o->GetComponent<Text>() : nullptr;
    return t ? t->text : std::string();
  }
  static bool BoxShown(GameManager* gm) { return Shown(gm->m_messageBox.get()); }
  static bool ResultShown(GameManager* gm) { return Shown(gm->m_resultScreen.get()); }
};

// ------------------------------------------------------------------ offers

struct OfferCase {
  const char* name;
  int level;
  int player, bot;
  int savedStars;  // -1: the game has no saved record
  LocalAdsMode ads;
  const char* message;  // the offer shown, or nullptr for none
  const char* yes;
  const char* no;
  int failedCount;  // after the end
};

const OfferCase kOfferCases[] = {
    {"lost close, a star saved", kLevel60s, 8, 0, 1, LocalAdsMode::Finish,
     "So close!\r\nSpend 1 star to play 12 more seconds?", "Use 1 star", "Give up", 0},
    {"lost close, a star saved, no ad", kLevel60s, 8, 0, 1, LocalAdsMode::None,
     "So close!\r\nSpend 1 star to play 12 more seconds?", "Use 1 star", "Give up", 0},
    {"lost close, no star saved, an ad", kLevel60s, 8, 0, 0, LocalAdsMode::Finish,
     "Only 2 more to go!\r\nWatch an ad to play 12 more seconds?", "Watch ad", "Give up", 0},
    {"lost close, never saved, an ad", kLevel60s, 8, 0, -1, LocalAdsMode::Finish,
     "Only 2 more to go!\r\nWatch an ad to play 12 more seconds?", "Watch ad", "Give up", 0},
    {"lost close, no star, no ad", kLevel60s, 8, 0, 0, LocalAdsMode::None, nullptr, nullptr, nullptr, 1},
    {"lost close, no star, ad without content", kLevel60s, 8, 0, 0, LocalAdsMode::NoContent,
     "Only 2 more to go!\r\nWatch an ad to play 12 more seconds?", "Watch ad", "Give up", 0},
    {"lost, not close", kLevel60s, 7, 0, 5, LocalAdsMode::Finish, nullptr, nullptr, nullptr, 1},
    // 1.8 stars: the "%star" is the whole stars the result shows (1); 60 s x 1 / 15 points = 4 s.
    {"won, a star within reach, an ad", kLevel60s, 14, 0, 5, LocalAdsMode::Finish,
     "You earned 1 star.\r\nWatch an ad to play 4 more seconds and score 1 more for the next star?", "Watch ad",
     "No thanks", 0},
    {"won, a star within reach, no ad", kLevel60s, 14, 0, 5, LocalAdsMode::None, nullptr, nullptr, nullptr, 0},
    {"won, next star out of reach", kLevel60s, 13, 0, 5, LocalAdsMode::Finish, nullptr, nullptr, nullptr, 0},
    {"bot level won", kBotLevel, 12, 11, 5, LocalAdsMode::Finish, nullptr, nullptr, nullptr, 0},
    {"bot level tied", kBotLevel, 11, 11, 5, LocalAdsMode::Finish, nullptr, nullptr, nullptr, 1},
    {"bot level lost close", kBotLevel, 9, 10, 5, LocalAdsMode::Finish, nullptr, nullptr, nullptr, 1},
};

class LevelEndOfferTest : public LevelEndTest, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(LevelEndOfferTest, OffersByCase) {
  const OfferCase& c = GetParam();
  UseAds(c.ads);
  if (c.savedStars >= 0) SaveStarTotal(c.savedStars);
  GameManager* gm = StartPlaying(kFive, c.level);
  ASSERT_EQ(gm->m_isPlayWithBot, c.level == kBotLevel);
  EndWith(gm, c.player, c.bot);
  EXPECT_EQ(State(), LEVEL_FINISH);
  MessageBox* box = gm->m_messageBox.get();
  if (c.message) {
    EXPECT_TRUE(BoxShown(gm));
    EXPECT_EQ(box->m_type, OK_CANCEL);
    EXPECT_EQ(box->m_txtMessage->text, c.message);
    EXPECT_EQ(box->m_txtTitle->text, std::string(c.yes) == "Use 1 star" ? "Extra time" : "Keep playing?");
    EXPECT_EQ(box->m_txtYes->text, c.yes);
    EXPECT_EQ(box->m_txtNo->text, c.no);
    EXPECT_TRUE(box->m_yesButton->object()->activeInHierarchy());
    EXPECT_TRUE(box->m_noButton->object()->activeInHierarchy());
    EXPECT_FALSE(ResultShown(gm)) << "the result waits for the answer";
  } else {
    EXPECT_FALSE(BoxShown(gm));
    EXPECT_TRUE(ResultShown(gm));
  }
  EXPECT_EQ(GameManager::m_levelFailedCount, c.failedCount);
  EXPECT_FALSE(Provider().IsShowing()) << "no ad before the player asks for one";
}

INSTANTIATE_TEST_SUITE_P(LevelEnd, LevelEndOfferTest, ::testing::ValuesIn(kOfferCases), CaseName<OfferCase>);

// The offer given up: a star's (true) or an ad's (false).
class LevelEndGiveUpTest : public LevelEndTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LevelEndGiveUpTest, GivingUpAnOfferCountsTheFailureAndShowsTheResult) {
  const bool starOffer = GetParam();
  UseAds(LocalAdsMode::Finish);
  SaveStarTotal(starOffer ? 1 : 0);
  GameManager* gm = StartPlaying(kFive, kLevel60s);
  EndWith(gm, 8);
  ASSERT_TRUE(BoxShown(gm));
  Tap(gm->m_messageBox->m_noButton->object());
  EXPECT_FALSE(BoxShown(gm));
  EXPECT_TRUE(ResultShown(gm));
  EXPECT_EQ(GameManager::m_levelFailedCount, 1);
  EXPECT_EQ(SavedStarTotal(), starOffer ? 1 : 0) << "nothing spent";
  EXPECT_FALSE(Provider().IsShowing());
  EXPECT_EQ(State(), LEVEL_FINISH);
}

INSTANTIATE_TEST_SUITE_P(LevelEnd, LevelEndGiveUpTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "StarOffer" : "AdOffer");
                         });

TEST_F(LevelEndTest, AnOfferCoveredByTheNoNetworkMessageComesBackAfterARetry) {
  UseAds(LocalAdsMode::Finish);
  SaveStarTotal(1);
  GameManager* gm = StartPlaying(kFive, kLevel60s);
  EndWith(gm, 8);
  ASSERT_TRUE(BoxShown(gm));
  const std::string offer = gm->m_messageBox->m_txtMessage->text;
  Network::SetOverride(false);
  Frames(2);
  EXPECT_EQ(State(), GAME_PAUSED);
  EXPECT_NE(gm->m_messageBox->m_txtMessage->text, offer);
  Network::SetOverride(true);
  Tap(gm->m_messageBox->m_noButton->object());  // "Retry"
  Frames(1);
  EXPECT_EQ(State(), LEVEL_FINISH);
  ASSERT_TRUE(BoxShown(gm)) << "the level must not be left without a way on";
  EXPECT_EQ(gm->m_messageBox->m_txtMessage->text, offer);
  Tap(gm->m_messageBox->m_noButton->object());  // give up
  EXPECT_TRUE(ResultShown(gm));
}

// ------------------------------------------------------------------ continuing

TEST_F(LevelEndTest, AcceptingTheStarOfferSpendsAStarAndPlaysOnForTheExtraTimeWithTheScoreKept) {
  UseAds(LocalAdsMode::Finish);
  SaveStarTotal(3);
  GameManager* gm = StartPlaying(kFive, kLevel60s);
  EndWith(gm, 8);
  ASSERT_TRUE(BoxShown(gm));
  Frames(5);  // the player takes a moment; the level waits
  EXPECT_EQ(State(), LEVEL_FINISH);

  gm->m_messageBox->m_yesButton->Press();
  EXPECT_FALSE(BoxShown(gm));
  EXPECT_FALSE(ResultShown(gm));
  EXPECT_EQ(State(), READY_TO_PLAY);
  EXPECT_FLOAT_EQ(gm->m_readyRemainingTime, 3.0f);
  EXPECT_TRUE(gm->m_readyText->object()->activeSelf());
  EXPECT_TRUE(gm->m_readyTiming->object()->activeSelf());
  EXPECT_EQ(gm->m_levelLimitTime, 12) << "timeToEarn: (10 - 8) x 60 / 10";
  EXPECT_FLOAT_EQ(gm->m_playingTime, 0.f);
  EXPECT_FALSE(gm->m_allowExtraTime);
  EXPECT_EQ(gm->m_scorePanel->m_currentScore, 8);

  // Spent and written: the file read back holds the new total, and the counter shows it.
  EXPECT_EQ(SavedStarTotal(), 2);
  EXPECT_EQ(gm->mGameStarAmount->text, "2");
  SaveManager::Instance().LoadFromFile();
  EXPECT_EQ(SavedStarTotal(), 2);

  // 3.0 s of countdown (192 frames of 1/64 s), not the 3.5 s of the level start.
  EXPECT_EQ(FramesWhile(READY_TO_PLAY, 1000), 192);
  ASSERT_EQ(State(), GAME_PLAY);
  EXPECT_EQ(gm->m_readyTiming->text, "Go!") << "held half a second into play";
  EXPECT_FALSE(gm->m_readyText->object()->activeSelf());
  EXPECT_EQ(gm->m_scorePanel->m_currentScore, 8);

  // Then 12 s of play; the frame that started play already counted one.
  EXPECT_EQ(FramesWhile(GAME_PLAY, 2000), 12 * 64 - 1);
  EXPECT_EQ(State(), LEVEL_FINISH);
  EXPECT_FLOAT_EQ(gm->m_playingTime, 12.f);
}

struct AfterContinueCase {
  const char* name;
  LocalAdsMode ads;
  int savedStars;
};

const AfterContinueCase kAfterContinueCases[] = {
    AfterContinueCase{"continued for a star", LocalAdsMode::Finish, 2},
    AfterContinueCase{"continued after an ad", LocalAdsMode::Finish, 0},
    AfterContinueCase{"continued after a skipped ad", LocalAdsMode::Skip, 0},
};

class LevelEndAfterContinueTest : public LevelEndTest, public ::testing::WithParamInterface<AfterContinueCase> {};

TEST_P(LevelEndAfterContinueTest, AfterAContinueTheNextEndMakesNoOffer) {
  const AfterContinueCase& c = GetParam();
  UseAds(c.ads);
  SaveStarTotal(c.savedStars);
  GameManager* gm = StartPlaying(kFive, kLevel60s);
  EndWith(gm, 8);
  ASSERT_TRUE(BoxShown(gm));
  gm->m_messageBox->m_yesButton->Press();
  FramesWhile(LEVEL_FINISH, 10);  // the ad, when there is one, ends in the next frame
  ASSERT_EQ(State(), READY_TO_PLAY);
  FramesWhile(READY_TO_PLAY, 1000);
  // Still lost by the same narrow margin, with a star and an ad at hand: no offer this time.
  EndWith(gm, 9);
  EXPECT_EQ(State(), LEVEL_FINISH);
  EXPECT_FALSE(BoxShown(gm));
  EXPECT_TRUE(ResultShown(gm));
  EXPECT_EQ(GameManager::m_levelFailedCount, 1);
  EXPECT_FALSE(Provider().IsShowing());
}

INSTANTIATE_TEST_SUITE_P(LevelEnd, LevelEndAfterContinueTest, ::testing::ValuesIn(kAfterContinueCases),
                         CaseName<AfterContinueCase>);

struct AcceptedAdCase {
  const char* name;
  LocalAdsMode ads;
  int frames;  // enough for the outcome
  bool continues;
};

const AcceptedAdCase kAcceptedAdCases[] = {
    {"finished", LocalAdsMode::Finish, 2, true},
    {"skipped", LocalAdsMode::Skip, 2, true},
    {"played to its end", LocalAdsMode::Ready, 6 * 64, true},
    {"failed", LocalAdsMode::Fail, 2, false},
    {"no content within 7 s", LocalAdsMode::NoContent, 7 * 64 + 2, false},
};

class LevelEndAcceptedAdTest : public LevelEndTest, public ::testing::WithParamInterface<AcceptedAdCase> {};

TEST_P(LevelEndAcceptedAdTest, AnAcceptedAdContinuesWhenFinishedOrSkippedAndEndsTheLevelWhenItFails) {
  const AcceptedAdCase& c = GetParam();
  UseAds(c.ads);
  GameManager* gm = StartPlaying(kFive, kLevel60s);
  EndWith(gm, 8);
  ASSERT_TRUE(BoxShown(gm));
  gm->m_messageBox->m_yesButton->Press();
  EXPECT_FALSE(gm->m_allowExtraTime);
  EXPECT_FALSE(BoxShown(gm));
  Frames(1);
  // The frozen level is seen to wait while the ad is fetched; a shown ad tells that play goes on.
  EXPECT_EQ(gm->m_adWaitIndicator->activeInHierarchy(), c.ads == LocalAdsMode::NoContent);
  if (c.ads == LocalAdsMode::Ready) {
    EXPECT_EQ(AdPanelMessage(), "Your game goes on right after this.");
  }
  for (int f = 0; f < c.frames && State() == LEVEL_FINISH; ++f) Frames(1);
  EXPECT_FALSE(gm->m_adWaitIndicator->activeInHierarchy()) << "the wait is over";
  if (c.continues) {
    EXPECT_EQ(State(), READY_TO_PLAY);
    EXPECT_GT(gm->m_readyRemainingTime, 3.0f - 2.5f / 64.f);
    EXPECT_LE(gm->m_readyRemainingTime, 3.0f);
    EXPECT_EQ(gm->m_levelLimitTime, 12);
    EXPECT_EQ(gm->m_scorePanel->m_currentScore, 8);
    EXPECT_FALSE(ResultShown(gm));
  } else {
    EXPECT_EQ(State(), LEVEL_FINISH);
    EXPECT_TRUE(ResultShown(gm));
  }
  EXPECT_EQ(GameManager::m_levelFailedCount, 0) << "an accepted offer is not a counted failure";
  EXPECT_FALSE(Provider().IsShowing());
}

INSTANTIATE_TEST_SUITE_P(LevelEnd, LevelEndAcceptedAdTest, ::testing::ValuesIn(kAcceptedAdCases),
                         CaseName<AcceptedAdCase>);

// ------------------------------------------------------------------ failure count

TEST_F(LevelEndTest, EverySecondFailureShowsAnAdBeforeTheResult) {
  UseAds(LocalAdsMode::Ready);  // the placeholder ad runs its 5 s
  GameManager* gm = StartPlaying(kFive, kLevel60s);
  EndWith(gm, 2);  // far from the target: no offer
  EXPECT_TRUE(ResultShown(gm)) << "first failure: the result at once";
  EXPECT_FALSE(Provider().IsShowing());
  EXPECT_EQ(GameManager::m_levelFailedCount, 1);

  // Replay from the result screen: the play scene is loaded afresh, the count stays.
  // (Identity by tracked id: the new manager may well sit at the freed one's address.)
  const Ref<GameManager> first(gm);
  const TrackedId firstId = gm->trackedId();
  gm->m_resultScreen->m_replayBtn->Press();
  Frames(2);
  GameManager* again = GameManager::Instance();
  ASSERT_FALSE(first) << "the first play's manager went with its scene";
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again->trackedId(), firstId);
  ASSERT_EQ(State(), READY_TO_PLAY);
  EXPECT_EQ(GameManager::m_levelFailedCount, 1);
  FramesWhile(READY_TO_PLAY, 1000);
  EndWith(again, 2);
  EXPECT_FALSE(ResultShown(again)) << "second failure: the ad comes first";
  Frames(1);
  EXPECT_TRUE(Provider().IsShowing());
  EXPECT_EQ(GameManager::m_levelFailedCount, 0);
  EXPECT_TRUE(again->m_shouldShowResultScreen);
  EXPECT_EQ(AdPanelMessage(), "Your result comes right after this.") << "the result comes next, not more play";
  Frames(5 * 64 - 8);
  EXPECT_FALSE(ResultShown(again));
  Frames(16);
  EXPECT_FALSE(Provider().IsShowing());
  EXPECT_TRUE(ResultShown(again));
  EXPECT_FALSE(again->m_shouldShowResultScreen);
  EXPECT_EQ(GameManager::m_levelFailedCount, 0);
  EXPECT_EQ(State(), LEVEL_FINISH);
}

TEST_F(LevelEndTest, WithoutAnAdTheCountKeepsGrowingAndTheNextEndWithAnAdShowsOneEvenWhenWon) {
  UseAds(LocalAdsMode::None);
  for (int i = 1; i <= 3; ++i) {
    GameManager* gm = i == 1 ? StartPlaying(kFive, kLevel60s) : GameManager::Instance();
    EndWith(gm, 2);
    EXPECT_TRUE(ResultShown(gm));
    EXPECT_EQ(GameManager::m_levelFailedCount, i);
    gm->m_resultScreen->m_replayBtn->Press();
    Frames(2);
    FramesWhile(READY_TO_PLAY, 1000);
  }
  // Ads are back; this level is won, which counts nothing, but the count of 3 calls for the ad.
  UseAds(LocalAdsMode::Finish);
  GameManager* gm = GameManager::Instance();
  EndWith(gm, 10);
  Frames(2);
  EXPECT_TRUE(ResultShown(gm));
  EXPECT_EQ(GameManager::m_levelFailedCount, 0);
  EXPECT_NE(SaveManager::Instance().GetLevel(kGameId, "five", 5), nullptr) << "the won level is saved";
}

// ------------------------------------------------------------------ saving

class StarTotalTest : public LevelEndTest {
 protected:
  // The play fixture's configuration with a target of 20 in level Id 1 of scene "five", so that
  // 33 points make 2.6 stars (165 %).
  void SetUp() override {
    FreshRun::SetUp();
    auto cfg = nlohmann::json::parse(PlayConfig());
    cfg["Game_Scenes"][0]["GameLevels"][0]["LeveTargetScore"] = 20;
    InstallConfig(cfg.dump());
    Random::Seed(7);
  }
};

struct StarTotalCase {
  const char* name;
  int savedLevelStars;  // -1: no record of the level
  int score;            // of 20
  int totalAfter;       // from a saved total of 5
  int levelStarsAfter;
};

const StarTotalCase kStarTotalCases[] = {
    {"first win, 1.x stars", -1, 20, 6, 1}, {"first win, 2.6 stars", -1, 33, 7, 2},
    {"2 saved, now 2.6", 2, 33, 5, 2},      {"2 saved, now 3", 2, 35, 6, 3},
    {"3 saved, now 1.x", 3, 21, 5, 3},      {"level unlocked (0 stars), now 2.6", 0, 33, 7, 2},
};

class StarTotalCaseTest : public StarTotalTest, public ::testing::WithParamInterface<StarTotalCase> {};

TEST_P(StarTotalCaseTest, TheTotalGrowsOnlyByTheImprovementOverTheLevelsBestStars) {
  const StarTotalCase& c = GetParam();
  SaveStarTotal(5);
  if (c.savedLevelStars >= 0) {
    auto lv = std::make_shared<SavedLevel>();
    lv->id = 1;
    lv->highestScore = 0;
    lv->highestStartNumber = c.savedLevelStars;
    SaveManager::Instance().AddLevel(kGameId, "five", lv);
  }
  UseAds(LocalAdsMode::None);
  GameManager* gm = StartPlaying(kFive, kLevel5s);
  EndWith(gm, c.score);
  ASSERT_TRUE(ResultShown(gm));
  EXPECT_EQ(gm->mGameStarAmount->text, std::to_string(c.totalAfter));
  SaveManager::Instance().LoadFromFile();  // what the file holds
  EXPECT_EQ(SavedStarTotal(), c.totalAfter);
  auto lv = SaveManager::Instance().GetLevel(kGameId, "five", 1);
  ASSERT_NE(lv, nullptr);
  EXPECT_EQ(lv->highestStartNumber, c.levelStarsAfter);
  EXPECT_EQ(lv->highestScore, c.score);
}

INSTANTIATE_TEST_SUITE_P(LevelEnd, StarTotalCaseTest, ::testing::ValuesIn(kStarTotalCases), CaseName<StarTotalCase>);

TEST_F(StarTotalTest, ALostLevelSavesNothing) {
  UseAds(LocalAdsMode::None);
  GameManager* gm = StartPlaying(kFive, kLevel5s);
  EndWith(gm, 19);
  ASSERT_TRUE(ResultShown(gm));
  EXPECT_FALSE(std::filesystem::exists(SaveManager::FilePath()));
  EXPECT_EQ(SaveManager::Instance().FindGame(kGameId), -1);
}

// A browser may clear a site's data on its own after a while; the first won level of a run asks the
// platform to keep it, once, and a lost level (which saves nothing) does not.
int g_keepAsks = 0;

TEST_F(StarTotalTest, TheFirstWonLevelAsksOnceToKeepTheDataAndALostOneDoesNot) {
  g_keepAsks = 0;
  DataFolder::SetKeepHook([] { ++g_keepAsks; });
  UseAds(LocalAdsMode::None);
  GameManager* gm = StartPlaying(kFive, kLevel5s);
  EndWith(gm, 19);
  ASSERT_TRUE(ResultShown(gm));
  EXPECT_EQ(g_keepAsks, 0) << "a lost level";
  for (int play = 0; play < 2; ++play) {
    gm = StartPlaying(kFive, kLevel5s);
    EndWith(gm, 20);
    ASSERT_TRUE(ResultShown(gm));
  }
  DataFolder::SetKeepHook(nullptr);
  EXPECT_EQ(g_keepAsks, 1) << "two won levels ask once";
}

// Saved levels per scene Id, read back from the file.
std::map<std::string, std::set<int>> SavedLevels() {
  SaveManager::Instance().LoadFromFile();
  std::map<std::string, std::set<int>> out;
  for (const auto& g : SaveManager::Instance().GetGameSave().savedGames) {
    if (!g || g->id != kGameId) continue;
    for (const auto& s : g->savedScenes) {
      if (!s) continue;
      for (const auto& l : s->savedLevels)
        if (l) out[s->id].insert(l->id);
    }
  }
  return out;
}

using Saved = std::map<std::string, std::set<int>>;
struct UnlockCase {
  const char* name;
  int scene, level;
  std::vector<int> before;  // levels of scene "five" saved before
  Saved saved;
};

const UnlockCase kUnlockCases[] = {
    // Scene index 0 unlocks the next scene once its level 2 (0 + 2) is recorded.
    {"first level of the first scene", kFive, 0, {}, {{"five", {1, 2}}, {"three", {1}}}},
    {"a middle level, level 2 never reached", kFive, 4, {}, {{"five", {5, 6}}}},
    {"a middle level after level 1", kFive, 4, {1}, {{"five", {1, 5, 6}}}},
    {"a middle level after level 2", kFive, 4, {2}, {{"five", {2, 5, 6}}, {"three", {1}}}},
    {"last level of a scene", kFive, 5, {}, {{"five", {6}}, {"three", {1}}}},
    {"the only level of the second scene", kThree, 0, {}, {{"three", {1}}, {"roomy", {1}}}},
    {"the last scene", kRepeats, 0, {}, {{"repeats", {1}}}},
};

class LevelEndUnlockTest : public LevelEndTest, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(LevelEndUnlockTest, WinningUnlocksTheNextLevelAndTheNextScenesFirstLevel) {
  const UnlockCase& c = GetParam();
  if (c.scene == kFive && c.level == 5) {
    // The fixture's last level of "five" names an unknown gun, which stops its set-up: a sling here.
    auto cfg = nlohmann::json::parse(PlayConfig());
    cfg["Game_Scenes"][0]["GameLevels"][5]["GunInLevels"][0]["GunId"] = "sling";
    GameConfigurations::Instance().game_config.reset();
    InstallConfig(cfg.dump());
  }
  for (int id : c.before) {
    auto lv = std::make_shared<SavedLevel>();
    lv->id = id;
    SaveManager::Instance().AddLevel(kGameId, "five", lv);
  }
  UseAds(LocalAdsMode::None);
  GameManager* gm = StartPlaying(c.scene, c.level);
  EndWith(gm, 10);
  ASSERT_TRUE(ResultShown(gm));
  EXPECT_EQ(SavedLevels(), c.saved);
}

INSTANTIATE_TEST_SUITE_P(LevelEnd, LevelEndUnlockTest, ::testing::ValuesIn(kUnlockCases), CaseName<UnlockCase>);

TEST_F(LevelEndTest, TheUnlockedLevelsStartEmptyAndTheWonOneKeepsItsScoreAndStars) {
  UseAds(LocalAdsMode::None);
  GameManager* gm = StartPlaying(kFive, kLevel5s);
  EndWith(gm, 16);  // 2.4 stars
  ASSERT_TRUE(ResultShown(gm));
  SaveManager::Instance().LoadFromFile();
  auto won = SaveManager::Instance().GetLevel(kGameId, "five", 1);
  auto next = SaveManager::Instance().GetLevel(kGameId, "five", 2);
  auto nextScene = SaveManager::Instance().GetLevel(kGameId, "three", 1);
  ASSERT_TRUE(won && next && nextScene);
  EXPECT_EQ(won->highestScore, 16);
  EXPECT_EQ(won->highestStartNumber, 2);
  EXPECT_EQ(next->highestScore, 0);
  EXPECT_EQ(next->highestStartNumber, 0);
  EXPECT_EQ(nextScene->highestScore, 0);
  EXPECT_EQ(nextScene->highestStartNumber, 0);
  EXPECT_EQ(SavedStarTotal(), 2);
}

TEST_F(LevelEndTest, AWinSendsAStarFromTheCentreToTheStarCounter) {
  UseAds(LocalAdsMode::None);
  GameManager* gm = StartPlaying(kFive, kLevel5s);
  EndWith(gm, 10);
  ASSERT_TRUE(ResultShown(gm));
  GifObject* star = nullptr;
  for (GifObject* g : World::FindObjectsOfType<GifObject>())
    if (g->mGifType == GIF_TYPE::STAR) star = g;
  ASSERT_NE(star, nullptr);
  EXPECT_TRUE(star->mIsForPlayer);
  EXPECT_EQ(star->mStartPos, (Vec3{0, 0, 0}));
  const Vec2 icon = Ui::RectOf(gm->mGameStarIcon.get()).center();
  const Vec3 end = Camera::ScreenToWorldPoint({icon.x, icon.y, 0});
  EXPECT_NEAR(star->mTargetPos.x, end.x, 1e-4f);
  EXPECT_NEAR(star->mTargetPos.y, end.y, 1e-4f);
}

// ------------------------------------------------------------------ position slots on a continue

TEST_F(LevelEndTest, AContinueFreesTheSlotsOfEnemiesThatLeftWhenTheLevelFinished) {
  UseAds(LocalAdsMode::None);
  SaveStarTotal(1);
  GameManager* gm = StartPlaying(kFive, kLevel60s);
  ASSERT_EQ(Enemies().size(), 3u);
  EndWith(gm, 8);
  ASSERT_TRUE(BoxShown(gm));
  EXPECT_TRUE(Enemies().empty()) << "enemies leave when the level finishes";
  EXPECT_EQ(Occupied(), 3) << "without giving their slots back";

  gm->m_messageBox->m_yesButton->Press();
  EXPECT_EQ(Occupied(), 0);
  FramesWhile(READY_TO_PLAY, 1000);
  ASSERT_EQ(State(), GAME_PLAY);
  // The continued play fills the playfield on real, distinct slots, none at the origin.
  ASSERT_EQ(Enemies().size(), 3u);
  std::set<int> slots;
  for (GameEnemy* e : Enemies()) {
    EXPECT_GE(e->m_claimedSlot, 0);
    slots.insert(e->m_claimedSlot);
  }
  EXPECT_EQ(slots.size(), 3u);
  EXPECT_EQ(Occupied(), 3);
}

TEST_F(LevelEndTest, AContinueKeepsTheSlotsOfEnemiesStillPresent) {
  UseAds(LocalAdsMode::None);
  SaveStarTotal(1);
  GameManager* gm = StartPlaying(kFive, kLevel60s);
  ASSERT_EQ(Enemies().size(), 3u);
  // The end and the answer within one step, before the enemies have had a frame to leave.
  gm->m_scorePanel->m_currentScore = 8;
  gm->OnLevelFinish();
  ASSERT_TRUE(BoxShown(gm));
  gm->m_messageBox->m_yesButton->Press();
  ASSERT_EQ(State(), READY_TO_PLAY);
  std::set<int> held;
  for (GameEnemy* e : Enemies()) held.insert(e->m_claimedSlot);
  ASSERT_EQ(held.size(), 3u);
  std::vector<bool> expected(5, false);
  for (int s : held) expected[static_cast<std::size_t>(s)] = true;
  EXPECT_EQ(GameManager::isPositionDisplayArr, expected);

  // Play goes on with them; one killed makes room for one on a slot none of the others holds.
  FramesWhile(READY_TO_PLAY, 1000);
  ASSERT_EQ(Enemies().size(), 3u);
  Kill(Enemies()[0]);
  Frames(1);
  ASSERT_EQ(Enemies().size(), 3u);
  std::set<int> slots;
  for (GameEnemy* e : Enemies()) {
    EXPECT_GE(e->m_claimedSlot, 0);
    slots.insert(e->m_claimedSlot);
  }
  EXPECT_EQ(slots.size(), 3u);
  EXPECT_EQ(Occupied(), 3);
}

// ------------------------------------------------------------------ the ad callback outlives the level

struct AdAfterLeavingCase {
  const char* name;
  bool leaveDuringTheAd;
};

const AdAfterLeavingCase kAdAfterLeavingCases[] = {
    AdAfterLeavingCase{"the level left while the accepted ad plays", true},
    AdAfterLeavingCase{"a test key's ad after leaving the level", false},
};

class LevelEndAdAfterLeavingTest : public LevelEndTest, public ::testing::WithParamInterface<AdAfterLeavingCase> {};

TEST_P(LevelEndAdAfterLeavingTest, AnAdEndingAfterThePlaySceneIsGoneReachesNoLevelController) {
  const AdAfterLeavingCase& c = GetParam();
  // The selection screen as an empty stand-in: only leaving the play scene matters here.
  World::RegisterScene("SelectScene_multiple", [] { SceneObject::Create("Selection"); });
  UseAds(LocalAdsMode::Ready);  // the placeholder ad runs its 5 s
  GameManager* gm = StartPlaying(kFive, kLevel60s);
  EndWith(gm, 8);
  ASSERT_TRUE(BoxShown(gm));
  gm->m_messageBox->m_yesButton->Press();
  Frames(1);
  ASSERT_TRUE(Provider().IsShowing());
  if (c.leaveDuringTheAd) {
    // The back key belongs to the ad now; the flow leaving the level by any other way still
    // leaves the ad's outcome with nobody to hear it.
    GameStateManager::Instance()->set_m_gameState(SELECT_GAME_SCENE_AND_LEVEL);
    Frames(3);
  } else {
    Frames(6 * 64);  // the ad ends, the level plays on
    ASSERT_EQ(State(), READY_TO_PLAY);
    GameStateManager::Instance()->set_m_gameState(SELECT_GAME_SCENE_AND_LEVEL);
    Frames(3);
  }
  ASSERT_EQ(World::FindObjectOfType<GameManager>(), nullptr) << "the play scene is gone";
  if (!c.leaveDuringTheAd) {
    AdsManager::SetTestKeys(true);
    Input::FeedKeyDown(Key::A);  // an ad without a callback of its own: the stored one is the level's
    Frames(2);
    ASSERT_TRUE(Provider().IsShowing());
  }
  Frames(6 * 64);
  EXPECT_FALSE(Provider().IsShowing());
  EXPECT_NE(State(), READY_TO_PLAY) << "no level goes on";
}

INSTANTIATE_TEST_SUITE_P(LevelEnd, LevelEndAdAfterLeavingTest, ::testing::ValuesIn(kAdAfterLeavingCases),
                         CaseName<AdAfterLeavingCase>);

}  // namespace
}  // namespace tb::test
