// The end of a level: rating, the continue offers (stars or an ad, at most once per play), the
// failure count that shows an ad every second failure, the result screen, and saving progress.
#include <algorithm>
#include <utility>

#include "config/game_configurations.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/platform/data_folder.h"
#include "engine/render/render.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"
#include "flow/game_loader.h"
#include "flow/game_state_manager.h"
#include "persistence/locale_manager.h"
#include "persistence/save_manager.h"
#include "play/game_manager.h"
#include "scoring/result_screen.h"
#include "scoring/score_board.h"
#include "scoring/star_manager.h"
#include "screens/message_box.h"
#include "targets/game_enemy.h"
#include "targets/gif_object.h"

namespace tb {
namespace {

int PlayerScore(const Ref<ScoreBoard>& b) { return b ? b->m_currentScore : 0; }
int BotScore(const Ref<ScoreBoard>& b) { return b ? b->m_currentBotScore : 0; }

std::string Replace(const std::string& text, const char* symbol, long value) {
  return LocaleManager::ReplaceSymbolByValue(text, symbol, std::to_string(value));
}

bool AdsCanShow() {
  AdsManager* ads = AdsManager::Instance();
  return ads && ads->CanShowAds();
}

// The ads controller outlives the play scene and keeps the last callback it was given (its test
// keys show ads without one), so the callback must not reach a controller that is gone.
ViewAdsCallback AdResultCallback(GameManager* gm) {
  return [self = Ref<GameManager>(gm)](VIEW_ADS_RESULT r) {
    if (self) self->OnViewAdsResult(r);
  };
}

// The text of `key`, or of `oneKey` when the count it shows is exactly one ("1 star", "2 stars"):
// languages without a singular form give both keys the same text.
std::string CountedText(const char* key, const char* oneKey, long count) {
  if (count == 1) {
    std::string one = LocaleManager::GetLocalizedString(oneKey);
    if (!one.empty()) return one;
  }
  return LocaleManager::GetLocalizedString(key);
}

void TraceOffer(const char* kind) {
  if (Trace::enabled()) Trace::Emit("offer", {{"kind", kind}});
}

}  // namespace

void GameManager::OnLevelFinish() {
  GameStateManager::Instance()->set_m_gameState(LEVEL_FINISH);
  if (!HasInternetConnection()) {
    ShowResultScreen();
    return;
  }
  StarManager& stars = StarManager::Instance();
  const int player = PlayerScore(m_scorePanel);
  const int target = m_currentLevel ? m_currentLevel->LeveTargetScore : 0;
  if (m_isPlayWithBot) {
    m_isLevelCompleted = player > BotScore(m_scorePanel);
    stars.updateStarInfo(player, BotScore(m_scorePanel));
  } else {
    stars.updateStarInfo(player, target, m_levelLimitTime);
    m_isLevelCompleted = player >= target;
  }
  if (!m_allowExtraTime) {
    CheckFailedCount();
    return;
  }
  const StarInfo info = stars.GetStarInfo();
  if (stars.AllowExchangeStarTocontinue()) {
    if (stars.HasEnoughStar(m_currentGameId, info.starToSpend)) {
      std::string msg =
          CountedText("TEXT_EXCHANGE_STAR_TO_CONTINUE", "TEXT_EXCHANGE_ONE_STAR_TO_CONTINUE", info.starToSpend);
      msg = Replace(msg, "%star", info.starToSpend);
      msg = Replace(msg, "%time", info.timeToEarn);
      // The button names the same count as the question above it ("Use 1 star").
      const std::string use = Replace(CountedText("TEXT_MENU_USE_STAR", "TEXT_MENU_USE_ONE_STAR", info.starToSpend),
                                      "%star", info.starToSpend);
      ShowOffer(
          LocaleManager::GetLocalizedString("TEXT_TITLE_STAR_OFFER"), msg, [this] { OnPlayerAcceptedSpendStar(); },
          [this] { OnPlayerCancelSpendStar(); }, use, LocaleManager::GetLocalizedString("TEXT_MENU_GIVEUP"));
      TraceOffer("star");
      return;
    }
    if (!AdsCanShow()) {
      CheckFailedCount();
      return;
    }
  } else if (!stars.AllowViewAdsToContinue() || !AdsCanShow()) {
    CheckFailedCount();
    return;
  }
  std::string msg;
  if (m_isLevelCompleted) {
    // The whole stars, as the result screen then shows them and the save keeps them: 1.8 stars
    // are 1 star with the next one in reach.
    const auto earned = static_cast<long>(info.starEarned);
    msg = CountedText("TEXT_VIEW_ADS_TO_REACH_STAR", "TEXT_VIEW_ADS_TO_REACH_ONE_STAR", earned);
    msg = Replace(msg, "%score", info.pointNeed);
    msg = Replace(msg, "%star", earned);
    msg = Replace(msg, "%time", info.timeToEarn);
  } else {
    msg = LocaleManager::GetLocalizedString("TEXT_VIEW_ADS_TO_CONTINUE");
    msg = Replace(msg, "%score", info.pointNeed);
    msg = Replace(msg, "%time", info.timeToEarn);
  }
  // A won level is not given up by declining the chance at another star.
  ShowOffer(
      LocaleManager::GetLocalizedString("TEXT_TITLE_ADS_OFFER"), msg, [this] { OnPlayerAcceptedViewAds(); },
      [this] { OnPlayerCanceledViewAds(); }, LocaleManager::GetLocalizedString("TEXT_MENU_VIEW_ADS"),
      LocaleManager::GetLocalizedString(m_isLevelCompleted ? "TEXT_MENU_NO_THANKS" : "TEXT_MENU_GIVEUP"));
  TraceOffer("ads");
}

void GameManager::ShowOffer(const std::string& title, const std::string& message, std::function<void()> yes,
                            std::function<void()> no, const std::string& yesText, const std::string& noText) {
  if (!m_messageBox) return;
  auto answered = [this](std::function<void()> action) {
    return [this, action = std::move(action)] {
      m_pendingOffer = nullptr;
      action();
    };
  };
  m_pendingOffer = [this, title, message, yes = answered(std::move(yes)), no = answered(std::move(no)), yesText,
                    noText] {
    m_messageBox->Init(message, yes, no, yesText, noText);
    m_messageBox->SetTitle(title);
    m_messageBox->Show();
  };
  m_pendingOffer();
}

void GameManager::OnPlayerAcceptedSpendStar() {
  OnLevelContinue();
  StarManager::Instance().SpendStar(m_currentGameId, StarManager::Instance().GetStarInfo().starToSpend);
  UpdateStarAmount();
  m_allowExtraTime = false;
}

void GameManager::ShowAdWait() {
  constexpr float kRingDegreesPerSecond = -600.f;
  AdsManager* ads = AdsManager::Instance();
  const bool waiting = ads && ads->IsWaiting();
  if (!m_adWaitIndicator) return;
  if (m_adWaitIndicator->activeSelf() != waiting) m_adWaitIndicator->SetActive(waiting);
  if (waiting && m_adWaitRing) m_adWaitRing->object()->Rotate(kRingDegreesPerSecond * Time::deltaTime());
}

void GameManager::OnPlayerAcceptedViewAds() {
  if (AdsManager* ads = AdsManager::Instance()) ads->ShowAd(AdResultCallback(this));
  m_allowExtraTime = false;
}

void GameManager::OnPlayerCancelSpendStar() { CheckFailedCount(); }
void GameManager::OnPlayerCanceledViewAds() { CheckFailedCount(); }

void GameManager::OnViewAdsResult(VIEW_ADS_RESULT result) {
  if (m_shouldShowResultScreen) {
    ShowResultScreen();
    m_shouldShowResultScreen = false;
    return;
  }
  if (result == FAILED) {
    ShowResultScreen();
  } else {
    OnLevelContinue();
  }
}

void GameManager::OnLevelContinue() {
  m_levelLimitTime = StarManager::Instance().GetStarInfo().timeToEarn;
  GameStateManager* flow = GameStateManager::Instance();
  if (flow->IsCurrentState(GAME_PAUSED)) {
    // The ad ended while the game was paused (focus lost during the ad): the countdown waits
    // behind the pause, so resuming it brings the music back with the countdown.
    flow->set_m_lastState(READY_TO_PLAY);
  } else {
    flow->set_m_gameState(READY_TO_PLAY);
  }
  m_readyRemainingTime = 3.0f;
  SetReadyTextVisible(true);
  m_allowExtraTime = false;
  m_playingTime = 0;
  // The countdown is the breather: a lull the level ended in does not go on after its "Go!", and
  // the kills before the end start no rush in the time bought.
  m_lullUntil = 0.f;
  m_rushKillTimes.clear();
  // Enemies that left when the level finished did not give their slots back; free them so the
  // continued play spawns on real slots. Slots of enemies still present stay claimed.
  std::fill(isPositionDisplayArr.begin(), isPositionDisplayArr.end(), false);
  for (GameEnemy* e : World::FindObjectsOfType<GameEnemy>())
    if (!e->object()->destroyed() && e->m_claimedSlot >= 0 &&
        e->m_claimedSlot < static_cast<int>(isPositionDisplayArr.size()))
      isPositionDisplayArr[static_cast<std::size_t>(e->m_claimedSlot)] = true;
}

void GameManager::CheckFailedCount() {
  if (!m_isLevelCompleted) m_levelFailedCount += 1;
  if (m_levelFailedCount < 2 || !HasInternetConnection() || !AdsCanShow()) {
    ShowResultScreen();
    return;
  }
  m_levelFailedCount = 0;
  m_shouldShowResultScreen = true;
  if (AdsManager* ads = AdsManager::Instance()) ads->ShowAd(AdResultCallback(this));
}

void GameManager::ShowResultScreen() {
  const int player = PlayerScore(m_scorePanel);
  const int compare = m_isPlayWithBot ? BotScore(m_scorePanel) : (m_currentLevel ? m_currentLevel->LeveTargetScore : 0);
  // Against the bot the panel tells what the level end decided (a tie is lost) and shows the stars
  // that are saved, not a rating of the player's score against the bot's.
  const int stars = m_isPlayWithBot
                        ? (m_isLevelCompleted ? static_cast<int>(StarManager::Instance().GetStarInfo().starEarned) : 0)
                        : ResultScreen::RateStars(player, compare);
  if (m_resultScreen) {
    if (m_isPlayWithBot)
      m_resultScreen->Init(player, compare, m_isLevelCompleted, stars);
    else
      m_resultScreen->Init(player, compare);
    m_resultScreen->Show();
  }
  if (Trace::enabled())
    Trace::Emit("result",
                {{"score", player},
                 {"target", compare},
                 {"stars", stars},
                 // The analyser cannot see that a Ref's test and its -> look up the same live object.
                 // NOLINTNEXTLINE(clang-analyzer-core.NonNullParamChecker)
                 {"completed", m_resultScreen ? m_resultScreen->mIsLevelcompleted : m_isLevelCompleted},
                 {"headline",
                  m_resultScreen && m_resultScreen->m_resultTxt ? m_resultScreen->m_resultTxt->text : std::string()}});
  m_shouldShowResultScreen = false;
  if (m_isLevelCompleted) SaveGame();
  if (m_isLevelCompleted && StarManager::Instance().GetStarInfo().starEarned > 0 && mGif) {
    Vec3 end{};
    if (mGameStarIcon) {
      Vec2 c = Ui::RectOf(mGameStarIcon.get()).center();
      end = Camera::ScreenToWorldPoint({c.x, c.y, 0});
      end.z = 0;
    }
    if (SceneObject* o = mGif.Instantiate())
      if (auto* gif = o->GetComponent<GifObject>()) gif->InitGifObject(true, GIF_TYPE::STAR, {0, 0, 0}, end, {1, 1, 1});
  }
}

void GameManager::SaveGame() {
  if (!m_currentScene || !m_currentLevel) return;
  SaveManager& save = SaveManager::Instance();
  const StarInfo info = StarManager::Instance().GetStarInfo();
  const std::string& sceneId = m_currentScene->Id;
  const int levelId = m_currentLevel->Id;
  auto previous = save.GetLevel(m_currentGameId, sceneId, levelId);
  const int p = previous ? previous->highestStartNumber : 0;

  auto record = std::make_shared<SavedLevel>();
  record->id = levelId;
  record->highestScore = PlayerScore(m_scorePanel);
  record->highestStartNumber = static_cast<int>(info.starEarned);
  save.AddLevel(m_currentGameId, sceneId, record);

  const int levelCount = static_cast<int>(m_currentScene->GameLevels.size());
  if (levelId < levelCount) {
    auto next = std::make_shared<SavedLevel>();
    next->id = levelId + 1;
    save.AddLevel(m_currentGameId, sceneId, next);
  }
  const auto& cfg = GameConfigurations::Instance().game_config;
  const int sceneIdx = GameLoader::Instance()->m_selectedSceneIdx;
  const int sceneCount = cfg ? static_cast<int>(cfg->Game_Scenes.size()) : 0;
  if (sceneIdx < sceneCount - 1 &&
      (save.FindLevel(m_currentGameId, sceneId, sceneIdx + 2) >= 0 || levelId == levelCount)) {
    auto first = std::make_shared<SavedLevel>();
    first->id = 1;
    save.AddLevel(m_currentGameId, cfg->Game_Scenes[static_cast<std::size_t>(sceneIdx) + 1].Id, first);
  }
  auto game = save.GetGame(m_currentGameId);
  if (game) {
    if (info.starEarned > static_cast<float>(p)) game->starEarned += static_cast<int>(info.starEarned) - p;
    save.AddGame(game);
    if (mGameStarAmount) mGameStarAmount->text = std::to_string(game->starEarned);
  }
  // The trace records a file written, not a save tried: a failed one is in the log.
  if (save.SaveToFile()) {
    if (Trace::enabled()) Trace::Emit("save");
    // A won level is progress worth keeping: where the platform may clear the game's data on its
    // own (a browser), ask it to keep it.
    DataFolder::AskToKeep();
  }
  UpdateStarAmount();
}

}  // namespace tb
