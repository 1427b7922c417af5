/*
 * Translates each SDL event into calls on Input and Platform. Handle is the entry point: it scales
 * pointer positions to drawable pixels with y flipped, and takes finger ids from a fixed slot
 * table. Focus changes from app and window events all pass through SetFocus, which cancels held
 * touches before it reports a loss. Moves and releases are forwarded only for a press still on
 * record, so after a cancel the rest of that gesture is dropped until a new press.
 */
#include "engine/backends/sdl/sdl_input.h"

#include "engine/platform/input.h"
#include "engine/platform/platform.h"

namespace tb {

int FingerIdMap::Acquire(std::int64_t touchId, std::int64_t fingerId) {
  // A repeated down must reuse its slot: Release clears only the first match, so a second one
  // would stay taken.
  if (int id = Find(touchId, fingerId)) return id;
  // Scanning from the front gives the lowest free id: with 1, 2 and 3 down and 2 lifted, the next
  // finger becomes 2.
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i].used) {
      slots_[i] = {true, touchId, fingerId};
      return static_cast<int>(i) + 1;
    }
  }
  return 0;
}

int FingerIdMap::Find(std::int64_t touchId, std::int64_t fingerId) const {
  // The used flag matters because a cleared slot holds zeros and would otherwise match a finger
  // whose two ids are 0.
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].used && slots_[i].touch == touchId && slots_[i].finger == fingerId) return static_cast<int>(i) + 1;
  return 0;
}

int FingerIdMap::Release(std::int64_t touchId, std::int64_t fingerId) {
  int id = Find(touchId, fingerId);
  if (id) slots_[static_cast<std::size_t>(id - 1)] = {};
  return id;
}

Vec2 FingerToScreen(float nx, float ny, int drawableW, int drawableH) {
  // With a height of 800, ny 0.25 (a quarter down from the top) gives y 600.
  return {nx * static_cast<float>(drawableW), (1.f - ny) * static_cast<float>(drawableH)};
}

Vec2 MouseToScreen(int x, int y, int windowW, int windowH, int drawableW, int drawableH) {
  // The divisor falls back to 1 when the window reports no size. A 400x300 window with an 800x600
  // drawable has scale 2, so the point (100, 50) becomes (200, 500).
  const float sx = static_cast<float>(drawableW) / static_cast<float>(windowW > 0 ? windowW : 1);
  const float sy = static_cast<float>(drawableH) / static_cast<float>(windowH > 0 ? windowH : 1);
  return {static_cast<float>(x) * sx, static_cast<float>(drawableH) - static_cast<float>(y) * sy};
}

void SdlEventFeeder::SetFocus(bool focus) {
  // Several events can report one change, such as minimised and focus lost; only the first gets
  // through.
  if (focus == focus_) return;
  focus_ = focus;
  // A finger or button held while the window loses focus never sends its release to us.
  if (!focus) CancelAllTouches();
  Platform::FeedFocus(focus);
}

void SdlEventFeeder::CancelAllTouches() {
  if (mouseDown_) Input::FeedTouchCancel(0);
  mouseDown_ = false;
  fingers_.ForEachDown([](int id) { Input::FeedTouchCancel(id); });
  // Cleared after the loop, which reads the used slots to know which ids to cancel.
  fingers_.Clear();
}

void SdlEventFeeder::Handle(const SDL_Event& e, const Sizes& s) {
  switch (e.type) {
    case SDL_QUIT:
      Platform::RequestQuit();
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      SetFocus(false);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      SetFocus(true);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
          SetFocus(false);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          SetFocus(true);
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          minimised_ = true;
          SetFocus(false);
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          // Maximising a window that was not minimised says nothing about focus, so the flag is
          // tested before it is reset.
          if (minimised_) SetFocus(true);
          minimised_ = false;
          sizeChanged_ = true;
          break;
        case SDL_WINDOWEVENT_HIDDEN:
          hidden_ = true;
          SetFocus(false);
          break;
        case SDL_WINDOWEVENT_SHOWN:
          if (hidden_) SetFocus(true);
          hidden_ = false;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          sizeChanged_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
      // A held key feeds one press, not a stream of them.
      if (e.key.repeat) break;
      switch (e.key.keysym.sym) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
          Input::FeedKeyDown(Key::Back);
          break;
        case SDLK_e:
          Input::FeedKeyDown(Key::E);
          break;
        case SDLK_a:
          Input::FeedKeyDown(Key::A);
          break;
        case SDLK_s:
          Input::FeedKeyDown(Key::S);
          break;
        default:
          break;
      }
      break;
    // The mouse is finger 0. Mouse events that SDL makes up from touches are skipped: the
    // finger events already carry them.
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      mouseDown_ = true;
      Input::FeedTouchDown(0, MouseToScreen(e.button.x, e.button.y, s.windowW, s.windowH, s.drawableW, s.drawableH));
      break;
    case SDL_MOUSEMOTION:
      // Hovering without the button down feeds nothing.
      if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
      Input::FeedTouchMove(0, MouseToScreen(e.motion.x, e.motion.y, s.windowW, s.windowH, s.drawableW, s.drawableH));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
      mouseDown_ = false;
      Input::FeedTouchUp(0, MouseToScreen(e.button.x, e.button.y, s.windowW, s.windowH, s.drawableW, s.drawableH));
      break;
    case SDL_FINGERDOWN:
      // With all ten slots taken the id is 0 and the finger is ignored; its later moves and lift
      // find no slot either.
      if (int id = fingers_.Acquire(e.tfinger.touchId, e.tfinger.fingerId))
        Input::FeedTouchDown(id, FingerToScreen(e.tfinger.x, e.tfinger.y, s.drawableW, s.drawableH));
      break;
    case SDL_FINGERMOTION:
      if (int id = fingers_.Find(e.tfinger.touchId, e.tfinger.fingerId))
        Input::FeedTouchMove(id, FingerToScreen(e.tfinger.x, e.tfinger.y, s.drawableW, s.drawableH));
      break;
    case SDL_FINGERUP:
      if (int id = fingers_.Release(e.tfinger.touchId, e.tfinger.fingerId))
        Input::FeedTouchUp(id, FingerToScreen(e.tfinger.x, e.tfinger.y, s.drawableW, s.drawableH));
      break;
    default:
      break;
  }
}

}  // namespace tb
