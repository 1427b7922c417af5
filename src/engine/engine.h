// One frame of the whole engine, in a fixed order:
//   1. apply a pending scene load; start new components; finish warm-up loads
//   2. read input (touches, keys, focus) and route touches to UI controls
//   3. per-frame steps of all active components, in creation order
//   4. resume timed routines and due delayed calls; advance a showing ad
//   5. fixed-rate physics steps for the elapsed time; deliver trigger contacts
//   6. destroy what was destroyed this frame
//   7. sync audio (the backend then builds the draw list, draws and presents it)
// Backends decide who calls Step: a desktop loop, the browser's main loop, or a test's for loop.
#pragma once

namespace tb {

class Engine {
 public:
  // Runs one frame that lasted `dt` seconds.
  static void Step(double dt);
  // After a frame: how long the game can go without another one while its picture stands still, in
  // seconds. 0 when something under way needs every frame (a finger down, a scene or resource
  // loading, sound being converted, an ad showing, a routine waiting for the next frame, a screen
  // that counts time: Platform::clockHint); otherwise the time until the next timed routine or
  // delayed call is due, infinity when none is. A backend may call the loop that much later.
  static double SecondsUntilNeeded();
  // Longest frame time the game ever sees, so one hitch cannot make everything jump.
  static constexpr double kMaxFrameTime = 0.25;
};

}  // namespace tb
