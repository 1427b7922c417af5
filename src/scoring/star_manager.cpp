#include "scoring/star_manager.h"

#include <limits>

#include "engine/core/reset.h"
#include "persistence/save_manager.h"

namespace tb {

std::unique_ptr<StarManager> StarManager::_instance;

namespace {
// Keeps every step in single precision, so results do not depend on how the compiler evaluates.
float F(float v) {
  volatile float r = v;
  return r;
}
// (a * b) / c with the wrap-around of 32-bit integers; c is never 0 here.
int MulDiv32(int a, int b, int c) {
  const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
  if (c == -1 && product == std::numeric_limits<std::int32_t>::min()) return product;  // would trap
  return product / c;
}
}  // namespace

StarManager& StarManager::Instance() {
  static const bool registered = RegisterOnce([] { _instance.reset(); });
  (void)registered;
  if (!_instance) _instance.reset(new StarManager());
  return *_instance;
}

void StarManager::updateStarInfo(int currentScore, int targetScore, int levelLimitTime) {
  starInfo.pointNeed = 0;
  const float p = F(F(static_cast<float>(currentScore) / static_cast<float>(targetScore)) * 100.0f);
  if (p >= static_cast<float>(StarRank::ThreeStar)) {
    starInfo.starEarned = 3.0f;
    starInfo.allowViewAds = false;
  } else {
    float f = 0.f;
    int next = 0;
    if (p >= static_cast<float>(StarRank::TwoStar)) {
      f = F(F(p - 150.0f) / 25.0f);
      starInfo.starEarned = F(f + 2.0f);
      next = static_cast<int>(F(static_cast<float>(targetScore) * 1.75f));
    } else if (p >= static_cast<float>(StarRank::OneStar)) {
      f = F(F(p - 100.0f) / 50.0f);
      starInfo.starEarned = F(f + 1.0f);
      next = static_cast<int>(F(static_cast<float>(targetScore) * 1.5f));
    } else {
      // Also a not-a-number percent (score 0 of target 0): every threshold test failed.
      starInfo.starEarned = 0.0f;
      f = F(static_cast<float>(currentScore) / static_cast<float>(targetScore));
      next = targetScore;
    }
    starInfo.pointNeed = next - currentScore;
    // f >= 0.75 implies a finite ratio, so next is not 0 here. A score already on a threshold cut
    // to whole points, or extra time that rounds down to nothing, would offer a continue that
    // gives nothing: no offer then.
    if (f >= 0.75f && next != 0) {
      starInfo.timeToEarn = MulDiv32(next - currentScore, levelLimitTime, next);
      starInfo.allowViewAds = starInfo.pointNeed >= 1 && starInfo.timeToEarn >= 1;
    } else {
      starInfo.allowViewAds = false;
    }
  }
  starInfo.starToSpend = 1;
}

void StarManager::updateStarInfo(int currentPlayerScore, int currentBotScore) {
  if (currentPlayerScore > currentBotScore) starInfo.starEarned = 3.0f;
  starInfo.timeToEarn = 0;
  starInfo.starToSpend = 0;
  starInfo.allowViewAds = false;
  starInfo.pointNeed = 0;
}

bool StarManager::HasEnoughStar(const std::string& gameId, int amount) const {
  auto game = SaveManager::Instance().GetGame(gameId);
  return game && game->starEarned >= amount;
}

void StarManager::SpendStar(const std::string& gameId, int amount) {
  if (!HasEnoughStar(gameId, amount)) return;
  auto game = SaveManager::Instance().GetGame(gameId);
  game->starEarned -= amount;
  SaveManager::Instance().AddGame(game);
  SaveManager::Instance().SaveToFile();
}

void StarManager::EarnStar(const std::string& gameId, int amount) {
  auto game = SaveManager::Instance().GetGame(gameId);
  if (game) {
    game->starEarned += amount;
  } else {
    game = std::make_shared<SavedGame>();
    game->id = gameId;
    game->starEarned = amount;
  }
  SaveManager::Instance().AddGame(game);
}

void StarManager::CalculateStarNeed(int /*scoreEarned*/, int /*targetScore*/, int /*levelLimitedTime*/) {}

}  // namespace tb
