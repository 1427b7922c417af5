/*
 * Lays out the UI, puts it in drawing order, turns touches into control events and emits draw
 * items. No layout is stored: a rectangle is worked out from its parents when asked for. UiOrder
 * supplies one back-to-front list that AppendDrawItems walks forward and HitTest backward, so what
 * is painted last is touched first. ProcessInput marks a control with the finger that began on it,
 * which ties that finger's later phases to the same control.
 */
#include "engine/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/platform/input.h"
#include "engine/render/render.h"
#include "engine/scene/hook_guard.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace tb {

// The smaller ratio wins, so the reference layout fits on both axes: a screen 2 times as wide and
// 1.5 times as high gives 1.5.
float Canvas::ScaleFactor() {
  return std::min(static_cast<float>(Screen::width()) / kReferenceWidth,
                  static_cast<float>(Screen::height()) / kReferenceHeight);
}

ScreenRect Canvas::pixelRect() {
  return {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

// Recurses to the nearest ancestor with a UIRect, else uses the whole screen. Anchor is a fraction
// of that rectangle; offset and size are scaled by k. With parent x 0 and width 1000, anchor 0.5,
// offset 10, k 2, size 100, scale 1 and pivot 0.5, ax is 520, w is 200 and the left edge is 420.
ScreenRect UIRect::ScreenRectangle() const {
  ScreenRect parentRect = Canvas::pixelRect();
  for (SceneObject* p = object()->parent(); p; p = p->parent())
    if (auto* pr = p->GetComponent<UIRect>()) {
      parentRect = pr->ScreenRectangle();
      break;
    }
  if (stretch) return parentRect;
  const float k = Canvas::ScaleFactor();
  Vec3 s = object()->localScale();
  // Only the object's own scale counts here, and a negative (mirrored) one still gives a positive
  // width.
  const float w = size.x * k * std::fabs(s.x);
  const float h = size.y * k * std::fabs(s.y);
  const float ax = parentRect.x + anchor.x * parentRect.w + anchoredPosition.x * k;
  const float ay = parentRect.y + anchor.y * parentRect.h + anchoredPosition.y * k;
  return {ax - pivot.x * w, ay - pivot.y * h, w, h};
}

void Image::set_fillAmount(float f) { fill_ = std::clamp(f, 0.f, 1.f); }

bool Button::CanPress() const { return interactable && isActiveAndEnabled(); }

namespace {
std::function<void()> s_pressFeedback;  // set by the game at start-up
}  // namespace

void Ui::SetPressFeedback(std::function<void()> feedback) {
  static const bool registered = RegisterOnce([] { s_pressFeedback = nullptr; });
  (void)registered;
  s_pressFeedback = std::move(feedback);
}

void Button::Press() {
  // ProcessInput runs the pointer-up listeners just before this, and they may have disabled the
  // button.
  if (!CanPress()) return;
  // Held controls (pointer listeners only) give their own feedback, such as a shot.
  if (!listeners_.empty() && s_pressFeedback) Guarded(this, "press feedback", s_pressFeedback);
  // Listeners may add or remove listeners or destroy the scene; run a copy. Each is guarded as a
  // hook is: one that throws ends only itself, and the ones after it still run.
  auto listeners = listeners_;
  for (auto& l : listeners) Guarded(this, "onClick", l.second);
}

// Compares after clamping, so pushing past an end already reached notifies nobody. The value is
// stored before the listeners run, so one that sets the same value again stops at the comparison
// instead of recursing.
void Slider::set_value(float v) {
  v = std::clamp(v, minValue, maxValue);
  if (v == value_) return;
  value_ = v;
  auto listeners = listeners_;
  for (auto& l : listeners) Guarded(this, "onValueChanged", [&] { l(v); });
}

void Slider::SetValueWithoutNotify(float v) { value_ = std::clamp(v, minValue, maxValue); }

namespace {

// UI objects in draw order: canvases by sortingOrder then creation, each tree depth first.
void CollectTree(SceneObject* o, std::vector<SceneObject*>& out) {
  if (!o->activeSelf() || o->destroyed()) return;
  out.push_back(o);
  for (auto* c : o->children()) CollectTree(c, out);
}

// Filled anew by every call; the buffers are kept so a frame allocates nothing.
const std::vector<SceneObject*>& UiOrder() {
  static std::vector<Canvas*> canvases;
  // Returned by reference and overwritten by the next call, so a caller must finish its walk
  // first.
  static std::vector<SceneObject*> out;
  canvases.clear();
  out.clear();
  // The first canvas of each active object that has no canvas above it.
  for (auto* entry : Canvas::Instances()) {
    Canvas* c = entry->self();
    SceneObject* o = c->object();
    if (!o || !c->enabled() || !o->activeInHierarchy() || o->GetComponent<Canvas>() != c) continue;
    // A canvas below another is drawn as part of that one's tree, and its own sortingOrder plays
    // no part. A disabled canvas above counts too, which hides the nested one with it.
    bool nested = false;
    for (SceneObject* p = o->parent(); p; p = p->parent())
      if (p->GetComponent<Canvas>()) nested = true;
    if (!nested) canvases.push_back(c);
  }
  // Creation order breaks ties, as a stable sort of the creation-ordered list would (std::sort
  // needs no scratch buffer).
  std::sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->object()->creationSerial() < b->object()->creationSerial();
  });
  for (Canvas* c : canvases) CollectTree(c->object(), out);
  return out;
}

// A button or slider takes touches even when not interactable, so it still shields what lies
// beneath it. Text alone lets them through.
bool BlocksTouches(SceneObject* o) {
  if (!o->GetComponent<UIRect>()) return false;
  if (o->GetComponent<Button>() || o->GetComponent<Slider>()) return true;
  auto* img = o->GetComponent<Image>();
  return img && img->enabled() && img->raycastTarget;
}

// Topmost element under the point that takes touches, and the control it belongs to.
SceneObject* HitTest(Vec2 p) {
  const auto& order = UiOrder();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    SceneObject* o = *it;
    if (!BlocksTouches(o)) continue;
    if (o->GetComponent<UIRect>()->ScreenRectangle().Contains(p)) return o;
  }
  return nullptr;
}

// Climbs from the object itself, so a touch on an image inside a button reaches the button. Null
// in gives null out, which lets HitTest's result be passed straight in.
template <class T>
T* ControlOf(SceneObject* o) {
  for (; o; o = o->parent())
    if (auto* t = o->GetComponent<T>()) return t;
  return nullptr;
}

// Maps x across the rectangle to the value range: x 150 on a slider from 100 to 300 with range 0
// to 10 gives 2.5. A point beyond an end holds that end.
void SetSliderFromPoint(Slider* s, Vec2 p) {
  auto* r = s->GetComponent<UIRect>();
  if (!r) return;
  ScreenRect rect = r->ScreenRectangle();
  float t = rect.w > 0 ? (p.x - rect.x) / rect.w : 0.f;
  s->set_value(s->minValue + std::clamp(t, 0.f, 1.f) * (s->maxValue - s->minValue));
}

}  // namespace

ScreenRect Ui::RectOf(const SceneObject* o) {
  if (!o) return {};
  auto* r = o->GetComponent<UIRect>();
  return r ? r->ScreenRectangle() : ScreenRect{};
}

Button* Ui::ButtonAt(Vec2 screen) {
  Button* b = ControlOf<Button>(HitTest(screen));
  return b && b->CanPress() ? b : nullptr;
}

void Ui::ProcessInput() {
  for (int i = 0; i < Input::touchCount(); ++i) {
    const Touch t = Input::GetTouch(i);
    if (t.phase == TouchPhase::Began) {
      SceneObject* hit = HitTest(t.position);
      // Sliders come first, so one inside a button takes the touch; if it cannot be used, the
      // button gets its chance.
      if (Slider* s = ControlOf<Slider>(hit); s && s->interactable && s->isActiveAndEnabled()) {
        s->draggingFinger_ = t.fingerId;
        SetSliderFromPoint(s, t.position);
        continue;
      }
      if (Button* b = ControlOf<Button>(hit); b && b->CanPress()) {
        b->pressedFinger_ = t.fingerId;
        auto down = b->down_;
        for (auto& l : down) Guarded(b, "onPointerDown", l);
      }
      continue;
    }
    static std::vector<Slider*> sliders;  // kept so a touch frame allocates nothing
    World::FindObjectsOfType(sliders);
    for (Slider* s : sliders)
      if (s->draggingFinger_ == t.fingerId) {
        if (t.phase == TouchPhase::Moved) SetSliderFromPoint(s, t.position);
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) s->draggingFinger_ = -1;
      }
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) continue;
    static std::vector<Button*> buttons;
    World::FindObjectsOfType(buttons);
    for (Button* b : buttons) {
      if (b->pressedFinger_ != t.fingerId) continue;
      b->pressedFinger_ = -1;
      Ref<Button> keep(b);
      auto up = b->up_;
      for (auto& l : up) Guarded(b, "onPointerUp", l);
      if (!keep) continue;
      // The release point is tested again, so sliding off the button before letting go cancels the
      // press. A Canceled touch sends onPointerUp but never presses.
      if (t.phase == TouchPhase::Ended && ControlOf<Button>(HitTest(t.position)) == b) b->Press();
    }
  }
}

void Ui::AppendDrawItems(std::vector<DrawItem>& out) {
  const float k = Canvas::ScaleFactor();
  int order = 0;
  for (SceneObject* o : UiOrder()) {
    auto* r = o->GetComponent<UIRect>();
    if (!r) continue;
    ScreenRect rect = r->ScreenRectangle();
    if (auto* img = o->GetComponent<Image>(); img && img->enabled()) {
      DrawItem d;
      d.kind = DrawItem::Kind::UiImage;
      d.sprite = img->sprite.get();
      d.position = {rect.center().x, rect.center().y, 0};
      d.size = {rect.w, rect.h};
      d.color = img->color;
      if (auto* b = o->GetComponent<Button>(); b && !b->interactable)
        d.color = {d.color.r * 0.6f, d.color.g * 0.6f, d.color.b * 0.6f, d.color.a};
      d.fill = img->fillAmount();
      d.rotation = o->rotation();  // degrees, counter-clockwise (a spinning loading ring)
      d.order = order++;
      out.push_back(std::move(d));
    }
    if (auto* txt = o->GetComponent<Text>(); txt && txt->enabled() && !txt->text.empty()) {
      DrawItem d;
      d.kind = DrawItem::Kind::UiText;
      d.position = {rect.center().x, rect.center().y, 0};
      d.size = {rect.w, rect.h};
      d.color = txt->color;
      DrawList::SetText(d, txt->text);
      // Truncated, but never below 1: size 30 at k 0.75 gives 22.
      d.fontSize = std::max(1, static_cast<int>(static_cast<float>(txt->fontSize) * k));
      d.align = txt->align;
      d.bold = txt->bold;
      // A wanted outline never vanishes on small screens: 1 at k 0.4 rounds to 0 and is raised to
      // 1.
      d.outline = txt->outline > 0.f ? std::max(1, static_cast<int>(std::lround(txt->outline * k))) : 0;
      d.outlineColor = txt->outlineColor;
      d.order = order++;
      out.push_back(std::move(d));
    }
  }
}

void Ui::Reset() {}

}  // namespace tb
