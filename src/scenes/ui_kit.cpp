/*
 * Wraps the creation of UI objects: Rect makes a placed rectangle, and labels, buttons and sliders
 * add their components on top of it. AddImage loads the sprites and falls back to a flat colour. A
 * slider also gets a small view component that redraws its bar and knob from the current value on
 * each update.
 */
#include "scenes/ui_kit.h"

#include <algorithm>

#include "engine/resources/resources.h"

namespace tb::ui {

SceneObject* Canvas(const std::string& name, int sortingOrder) {
  SceneObject* o = SceneObject::Create(name);
  // The tb:: prefix is needed because this function hides the component type of the same name.
  o->AddComponent<tb::Canvas>()->sortingOrder = sortingOrder;
  return o;
}

SceneObject* Rect(SceneObject* parent, const std::string& name, Vec2 pos, Vec2 size, Vec2 anchor, Vec2 pivot) {
  SceneObject* o = SceneObject::Create(name, parent);
  auto* r = o->AddComponent<UIRect>();
  r->anchoredPosition = pos;
  r->size = size;
  r->anchor = anchor;
  r->pivot = pivot;
  return o;
}

Image* AddImage(SceneObject* o, const std::string& sprite, Rgba fallback) {
  auto* img = o->AddComponent<Image>();
  if (!sprite.empty()) img->sprite = Resources::LoadSprite(sprite);
  // The fallback is applied only without a sprite; a loaded picture keeps the Image's default
  // colour and is not tinted.
  if (!img->sprite) img->color = fallback;
  return img;
}

Text* Label(SceneObject* parent, const std::string& name, const std::string& text, Vec2 pos, Vec2 size, int fontSize,
            Rgba color) {
  SceneObject* o = Rect(parent, name, pos, size);
  auto* t = o->AddComponent<Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->color = color;
  return t;
}

// Changes the given text in place and returns it, so the call can wrap Label.
Text* Outlined(Text* t, float outline) {
  t->bold = true;
  t->outline = outline;
  t->outlineColor = kInk;
  return t;
}

Button* MakeButton(SceneObject* parent, const std::string& name, const std::string& sprite, Vec2 pos, Vec2 size,
                   const std::string& caption, int fontSize) {
  SceneObject* o = Rect(parent, name, pos, size);
  AddImage(o, sprite, {0.2f, 0.55f, 0.9f, 1});
  auto* b = o->AddComponent<Button>();
  // The caption child is made even for an empty caption, so callers can look it up and fill it
  // later.
  SceneObject* label = Rect(o, "Text", {0, 0}, size);
  auto* t = label->AddComponent<Text>();
  t->text = caption;
  t->fontSize = fontSize;
  Outlined(t, 3.f);
  return b;
}

SceneObject* Shade(SceneObject* parent, const std::string& name, float alpha) {
  SceneObject* o = SceneObject::Create(name, parent);
  // Stretching fills the parent, so the layer has to hang directly under a canvas or another
  // stretched rectangle to cover the screen.
  o->AddComponent<UIRect>()->stretch = true;
  o->AddComponent<Image>()->color = {0, 0, 0, alpha};
  return o;
}

namespace {
// Shows a slider's value: the fill bar grows from the left and the knob sits at its end.
class SliderView : public Component {
 public:
  Ref<Slider> slider;
  Ref<Image> fill;
  Ref<UIRect> knob;
  float width = 0;  // design pixels
  void Update() override {
    if (!slider) return;
    const float range = slider->maxValue - slider->minValue;
    // An empty or reversed range counts as 0 instead of dividing by it.
    const float t = range > 0 ? (slider->value() - slider->minValue) / range : 0.f;
    if (fill) fill->set_fillAmount(t);
    // The knob's position counts from the bar's centre and is held within its ends. For a range of
    // 0 to 10, a value of 2.5 and a width of 520, t is 0.25 and x is -260 + 130 = -130.
    if (knob) knob->anchoredPosition.x = -width * 0.5f + width * std::clamp(t, 0.f, 1.f);
  }
};
}  // namespace

Slider* MakeSlider(SceneObject* parent, const std::string& name, Vec2 pos, Vec2 size) {
  SceneObject* o = Rect(parent, name, pos, size);
  AddImage(o, "", {0, 0, 0, 0});  // the whole area takes touches; the bar below is thinner
  auto* s = o->AddComponent<Slider>();
  const Vec2 bar{size.x, 36};
  // Bar, fill and knob ignore touches, so a press on them reaches the slider's own transparent
  // area.
  AddImage(Rect(o, "Background", {0, 0}, bar), "Sprites/Quillmark/UI/Bars/slider_bg", {0.3f, 0.3f, 0.35f, 1})
      ->raycastTarget = false;
  Image* fill = AddImage(Rect(o, "Fill", {0, 0}, bar), "Sprites/Quillmark/UI/Bars/slider_fill", {0.2f, 0.8f, 0.5f, 1});
  fill->raycastTarget = false;
  SceneObject* knob = Rect(o, "Knob", {0, 0}, {72, 72});
  AddImage(knob, "Sprites/Quillmark/UI/Bars/slider_knob", {1, 1, 1, 1})->raycastTarget = false;
  auto* view = o->AddComponent<SliderView>();
  view->slider = s;
  view->fill = fill;
  view->knob = knob->GetComponent<UIRect>();
  // The same width as the bar, so the knob's centre stops exactly at the bar's ends.
  view->width = size.x;
  return s;
}

}  // namespace tb::ui
