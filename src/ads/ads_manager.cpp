/*
 * Picks a placement that is ready, waits for its content, shows it and hands the outcome to one
 * stored callback. CanShowAds remembers the placement that ShowAd later uses, so it is called
 * first; ShowAd then starts the WaitForAd routine, which ends in a shown ad, a timeout or a
 * cancel. The requesting flag stays set from ShowAd until the outcome is known, and the busy and
 * waiting queries are derived from it and the service's showing state.
 */
#include "ads/ads_manager.h"

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/platform/input.h"
#include "engine/platform/prefs.h"

namespace tb {
namespace {
const char* ResultName(VIEW_ADS_RESULT r) {
  switch (r) {
    case FAILED:
      return "failed";
    case SKIPPED:
      return "skipped";
    case FINISHED:
      return "finished";
  }
  return "?";
}

bool s_testKeys = false;
// Registers a reset that turns the static flag off again, since it belongs to no instance and
// would otherwise outlive one.
const bool kRegistered = RegisterOnce([] { s_testKeys = false; });
}  // namespace

void AdsManager::SetTestKeys(bool on) {
  (void)kRegistered;
  s_testKeys = on;
}
bool AdsManager::TestKeys() { return s_testKeys; }

AdsManager::AdsManager() {
  // A set but empty environment variable counts as unset, so the stored preference is used.
  if (const char* env = std::getenv(kGameIdEnv); env && *env) {
    m_gameId = env;
  } else {
    m_gameId = Prefs::GetString(kGameIdPref, "");
  }
}

void AdsManager::InitAdSDK(bool testMode) {
  IAdsService& service = Ads::Service();
  if (!service.IsSupported() || m_isInitialized) return;
  Log::Info("ads: initialising the advertising service" + std::string(m_gameId.empty() ? " (no game id set)" : ""));
  service.Initialize(m_gameId, testMode);
  m_isInitialized = true;
}

// The first ready placement in list order wins; when none is ready the earlier choice is left as
// it was.
bool AdsManager::CanShowAds() {
  for (const std::string& p : m_placementIds)
    if (IsAdReadyToShow(p)) {
      m_placementId = p;
      return true;
    }
  return false;
}

bool AdsManager::IsAdReadyToShow(const std::string& placement_id) const { return Ads::Service().IsReady(placement_id); }

void AdsManager::ShowAd(ViewAdsCallback callback) {
  // An empty callback keeps the previous one, so the test keys in Update report to whoever asked
  // last.
  if (callback) m_viewAdsCallback = std::move(callback);
  requestingTime = 0;
  m_requesting = true;
  StartRoutine(WaitForAd(m_placementId.value_or("rewardedVideo")));
}

bool AdsManager::IsBusy() const { return m_requesting || IsShowingAd(); }
bool AdsManager::IsShowingAd() const { return Ads::Service().IsShowing(); }
bool AdsManager::IsWaiting() const { return m_requesting && !IsShowingAd(); }

void AdsManager::CancelWaiting() {
  if (!IsWaiting()) return;
  // The waiting routines are the only ones this component runs: a shown ad has left its routine.
  StopAllRoutines();
  // Stopping the routine first matters: left running, it could still show the ad or report a
  // second failure.
  ReportFailed(m_placementId.value_or("rewardedVideo"), true);
}

void AdsManager::ReportFailed(const std::string& placement_id, bool cancelled) {
  if (Trace::enabled()) {
    if (cancelled)
      Trace::Emit("ad", {{"placement", placement_id}, {"result", "failed"}, {"cancelled", true}});
    else
      Trace::Emit("ad", {{"placement", placement_id}, {"result", "failed"}});
  }
  // Cleared before the callback runs, so a callback that calls ShowAd again does not have its new
  // request's flag wiped.
  m_requesting = false;
  if (m_viewAdsCallback) m_viewAdsCallback(FAILED);
}

Routine AdsManager::WaitForAd(std::string placement_id) {
  IAdsService& service = Ads::Service();
  // A placement that was ready when the ad was offered may stop being so; the player is not kept
  // waiting on it for longer than on content that never comes.
  float waitedForReady = 0.f;
  while (!service.IsReady(placement_id)) {
    if (waitedForReady >= static_cast<float>(REQUEST_TIME_OUT)) {
      Log::Info("ads: '" + placement_id + "' was not ready within " + std::to_string(REQUEST_TIME_OUT) + " s");
      ReportFailed(placement_id, false);
      co_return;
    }
    co_await NextFrame();
    waitedForReady += Time::deltaTime();
  }
  if (service.HasContent(placement_id)) {
    // The callback captures this, so the manager must outlive the shown ad. The placement is
    // copied because the routine's own parameter is gone after co_return.
    service.Show(placement_id, [this, shown = placement_id](ShowResult r) {
      if (Trace::enabled())
        Trace::Emit("ad", {{"placement", shown}, {"result", ResultName(static_cast<VIEW_ADS_RESULT>(r))}});
      HandleShowResult(r);
    });
    co_return;
  }
  while (true) {
    // This limit is counted apart from the readiness wait: with a limit of 10 s, a placement ready
    // after 9 s could still wait about 10 s more here.
    requestingTime += Time::deltaTime();
    if (requestingTime >= static_cast<float>(REQUEST_TIME_OUT)) break;
    co_await NextFrame();
  }
  Log::Info("ads: no showable content for '" + placement_id + "' within " + std::to_string(REQUEST_TIME_OUT) + " s");
  ReportFailed(placement_id, false);
}

void AdsManager::HandleShowResult(ShowResult result) {
  VIEW_ADS_RESULT r = result == ShowResult::Finished ? FINISHED : result == ShowResult::Skipped ? SKIPPED : FAILED;
  m_requesting = false;
  if (m_viewAdsCallback) m_viewAdsCallback(r);
}

void AdsManager::Update() {
  if (!s_testKeys) return;
  if (Input::GetKeyDown(Key::E)) {
    m_placementId = "video";
    ShowAd();
  }
  if (Input::GetKeyDown(Key::A)) {
    m_placementId = "rewardedVideo";
    ShowAd();
  }
  if (Input::GetKeyDown(Key::S)) {
    m_placementId = "banner";
    ShowAd();
  }
}

}  // namespace tb
