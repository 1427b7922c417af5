// UI widgets laid out in design pixels on a canvas (reference 1920x1080, scaled uniformly to fit
// the screen; origin bottom left). Buttons take taps (click listeners run in attach order), images
// show a sprite with a fill amount kept in 0..1, text labels, sliders 0..1. Touches that hit a
// control are still visible to the game's own touch reading.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/resources/resources.h"
#include "engine/scene/component.h"
#include "engine/scene/registered.h"

namespace tb {

struct ScreenRect {
  float x = 0, y = 0, w = 0, h = 0;  // screen pixels, origin bottom left
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
  Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
};

// Marks the root of a UI tree. Higher sortingOrder draws on top and takes touches first.
class Canvas : public Component, public Registered<Canvas> {
 public:
  int sortingOrder = 0;
  static constexpr float kReferenceWidth = 1920.f;
  static constexpr float kReferenceHeight = 1080.f;
  // Design pixels to screen pixels.
  static float ScaleFactor();
  // The canvas's pixel rectangle (the whole screen).
  static ScreenRect pixelRect();
};

// Placement of a UI element inside its parent's rectangle (or the screen for a canvas child).
class UIRect : public Component {
 public:
  Vec2 anchor{0.5f, 0.5f};  // 0..1 of the parent rectangle
  Vec2 pivot{0.5f, 0.5f};   // 0..1 of this rectangle
  Vec2 anchoredPosition{};  // design pixels from the anchor
  Vec2 size{100, 100};      // design pixels
  bool stretch = false;     // fill the parent rectangle (anchor, pivot and size ignored)
  ScreenRect ScreenRectangle() const;
};

class Image : public Component {
 public:
  std::shared_ptr<Sprite> sprite;
  Rgba color{1, 1, 1, 1};
  bool raycastTarget = true;  // blocks touches to controls below it
  bool preserveAspect = false;
  float fillAmount() const { return fill_; }
  void set_fillAmount(float f);  // kept within 0..1

 private:
  float fill_ = 1.f;
};

class Text : public Component {
 public:
  std::string text;
  int fontSize = 40;  // design pixels
  Rgba color{1, 1, 1, 1};
  int align = 0;  // -1 left, 0 centre, 1 right
  bool bold = false;
  float outline = 0.f;            // design pixels of a rim drawn around each glyph; 0 = none
  Rgba outlineColor{0, 0, 0, 1};  // the rim's colour
};

class Button : public Component {
 public:
  using Listener = std::function<void()>;
  bool interactable = true;
  // Returns an id for RemoveListener.
  int AddListener(Listener l) {
    listeners_.push_back({nextId_, std::move(l)});
    return nextId_++;
  }
  void RemoveListener(int id) {
    std::erase_if(listeners_, [id](const auto& e) { return e.first == id; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  // Pointer-down and pointer-up listeners (held controls such as an attack button).
  void AddPointerDownListener(Listener l) { down_.push_back(std::move(l)); }
  void AddPointerUpListener(Listener l) { up_.push_back(std::move(l)); }
  // Runs the click listeners as a tap would, if the button can be pressed; a button with click
  // listeners first sounds the press feedback (Ui::SetPressFeedback).
  void Press();
  bool CanPress() const;
  bool pressed() const { return pressedFinger_ >= 0; }
  std::size_t listenerCount() const { return listeners_.size(); }

 private:
  friend class Ui;
  std::vector<std::pair<int, Listener>> listeners_;
  std::vector<Listener> down_, up_;
  int nextId_ = 1;
  int pressedFinger_ = -1;
};

class Slider : public Component {
 public:
  float minValue = 0.f, maxValue = 1.f;
  bool interactable = true;
  float value() const { return value_; }
  void set_value(float v);  // notifies listeners when it changes
  void SetValueWithoutNotify(float v);
  void AddListener(std::function<void(float)> l) { listeners_.push_back(std::move(l)); }

 private:
  friend class Ui;
  float value_ = 0.f;
  int draggingFinger_ = -1;
  std::vector<std::function<void(float)>> listeners_;
};

struct DrawItem;

class Ui {
 public:
  // Engine: routes this frame's touches to buttons and sliders.
  static void ProcessInput();
  static void AppendDrawItems(std::vector<DrawItem>& out);
  // Topmost interactable button under a screen point, or nullptr.
  static Button* ButtonAt(Vec2 screen);
  // Screen rectangle of an object with a UIRect (empty rect if none).
  static ScreenRect RectOf(const class SceneObject* o);
  // The one press feedback of every button (the game plays its click through the sound layer);
  // none when empty. Kept across scene loads.
  static void SetPressFeedback(std::function<void()> feedback);
  static void Reset();
};

}  // namespace tb
