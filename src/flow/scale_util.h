// Converts values authored for the 1920x1080 design screen (a world 17.78 x 10 units) to the actual
// screen. Only horizontal values change; vertical ones pass through, since the camera's visible
// height is fixed. Single-precision arithmetic in a fixed order, so results match bit for bit
// (spawn slots are found again by exact comparison of converted positions).
#pragma once

#include <cstdint>

#include "engine/core/math.h"

namespace tb {

class ScaleUtil {
 public:
  static constexpr int DEFAULT_SCREEN_WIDTH = 1920;
  static constexpr int DEFAULT__SCREEN_HEIGHT = 1080;
  static constexpr float DEFAULT_WORLD_HEIGHT = 10.0f;
  static constexpr float DEFAULT_WORLD_WIDTH = 17.78f;

  // x' = ((W * 10) / H) * x / 17.78: uses 10, not the camera height.
  static Vec3 GetNewPosition(Vec3 pos);
  // x' = ((S + S) * W / H) * x / 17.78
  static Vec3 GetNewScale(Vec3 scale);
  // The scale that stretches a sprite of this world size over the whole visible world.
  static Vec3 GetNewSpriteScale(float spriteWidth, float spriteHeight);
  // The one uniform scale at which a sprite of this world size covers the whole visible world,
  // the excess cropped evenly at two edges: pictures keep their shapes at every screen shape.
  // Pictures drawn for the design screen keep what matters inside its middle 75 % x 75 %, which
  // stays visible from 4:3 through 21:9.
  static Vec3 GetCoverSpriteScale(float spriteWidth, float spriteHeight);
  // (size * H) / 1080 in integers, truncating.
  static int GetNewFontSize(int size);
  static float ScaleOffsetWidth(float oldLenght);
};

}  // namespace tb
