// Taps UI controls through the real input path (touch down, a frame, touch up, a frame).
#pragma once

#include "engine/engine.h"
#include "engine/platform/input.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/ui.h"

namespace tb::test {

inline void TapAt(Vec2 p) {
  Input::FeedTouchDown(7, p);
  Engine::Step(1.0 / 60.0);
  Input::FeedTouchUp(7);
  Engine::Step(1.0 / 60.0);
}

inline void Tap(const Component* control) { TapAt(Ui::RectOf(control->object()).center()); }

// Drags a slider's knob to the fraction t (0..1) of its width.
inline void SlideTo(const Slider* s, float t) {
  ScreenRect r = Ui::RectOf(s->object());
  Input::FeedTouchDown(7, {r.x + 1, r.center().y});
  Engine::Step(1.0 / 60.0);
  Input::FeedTouchMove(7, {r.x + r.w * t, r.center().y});
  Engine::Step(1.0 / 60.0);
  Input::FeedTouchUp(7);
  Engine::Step(1.0 / 60.0);
}

}  // namespace tb::test
