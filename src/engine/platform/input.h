// Touch and key input for the current frame. Backends and scripts feed raw events through the
// Feed functions; at the start of each frame the engine turns them into this frame's touches:
// one phase per finger per frame (Began, Moved, Stationary, Ended, Canceled), so a tap that goes
// down and up between two frames is still seen as Began in one frame and Ended in the next.
#pragma once

#include <deque>
#include <vector>

#include "engine/core/math.h"

namespace tb {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
  int fingerId = 0;
  Vec2 position{};       // screen pixels, origin bottom left
  Vec2 deltaPosition{};  // since the previous frame
  TouchPhase phase = TouchPhase::Began;
};

enum class Key { Back = 0, E, A, S, Count };

class Input {
 public:
  static int touchCount();
  static Touch GetTouch(int index);
  static bool GetKeyDown(Key key);

  // Raw events, from the backend or a script, in screen pixels.
  static void FeedTouchDown(int fingerId, Vec2 position);
  static void FeedTouchMove(int fingerId, Vec2 position);
  static void FeedTouchUp(int fingerId, Vec2 position);
  static void FeedTouchUp(int fingerId);  // at the finger's last position
  static void FeedTouchCancel(int fingerId);
  static void FeedKeyDown(Key key);

  // Engine: builds this frame's touches and keys from the fed events.
  static void BeginFrame();
  static void Reset();
};

}  // namespace tb
