#include "ads/ads_manager.h"

#include <cstdlib>

#include "engine/core/log.h"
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
}  // namespace

AdsManager::AdsManager() {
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
  if (callback) m_viewAdsCallback = std::move(callback);
  requestingTime = 0;
  m_requesting = true;
  StartRoutine(WaitForAd(m_placementId.value_or("rewardedVideo")));
}

bool AdsManager::IsBusy() const { return m_requesting || Ads::Service().IsShowing(); }

Routine AdsManager::WaitForAd(std::string placement_id) {
  IAdsService& service = Ads::Service();
  while (!service.IsReady(placement_id)) co_await NextFrame();
  if (service.HasContent(placement_id)) {
    service.Show(placement_id, [this, shown = placement_id](ShowResult r) {
      if (Trace::enabled())
        Trace::Emit("ad", {{"placement", shown}, {"result", ResultName(static_cast<VIEW_ADS_RESULT>(r))}});
      HandleShowResult(r);
    });
    co_return;
  }
  while (true) {
    requestingTime += Time::deltaTime();
    if (requestingTime >= static_cast<float>(REQUEST_TIME_OUT)) break;
    co_await NextFrame();
  }
  Log::Info("ads: no showable content for '" + placement_id + "' within " + std::to_string(REQUEST_TIME_OUT) + " s");
  if (Trace::enabled()) Trace::Emit("ad", {{"placement", placement_id}, {"result", "failed"}});
  m_requesting = false;
  if (m_viewAdsCallback) m_viewAdsCallback(FAILED);
}

void AdsManager::HandleShowResult(ShowResult result) {
  VIEW_ADS_RESULT r = result == ShowResult::Finished ? FINISHED : result == ShowResult::Skipped ? SKIPPED : FAILED;
  m_requesting = false;
  if (m_viewAdsCallback) m_viewAdsCallback(r);
}

void AdsManager::Update() {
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
