// Small float vector types and the z-rotation helpers the game uses in its 2D world.
// Rotations are degrees about z, counter-clockwise positive.
#pragma once

#include <algorithm>
#include <cmath>

namespace tb {

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  Vec2& operator+=(Vec2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  Vec2& operator-=(Vec2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  constexpr bool operator==(const Vec2&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
  float SqrLength() const { return x * x + y * y; }
  Vec2 Normalized() const {
    float l = Length();
    return l > 1e-5f ? Vec2{x / l, y / l} : Vec2{};
  }
  static float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}    // NOLINT: implicit like the engine the game expects
  constexpr operator Vec2() const { return {x, y}; }  // NOLINT
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(Vec3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  Vec3& operator-=(Vec3 o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  constexpr bool operator==(const Vec3&) const = default;
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  Vec3 Normalized() const {
    float l = Length();
    return l > 1e-5f ? Vec3{x / l, y / l, z / l} : Vec3{};
  }
  static float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
  static Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    t = std::clamp(t, 0.f, 1.f);
    return a + (b - a) * t;
  }
  // Moves `current` towards `target` by at most `maxDelta`, never past it.
  static Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta);
};

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr bool operator==(const Vec4&) const = default;
};

struct Rgba {
  float r = 1, g = 1, b = 1, a = 1;  // each 0..1
  constexpr bool operator==(const Rgba&) const = default;
  constexpr Rgba operator+(Rgba o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
};

namespace math {
inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDeg2Rad = kPi / 180.f;
inline constexpr float kRad2Deg = 180.f / kPi;

// Wraps an angle into (-180, 180].
float WrapAngle(float degrees);
// Unsigned angle between two directions, 0..180 degrees.
float Angle(Vec2 from, Vec2 to);
// Signed angle from `from` to `to`, -180..180 degrees, counter-clockwise positive.
float SignedAngle(Vec2 from, Vec2 to);
// Direction of an object's local +y axis turned by `zDegrees`.
Vec2 UpFromRotation(float zDegrees);
// Rotation (z degrees) whose up vector points along `dir`.
float RotationFromUp(Vec2 dir);
// Spherical interpolation of two z-rotations along the shorter arc; t clamped to 0..1.
float SlerpRotation(float fromDeg, float toDeg, float t);
// Rotates `fromDeg` towards `toDeg` by at most `maxDelta` degrees along the shorter arc.
float RotateTowards(float fromDeg, float toDeg, float maxDelta);
// Ping-pong of t between 0 and length.
float PingPong(float t, float length);
float Repeat(float t, float length);
float Lerp(float a, float b, float t);
float MoveTowards(float current, float target, float maxDelta);
Vec2 Rotate(Vec2 v, float degrees);
// Truncation toward zero that stays defined for values an int cannot hold: NaN is 0, and values
// beyond the int range give its nearest end (the seconds and counts the game shows as text).
int TruncToInt(float v);
}  // namespace math

}  // namespace tb
