/*
 * Computes the vector and angle helpers, with angles in degrees at the interface and radians only
 * around the trigonometric calls. SlerpRotation and RotateTowards pass the difference of two
 * angles through WrapAngle, which makes them turn the shorter way, and PingPong folds the result
 * of Repeat.
 */
#include "engine/core/math.h"

#include <limits>

namespace tb {

Vec3 Vec3::MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
  Vec3 d = target - current;
  float dist = d.Length();
  // The zero test matters for a negative maxDelta, where the first test fails and d / dist would
  // divide by zero.
  if (dist <= maxDelta || dist == 0.f) return target;
  return current + d / dist * maxDelta;
}

namespace math {

float WrapAngle(float degrees) {
  float a = std::fmod(degrees, 360.f);
  // fmod keeps the sign of its input, so one correction is enough: 270 becomes -90, and -180
  // becomes 180.
  if (a <= -180.f) a += 360.f;
  if (a > 180.f) a -= 360.f;
  return a;
}

float Angle(Vec2 from, Vec2 to) {
  float denom = std::sqrt(from.SqrLength() * to.SqrLength());
  if (denom < 1e-15f) return 0.f;
  // Rounding can push the ratio just past 1, where acos returns NaN.
  float dot = std::clamp(Vec2::Dot(from, to) / denom, -1.f, 1.f);
  return std::acos(dot) * kRad2Deg;
}

float SignedAngle(Vec2 from, Vec2 to) {
  float unsignedAngle = Angle(from, to);
  float cross = from.x * to.y - from.y * to.x;
  return cross < 0.f ? -unsignedAngle : unsignedAngle;
}

Vec2 UpFromRotation(float zDegrees) {
  float r = zDegrees * kDeg2Rad;
  return {-std::sin(r), std::cos(r)};
}

float RotationFromUp(Vec2 dir) { return std::atan2(-dir.x, dir.y) * kRad2Deg; }

float SlerpRotation(float fromDeg, float toDeg, float t) {
  t = std::clamp(t, 0.f, 1.f);
  // From 350 to 10 the difference -340 wraps to 20, so t = 0.5 gives 360; the result itself is not
  // wrapped.
  return fromDeg + WrapAngle(toDeg - fromDeg) * t;
}

float RotateTowards(float fromDeg, float toDeg, float maxDelta) {
  float delta = WrapAngle(toDeg - fromDeg);
  if (std::fabs(delta) <= maxDelta) return toDeg;
  return fromDeg + (delta > 0 ? maxDelta : -maxDelta);
}

float Repeat(float t, float length) { return std::clamp(t - std::floor(t / length) * length, 0.f, length); }

float PingPong(float t, float length) {
  t = Repeat(t, length * 2.f);
  // With length 3, t = 4 gives 3 - |4 - 3| = 2, on the way back down.
  return length - std::fabs(t - length);
}

float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.f, 1.f); }

float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

Vec2 Rotate(Vec2 v, float degrees) {
  float r = degrees * kDeg2Rad;
  float c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

int TruncToInt(float v) {
  if (std::isnan(v)) return 0;
  // As a float this limit rounds to 2147483648, the first value too large for an int.
  if (v >= 2147483647.0f) return std::numeric_limits<int>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

}  // namespace math
}  // namespace tb
