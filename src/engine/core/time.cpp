/*
 * Sums frame times in a double and rounds the float values from doubles, so float errors do not
 * build up over a long run; ResetClock is registered to run with the global reset.
 */
#include "engine/core/time.h"

#include "engine/core/reset.h"

namespace tb {

void Time::Advance(double dt) {
  s_timeD += dt;
  s_time = static_cast<float>(s_timeD);
  s_deltaTime = static_cast<float>(dt);
  s_frameScale = static_cast<float>(dt * kReferenceFrameRate);  // from the double: 1/60 s gives 1 exactly
  ++s_frame;
}

void Time::ResetClock() {
  s_timeD = 0;
  s_time = 0;
  s_deltaTime = 0;
  s_frameScale = 0;
  s_frame = 0;
}

static const bool kTimeReset = RegisterOnce([] { Time::ResetClock(); });

}  // namespace tb
