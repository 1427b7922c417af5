#include "engine/platform/ads.h"

#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/ui.h"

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

bool LocalAdsProvider::IsReady(const std::string&) const { return initialized_ && mode_ != LocalAdsMode::None; }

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
  if (mode_ == LocalAdsMode::Ready) BuildPanel();
}

void LocalAdsProvider::BuildPanel() {
  SceneObject* root = SceneObject::Create("LocalAdPanel");
  SceneObject::DontDestroyOnLoad(root);
  root->AddComponent<Canvas>()->sortingOrder = 10000;  // above every screen of the game
  SceneObject* shade = SceneObject::Create("Shade", root);
  shade->AddComponent<UIRect>()->stretch = true;
  shade->AddComponent<Image>()->color = {0.05f, 0.05f, 0.1f, 0.96f};
  auto label = [&](const char* name, const std::string& text, Vec2 pos, int size) {
    SceneObject* o = SceneObject::Create(name, shade);
    auto* r = o->AddComponent<UIRect>();
    r->anchoredPosition = pos;
    r->size = {1400, size * 1.6f};
    auto* t = o->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    return t;
  };
  label("Title", "Advertisement", {0, 220}, 72);
  label("Placement", "placement: " + placement_, {0, 110}, 48);
  countdown_ = label("Countdown", "", {0, -10}, 56);
  SceneObject* skip = SceneObject::Create("SkipAd", shade);
  auto* r = skip->AddComponent<UIRect>();
  r->anchoredPosition = {0, -220};
  r->size = {360, 140};
  skip->AddComponent<Image>()->color = {0.95f, 0.55f, 0.1f, 1};
  auto* t = skip->AddComponent<Text>();
  t->text = "Skip";
  t->fontSize = 60;
  skip->AddComponent<Button>()->AddListener([this] { Skip(); });
  panel_ = root;
  UpdatePanel();
}

void LocalAdsProvider::UpdatePanel() {
  if (countdown_) countdown_->text = std::to_string(static_cast<int>(left_ + 0.999f)) + " s";
}

void LocalAdsProvider::Tick(float dt) {
  if (!onFinish_) return;
  switch (mode_) {
    case LocalAdsMode::Fail:
    case LocalAdsMode::None:
    case LocalAdsMode::NoContent:
      Finish(ShowResult::Failed);
      return;
    case LocalAdsMode::Skip:
      Finish(ShowResult::Skipped);
      return;
    case LocalAdsMode::Finish:
      Finish(ShowResult::Finished);
      return;
    case LocalAdsMode::Ready:
      break;
  }
  left_ -= dt;
  UpdatePanel();
  if (left_ <= 0) Finish(ShowResult::Finished);
}

void LocalAdsProvider::Skip() {
  if (onFinish_) Finish(ShowResult::Skipped);
}

void LocalAdsProvider::Finish(ShowResult r) {
  auto cb = std::move(onFinish_);
  onFinish_ = nullptr;
  if (panel_) SceneObject::Destroy(panel_.get());
  panel_.reset();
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
