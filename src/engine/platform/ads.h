// The advertising service: named placements with rewarded content. The game talks to IAdsService;
// the built-in LocalAdsProvider stands in for a network provider and can be told (--ads MODE) to be
// ready, never ready, without content, failing, skipped or finished, so every outcome can be played.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/scene/handle.h"

namespace tb {

class SceneObject;
class Text;

enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };

class IAdsService {
 public:
  virtual ~IAdsService() = default;
  virtual bool IsSupported() const = 0;
  virtual void Initialize(const std::string& gameId, bool testMode) = 0;
  virtual bool IsInitialized() const = 0;
  virtual bool IsReady(const std::string& placement) const = 0;
  // True when the placement has content that can be shown now.
  virtual bool HasContent(const std::string& placement) const = 0;
  // Shows the placement's content; `onFinish` runs on the main thread, in a later frame.
  virtual void Show(const std::string& placement, std::function<void(ShowResult)> onFinish) = 0;
  virtual bool IsShowing() const = 0;
  // Engine: advances a showing ad by one frame.
  virtual void Tick(float dt) = 0;
};

enum class LocalAdsMode { Ready, None, NoContent, Fail, Skip, Finish };

// Parses "ready", "none", "no-content", "fail", "skip", "finish"; false on anything else.
bool ParseLocalAdsMode(const std::string& text, LocalAdsMode& mode);

// How the placeholder ad of the local provider looks and what it tells the player. The game sets
// it (its own panel and button pictures, texts in the player's language); an empty sprite path
// draws a flat colour.
struct LocalAdLook {
  std::string panelSprite;
  std::string buttonSprite;
  std::string title = "Ad break";
  std::string message = "Your game goes on right after this.";
  std::string skip = "Skip";
};

class LocalAdsProvider : public IAdsService {
 public:
  static constexpr float kAdSeconds = 5.f;  // length of the placeholder ad

  // Asked each time an ad is shown, so texts follow a language change; null = the defaults.
  static void SetLook(std::function<LocalAdLook()> look);

  explicit LocalAdsProvider(LocalAdsMode mode) : mode_(mode) {}
  bool IsSupported() const override { return true; }
  void Initialize(const std::string& gameId, bool testMode) override;
  bool IsInitialized() const override { return initialized_; }
  bool IsReady(const std::string& placement) const override;
  bool HasContent(const std::string& placement) const override;
  void Show(const std::string& placement, std::function<void(ShowResult)> onFinish) override;
  bool IsShowing() const override { return static_cast<bool>(onFinish_); }
  void Tick(float dt) override;

  // The player's choices on the placeholder panel.
  void Skip();
  const std::string& showingPlacement() const { return placement_; }
  float secondsLeft() const { return left_; }
  LocalAdsMode mode() const { return mode_; }
  const std::string& gameId() const { return gameId_; }

 private:
  void Finish(ShowResult r);
  void BuildPanel();
  void UpdatePanel();
  LocalAdsMode mode_;
  Ref<SceneObject> panel_;  // the full-screen placeholder while an ad shows
  Ref<Text> countdown_;
  bool initialized_ = false;
  std::string gameId_;
  std::string placement_;
  float left_ = 0;
  std::function<void(ShowResult)> onFinish_;
};

class Ads {
 public:
  static IAdsService& Service();
  static void SetService(std::unique_ptr<IAdsService> service);
  static void Reset();
};

}  // namespace tb
