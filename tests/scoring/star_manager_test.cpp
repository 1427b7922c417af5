// Star rating of a finished level, the continue offers it allows, and the saved star totals.
#include "scoring/star_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "persistence/save_manager.h"
#include "support/fresh_run.h"

namespace tb::test {
namespace {

using StarManagerTest = FreshRun;

struct AloneCase {
  int score, target, limit;
  float stars;
  int pointNeed;
  bool offer;
  int timeToEarn;  // -1: left as it was (the test primes it with 99)
  bool exchange;
};

TEST_F(StarManagerTest, LevelAloneRatesByPercentOfTargetAndOffersWithinAQuarterOfTheNextStar) {
  const AloneCase cases[] = {
      {7, 10, 60, 0.0f, 3, false, -1, false},   // 0.7 of the way: no offer
      {8, 10, 60, 0.0f, 2, true, 12, true},     // (10 - 8) * 60 / 10
      {14, 10, 60, 1.8f, 1, true, 4, false},    // next 15; a star is already earned
      {16, 10, 60, 2.4f, 1, false, -1, false},  // next 17 (17.5 truncated), f = 0.4
      {18, 10, 60, 3.0f, 0, false, -1, false},
      {10, 10, 60, 1.0f, 5, false, -1, false},  // exactly the target: f = 0
      {15, 10, 60, 2.0f, 2, false, -1, false},  // exactly 150 %
      {3, 4, 60, 0.0f, 1, true, 15, true},      // exactly three quarters
      {29, 20, 45, 1.9f, 1, true, 1, false},    // next 30: 1 * 45 / 30 truncates to 1
      {8, 10, 45, 0.0f, 2, true, 9, true},
      {0, 10, 60, 0.0f, 10, false, -1, false},
      {-3, 10, 60, 0.0f, 13, false, -1, false},
      // Offers that would give nothing are not made: a score already on the next threshold cut to
      // whole points (17.5 is 17, 24.5 is 24), or extra time that truncates to 0 s.
      {17, 10, 60, 2.8f, 0, false, 0, false},
      {24, 14, 60, 2.857143f, 0, false, 0, false},
      {20, 14, 60, 1.857143f, 1, true, 2, false},   // next 21: 1 * 60 / 21 truncates to 2
      {20, 14, 10, 1.857143f, 1, false, 0, false},  // 1 * 10 / 21 truncates to 0
      {9, 10, 5, 0.0f, 1, false, 0, false},         // lost by one, but 1 * 5 / 10 is 0 s
  };
  for (const AloneCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.score) + " of " + std::to_string(c.target));
    StarManager& sm = StarManager::Instance();
    sm.starInfo.timeToEarn = 99;
    sm.starInfo.pointNeed = 77;
    sm.updateStarInfo(c.score, c.target, c.limit);
    const StarInfo info = sm.GetStarInfo();
    EXPECT_FLOAT_EQ(info.starEarned, c.stars);
    EXPECT_EQ(info.pointNeed, c.pointNeed);
    EXPECT_EQ(info.allowViewAds, c.offer);
    EXPECT_EQ(info.timeToEarn, c.timeToEarn < 0 ? 99 : c.timeToEarn);
    EXPECT_EQ(info.starToSpend, 1);
    EXPECT_EQ(sm.AllowViewAdsToContinue(), c.offer);
    EXPECT_EQ(sm.AllowExchangeStarTocontinue(), c.exchange);
    EXPECT_EQ(sm.GetPointNeed(), info.pointNeed);
    EXPECT_EQ(sm.GetTimeToEarn(), info.timeToEarn);
  }
}

TEST_F(StarManagerTest, FractionalStarsAreSinglePrecision) {
  StarManager& sm = StarManager::Instance();
  sm.updateStarInfo(16, 10, 60);
  // (160 - 150) / 25 + 2 in float is 2.4f exactly as a float sum, not the double 2.4.
  EXPECT_EQ(sm.starInfo.starEarned, 0.4f + 2.0f);
  // 7340037 / 4194307 is 174.999994 % in double precision but rounds to 175 in single precision.
  sm.updateStarInfo(7340037, 4194307, 60);
  EXPECT_EQ(sm.starInfo.starEarned, 3.0f);
  EXPECT_EQ(sm.starInfo.pointNeed, 0);
}

TEST_F(StarManagerTest, ZeroTargetDividesInFloat) {
  StarManager& sm = StarManager::Instance();
  sm.updateStarInfo(4, 0, 60);  // infinite percent
  EXPECT_FLOAT_EQ(sm.starInfo.starEarned, 3.0f);
  EXPECT_FALSE(sm.starInfo.allowViewAds);
  sm.updateStarInfo(0, 0, 60);  // not a number: every threshold fails
  EXPECT_FLOAT_EQ(sm.starInfo.starEarned, 0.0f);
  EXPECT_FALSE(sm.starInfo.allowViewAds);
  EXPECT_EQ(sm.starInfo.pointNeed, 0);
}

TEST_F(StarManagerTest, ExtraTimeWrapsLikeThirtyTwoBitIntegers) {
  StarManager& sm = StarManager::Instance();
  // (10 - 8) * 1'500'000'000 overflows 32 bits: -1'294'967'296 / 10.
  sm.updateStarInfo(8, 10, 1'500'000'000);
  EXPECT_EQ(sm.starInfo.timeToEarn, -129'496'729);
}

TEST_F(StarManagerTest, AgainstTheBotOnlyAStrictWinRatesAndNothingIsOffered) {
  StarManager& sm = StarManager::Instance();
  sm.updateStarInfo(14, 10, 60);  // leaves 1.8 stars, an offer, 4 s
  sm.updateStarInfo(11, 11);
  EXPECT_FLOAT_EQ(sm.starInfo.starEarned, 1.8f) << "a tie keeps the earlier rating";
  EXPECT_EQ(sm.starInfo.starToSpend, 0);
  EXPECT_FALSE(sm.starInfo.allowViewAds);
  EXPECT_EQ(sm.starInfo.timeToEarn, 0);
  EXPECT_EQ(sm.starInfo.pointNeed, 0);
  EXPECT_FALSE(sm.AllowExchangeStarTocontinue());
  sm.updateStarInfo(12, 11);
  EXPECT_FLOAT_EQ(sm.starInfo.starEarned, 3.0f);
  EXPECT_EQ(sm.starInfo.starToSpend, 0);
  sm.ResetStarInfo();
  EXPECT_FLOAT_EQ(sm.GetStarInfo().starEarned, 0.f);
}

TEST_F(StarManagerTest, SpendingNeedsEnoughSavedStarsAndWritesTheFile) {
  StarManager& sm = StarManager::Instance();
  EXPECT_FALSE(sm.HasEnoughStar("g", 0)) << "a game never saved has no stars, not even zero";
  sm.SpendStar("g", 1);
  EXPECT_EQ(SaveManager::Instance().GetGame("g"), nullptr);

  sm.EarnStar("g", 2);
  auto game = SaveManager::Instance().GetGame("g");
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->starEarned, 2);
  EXPECT_FALSE(std::filesystem::exists(SaveManager::FilePath())) << "earning does not write";
  sm.EarnStar("g", 1);
  EXPECT_EQ(SaveManager::Instance().GetGame("g")->starEarned, 3);
  // The level they came from: a saved balance is at most 3 stars per level.
  SaveManager::Instance().AddLevel("g", "s", std::make_shared<SavedLevel>(SavedLevel{1, 10, 3}));

  EXPECT_TRUE(sm.HasEnoughStar("g", 3));
  EXPECT_FALSE(sm.HasEnoughStar("g", 4));
  sm.SpendStar("g", 4);
  EXPECT_EQ(SaveManager::Instance().GetGame("g")->starEarned, 3);
  sm.SpendStar("g", 1);
  EXPECT_EQ(SaveManager::Instance().GetGame("g")->starEarned, 2);
  ASSERT_TRUE(std::filesystem::exists(SaveManager::FilePath()));
  SaveManager::Instance().GetGame("g")->starEarned = 50;
  SaveManager::Instance().LoadFromFile();
  EXPECT_EQ(SaveManager::Instance().GetGame("g")->starEarned, 2) << "the file holds the spent total";
}

TEST_F(StarManagerTest, RankValues) {
  EXPECT_EQ(static_cast<int>(StarRank::OneStar), 100);
  EXPECT_EQ(static_cast<int>(StarRank::TwoStar), 150);
  EXPECT_EQ(static_cast<int>(StarRank::ThreeStar), 175);
}

}  // namespace
}  // namespace tb::test
