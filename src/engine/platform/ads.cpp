#include "engine/platform/ads.h"

#include "engine/core/log.h"
#include "engine/core/reset.h"

namespace tb {

bool ParseLocalAdsMode(const std::string& text, LocalAdsMode& mode) {
  static const std::pair<const char*, LocalAdsMode> kModes[] = {
      {"ready", LocalAdsMode::Ready}, {"none", LocalAdsMode::None}, {"no-content", LocalAdsMode::NoContent},
      {"fail", LocalAdsMode::Fail},   {"skip", LocalAdsMode::Skip}, {"finish", LocalAdsMode::Finish}};
  for (auto& [name, m] : kModes)
    if (text == name) {
      mode = m;
      return true;
    }
  return false;
}

void LocalAdsProvider::Initialize(const std::string& gameId, bool testMode) {
  gameId_ = gameId;
  initialized_ = true;
  Log::Info(std::string("ads: local provider started") + (testMode ? " in test mode" : ""));
}

bool LocalAdsProvider::IsReady(const std::string&) const {
  return initialized_ && mode_ != LocalAdsMode::None;
}

bool LocalAdsProvider::HasContent(const std::string& placement) const {
  return IsReady(placement) && mode_ != LocalAdsMode::NoContent;
}

void LocalAdsProvider::Show(const std::string& placement, std::function<void(ShowResult)> onFinish) {
  if (onFinish_) {
    Log::Warning("ads: '" + placement + "' requested while another ad is showing");
    return;
  }
  placement_ = placement;
  left_ = kAdSeconds;
  onFinish_ = std::move(onFinish);
  if (mode_ == LocalAdsMode::Fail || !HasContent(placement)) left_ = 0;  // fails on the next tick
}

void LocalAdsProvider::Tick(float dt) {
  if (!onFinish_) return;
  switch (mode_) {
    case LocalAdsMode::Fail:
    case LocalAdsMode::None:
    case LocalAdsMode::NoContent: Finish(ShowResult::Failed); return;
    case LocalAdsMode::Skip: Finish(ShowResult::Skipped); return;
    case LocalAdsMode::Finish: Finish(ShowResult::Finished); return;
    case LocalAdsMode::Ready: break;
  }
  left_ -= dt;
  if (left_ <= 0) Finish(ShowResult::Finished);
}

void LocalAdsProvider::Skip() {
  if (onFinish_) Finish(ShowResult::Skipped);
}

void LocalAdsProvider::Finish(ShowResult r) {
  auto cb = std::move(onFinish_);
  onFinish_ = nullptr;
  placement_.clear();
  left_ = 0;
  if (cb) cb(r);
}

namespace {
std::unique_ptr<IAdsService> g_service;
}

IAdsService& Ads::Service() {
  if (!g_service) g_service = std::make_unique<LocalAdsProvider>(LocalAdsMode::Ready);
  return *g_service;
}

void Ads::SetService(std::unique_ptr<IAdsService> service) { g_service = std::move(service); }
void Ads::Reset() { g_service.reset(); }

static const bool kAdsReset = RegisterOnce([] { Ads::Reset(); });

}  // namespace tb
