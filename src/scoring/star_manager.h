// Rates a finished level in stars, works out what a continue would take (points missing, extra
// seconds, stars to spend, whether an ad may be offered), and spends and earns the stars saved per
// game. One instance for the run (Instance); main thread only. starInfo always describes the last
// rating; fields a rating leaves alone keep their earlier values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tb {

// Rating thresholds, percent of the target score.
enum class StarRank : std::int32_t { OneStar = 100, TwoStar = 150, ThreeStar = 175 };

struct StarInfo {
  float starEarned = 0.f;     // 0.0 to 3.0, fractional between thresholds
  int timeToEarn = 0;         // seconds of extra time offered to reach the next star
  int starToSpend = 0;        // stars a continue costs: 1 alone, 0 against the bot
  bool allowViewAds = false;  // close enough to the next star for a continue offer that gives something
  int pointNeed = 0;          // points missing to the next threshold
  void ResetInfo() { *this = StarInfo{}; }
};

class StarManager {
 public:
  static StarManager& Instance();

  // A level played alone. Single-precision percent; extra time in 32-bit integer arithmetic.
  void updateStarInfo(int currentScore, int targetScore, int levelLimitTime);
  // A level against the bot: a strict win is three stars; never a continue offer.
  void updateStarInfo(int currentPlayerScore, int currentBotScore);
  StarInfo GetStarInfo() const { return starInfo; }
  void ResetStarInfo() { starInfo.ResetInfo(); }
  bool AllowViewAdsToContinue() const { return starInfo.allowViewAds; }
  // An offer is allowed and the level is not yet won.
  bool AllowExchangeStarTocontinue() const { return starInfo.allowViewAds && starInfo.starEarned < 1.0f; }
  int GetPointNeed() const { return starInfo.pointNeed; }
  int GetTimeToEarn() const { return starInfo.timeToEarn; }

  // Saved star total of `gameId` is at least `amount` (false when the game has no record).
  bool HasEnoughStar(const std::string& gameId, int amount) const;
  // Deducts and writes the save file when there are enough stars; otherwise nothing.
  void SpendStar(const std::string& gameId, int amount);
  // Adds to the saved total (creating the game's record); the file is written by a later save.
  void EarnStar(const std::string& gameId, int amount);
  // Has no behaviour; kept for callers that expect it.
  void CalculateStarNeed(int scoreEarned, int targetScore, int levelLimitedTime);

  StarInfo starInfo;

 private:
  StarManager() = default;
  static std::unique_ptr<StarManager> _instance;
};

}  // namespace tb
