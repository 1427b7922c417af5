// Wraps the advertising service: starts it once, tells whether a placement has an ad ready, shows
// one ad and reports its outcome (failed, skipped, finished) to a callback, once per request.
// A single-instance component that survives scene loads; main thread only.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "engine/platform/ads.h"
#include "engine/scene/routine.h"
#include "flow/singleton.h"

namespace tb {

enum VIEW_ADS_RESULT : int { FAILED = 0, SKIPPED = 1, FINISHED = 2 };
enum PLACEMENT_TYPE : int { REWARDED_VIDEO = 0, VIDEO = 1, BANNER = 2, NO_ADS = 3 };

using ViewAdsCallback = std::function<void(VIEW_ADS_RESULT)>;

class AdsManager : public Singleton<AdsManager> {
 public:
  // Environment variable and preference key that hold the service's game identifier.
  static constexpr const char* kGameIdEnv = "TARROWBY_ADS_GAME_ID";
  static constexpr const char* kGameIdPref = "ads_game_id";

  AdsManager();

  std::array<std::string, 3> m_placementIds{"rewardedVideo", "video", "ads_banner"};
  std::string m_gameId;      // from the setting; never a constant in the code
  int REQUEST_TIME_OUT = 7;  // seconds, for a placement to become ready and then for its content
  float requestingTime = 0.f;
  std::optional<std::string> m_placementId;  // absent until CanShowAds finds a ready placement
  ViewAdsCallback m_viewAdsCallback;
  bool m_isInitialized = false;
  bool m_requesting = false;  // a ShowAd waits for content or for the shown ad's outcome

  void InitAdSDK(bool testMode);
  bool CanShowAds();
  bool IsAdReadyToShow(const std::string& placement_id) const;
  void ShowAd(ViewAdsCallback callback = nullptr);
  // True from ShowAd until its outcome is reported: the ad is being requested or is on screen.
  bool IsBusy() const;
  // An ad is on screen: the back key belongs to it.
  bool IsShowingAd() const;
  // A request only waits (for readiness or for content), with nothing on screen yet.
  bool IsWaiting() const;
  // Gives up the waiting requests: each reports FAILED, as if no ad had been available. Nothing
  // when none waits; an ad already on screen plays on.
  void CancelWaiting();
  void HandleShowResult(ShowResult result);
  Routine WaitForAd(std::string placement_id);
  void Update() override;

  // The keys E, A and S show an ad at any moment (a developer's tool, off unless switched on).
  static void SetTestKeys(bool on);
  static bool TestKeys();

 private:
  void ReportFailed(const std::string& placement_id, bool cancelled);
};

}  // namespace tb
