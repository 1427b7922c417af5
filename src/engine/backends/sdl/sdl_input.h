// Turns SDL mouse, finger, key and window events into the engine's Input and Platform feeds.
// Positions become screen pixels of the drawable (origin bottom left, y up) on high-DPI screens
// too; SDL's finger ids become small ints from 1 (the mouse is finger 0).
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>

#include "engine/core/math.h"

namespace tb {

// Gives each finger that is down the smallest free id from 1, so the game sees ids it can keep
// in small tables; an id is free again when its finger lifts. Fingers beyond kMaxFingers are ignored.
class FingerIdMap {
 public:
  static constexpr int kMaxFingers = 10;
  // Id of a finger going down (the same id again if it is already down); 0 when the table is full.
  int Acquire(std::int64_t touchId, std::int64_t fingerId);
  // Id of a finger that is down; 0 when it is unknown.
  int Find(std::int64_t touchId, std::int64_t fingerId) const;
  // Frees the id of a lifted finger and returns it (0 when it was unknown).
  int Release(std::int64_t touchId, std::int64_t fingerId);
  template <typename F>
  void ForEachDown(F&& f) const {
    for (std::size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].used) f(static_cast<int>(i) + 1);
  }
  void Clear() { slots_ = {}; }

 private:
  struct Slot {
    bool used = false;
    std::int64_t touch = 0, finger = 0;
  };
  std::array<Slot, kMaxFingers> slots_{};
};

// Finger position in 0..1 of the window (SDL: origin top left) to drawable pixels, origin bottom left.
Vec2 FingerToScreen(float nx, float ny, int drawableW, int drawableH);
// Mouse position in window points to drawable pixels, origin bottom left (points and pixels differ
// on high-DPI screens).
Vec2 MouseToScreen(int x, int y, int windowW, int windowH, int drawableW, int drawableH);

// Feeds one event to Input / Platform. Window state that the backend needs (minimised, size
// changed) is reported back through the flags.
class SdlEventFeeder {
 public:
  struct Sizes {
    int windowW = 1, windowH = 1;      // points
    int drawableW = 1, drawableH = 1;  // pixels
  };
  void Handle(const SDL_Event& e, const Sizes& sizes);
  bool minimised() const { return minimised_ || hidden_; }
  bool sizeChanged() const { return sizeChanged_; }
  void ClearSizeChanged() { sizeChanged_ = false; }

 private:
  void SetFocus(bool focus);
  void CancelAllTouches();

  FingerIdMap fingers_;
  bool mouseDown_ = false;
  bool focus_ = true;  // the last focus fed to Platform
  bool minimised_ = false, hidden_ = false;
  bool sizeChanged_ = false;
};

}  // namespace tb
