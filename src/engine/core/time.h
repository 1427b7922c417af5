// Clock time (seconds since the app started) and frame time (seconds since the previous frame).
// The engine advances it once per frame; headless runs feed exact fixed frame times.
#pragma once

#include <cstdint>

namespace tb {

class Time {
 public:
  // The display rate the game's fixed per-frame amounts were tuned at.
  static constexpr double kReferenceFrameRate = 60.0;

  static float time() { return s_time; }            // seconds since start, as of this frame
  static float deltaTime() { return s_deltaTime; }  // seconds, this frame
  // This frame's length in reference frames (exactly 1 for a 1/60 s frame): an amount tuned "per
  // frame" is multiplied by it, so a 30 or 120 Hz display plays as a 60 Hz one does.
  static float frameScale() { return s_frameScale; }
  static double timeAsDouble() { return s_timeD; }
  static std::int64_t frameCount() { return s_frame; }

  // Engine only: begins frame `frame` lasting `dt` seconds.
  static void Advance(double dt);
  static void ResetClock();

 private:
  static inline double s_timeD = 0;
  static inline float s_time = 0;
  static inline float s_deltaTime = 0;
  static inline float s_frameScale = 0;
  static inline std::int64_t s_frame = 0;
};

}  // namespace tb
