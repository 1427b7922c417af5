/*
 * Scales horizontal values by the ratio of the visible world's width to 17.78, passing each
 * intermediate result through F. Positions assume a visible height of 10, while scales and offsets
 * read the camera's size at each call, so the two agree only while orthographicSize is 5.
 */
#include "flow/scale_util.h"

#include <algorithm>

#include "engine/render/render.h"

namespace tb {
namespace {
// Each step is rounded to float; volatile keeps the compiler from fusing or reordering them.
float F(float v) {
  volatile float r = v;
  return r;
}
float W() { return static_cast<float>(Screen::width()); }
float H() { return static_cast<float>(Screen::height()); }
float VisibleWidth() {
  const float s = Camera::orthographicSize();
  return F(F(F(s + s) * W()) / H());
}
}  // namespace

Vec3 ScaleUtil::GetNewPosition(Vec3 pos) {
  const float k = F(F(W() * 10.0f) / H());
  return {F(F(k * pos.x) / DEFAULT_WORLD_WIDTH), pos.y, pos.z};
}

Vec3 ScaleUtil::GetNewScale(Vec3 scale) {
  return {F(F(VisibleWidth() * scale.x) / DEFAULT_WORLD_WIDTH), scale.y, scale.z};
}

Vec3 ScaleUtil::GetNewSpriteScale(float spriteWidth, float spriteHeight) {
  const float s = Camera::orthographicSize();
  return {F(VisibleWidth() / spriteWidth), F(F(s + s) / spriteHeight), 1.0f};
}

Vec3 ScaleUtil::GetCoverSpriteScale(float spriteWidth, float spriteHeight) {
  const Vec3 stretch = GetNewSpriteScale(spriteWidth, spriteHeight);
  // The larger factor fills both axes: a 10 x 10 sprite in a 20 x 10 view gives 2 and 1, so 2 is
  // used for both.
  const float k = std::max(stretch.x, stretch.y);
  return {k, k, 1.0f};
}

int ScaleUtil::GetNewFontSize(int size) {
  // 32-bit wrap-around multiply, as the original integer arithmetic does.
  const auto product =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(size) * static_cast<std::uint32_t>(Screen::height()));
  // At screen height 720, size 40 gives 28800 / 1080 = 26.
  return product / DEFAULT__SCREEN_HEIGHT;
}

float ScaleUtil::ScaleOffsetWidth(float oldLenght) { return F(F(VisibleWidth() * oldLenght) / DEFAULT_WORLD_WIDTH); }

}  // namespace tb
