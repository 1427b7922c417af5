#include "engine/platform/ads.h"

#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/ui.h"

namespace tb {

// Matches the whole text, case included; on an unknown word it returns false and leaves `mode` as
// it was.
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

// Fail mode still reports content here, so a caller gets as far as Show and meets the failure
// through its callback.
bool LocalAdsProvider::HasContent(const std::string& placement) const {
  return IsReady(placement) && mode_ != LocalAdsMode::NoContent;
}

// A request made while an ad is showing is dropped with a warning: its callback is never called,
// and the running ad keeps its own.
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

namespace {
std::function<LocalAdLook()> s_look;
constexpr Rgba kInk{0.16f, 0.12f, 0.24f, 1};
}  // namespace

void LocalAdsProvider::SetLook(std::function<LocalAdLook()> look) {
  // The static makes the reset hook register on the first call only, however often the look is
  // replaced.
  static const bool registered = RegisterOnce([] { s_look = nullptr; });
  (void)registered;
  s_look = std::move(look);
}

void LocalAdsProvider::BuildPanel() {
  const LocalAdLook look = s_look ? s_look() : LocalAdLook{};
  SceneObject* root = SceneObject::Create("LocalAdPanel");
  // Keeps the panel through a scene load, so the countdown and the skip button outlast the scene
  // that asked for the ad.
  SceneObject::DontDestroyOnLoad(root);
  root->AddComponent<Canvas>()->sortingOrder = 10000;  // above every screen of the game
  SceneObject* shade = SceneObject::Create("Shade", root);
  shade->AddComponent<UIRect>()->stretch = true;
  shade->AddComponent<Image>()->color = {0.05f, 0.05f, 0.1f, 0.9f};
  auto rect = [](const char* name, SceneObject* parent, Vec2 pos, Vec2 size) {
    SceneObject* o = SceneObject::Create(name, parent);
    auto* r = o->AddComponent<UIRect>();
    r->anchoredPosition = pos;
    r->size = size;
    return o;
  };
  auto image = [](SceneObject* o, const std::string& sprite, Rgba flat) {
    auto* img = o->AddComponent<Image>();
    if (!sprite.empty()) img->sprite = Resources::LoadSprite(sprite);
    // The flat color is used only when no sprite was named or loading gave none; a loaded sprite
    // keeps the image's default color.
    if (!img->sprite) img->color = flat;
  };
  auto label = [&](const char* name, SceneObject* parent, const std::string& text, Vec2 pos, Vec2 size, int fontSize,
                   Rgba color, float outline) {
    SceneObject* o = rect(name, parent, pos, size);
    auto* t = o->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    t->bold = true;
    t->outline = outline;
    t->outlineColor = kInk;
    return t;
  };
  // Laid out like the game's own dialogs: a 1000 x 600 panel with the title in its ribbon.
  SceneObject* panel = rect("Panel", shade, {0, 0}, {1000, 600});
  image(panel, look.panelSprite, {1.f, 0.96f, 0.86f, 1});
  label("Title", panel, look.title, {0, 254}, {560, 84}, 52, {1, 1, 1, 1}, 4.f);
  label("Message", panel, look.message, {0, 110}, {880, 130}, 48, kInk, 0.f);
  countdown_ = label("Countdown", panel, "", {0, -35}, {300, 130}, 110, kInk, 0.f);
  SceneObject* skip = rect("SkipAd", panel, {0, -195}, {400, 124});
  image(skip, look.buttonSprite, {0.95f, 0.55f, 0.1f, 1});
  label("Caption", skip, look.skip, {0, 0}, {400, 120}, 48, {1, 1, 1, 1}, 3.f);
  skip->AddComponent<Button>()->AddListener([this] { Skip(); });
  panel_ = root;
  // Fills the countdown now, since its label was made empty and the next update comes with a tick.
  UpdatePanel();
}

void LocalAdsProvider::UpdatePanel() {
  // Rounds up to whole seconds: 2.3 left gives 3.299 and shows 3, exactly 2 shows 2, and 0 appears
  // only when the time is used up.
  if (countdown_) countdown_->text = std::to_string(static_cast<int>(left_ + 0.999f));
}

// The fixed outcomes are reported from here rather than from Show, so a caller's callback does not
// run before its Show call has returned.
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
  // The callback is moved out and all state cleared before it runs, so it may request another ad
  // at once without being refused or having the new request wiped.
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

// A reference obtained here is valid only until SetService or Reset replaces the object. After a
// reset or a null service, the next call makes a new local provider, which reports not ready until
// it is initialized.
IAdsService& Ads::Service() {
  if (!g_service) g_service = std::make_unique<LocalAdsProvider>(LocalAdsMode::Ready);
  return *g_service;
}

void Ads::SetService(std::unique_ptr<IAdsService> service) { g_service = std::move(service); }
void Ads::Reset() { g_service.reset(); }

static const bool kAdsReset = RegisterOnce([] { Ads::Reset(); });

}  // namespace tb
