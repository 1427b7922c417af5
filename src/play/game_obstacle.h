// A static obstacle of the playfield: shows its sprite at its converted design position and scale.
// Its object carries a solid (non-trigger) box collider sized to the sprite, so bullets bounce off.
// Call InitObstacle right after cloning; the rest happens when it first becomes active.
#pragma once

#include <string>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace tb {

class GameObstacle : public Component {
 public:
  std::string obstacleId;  // Id of the configured obstacle
  Vec3 position{};         // design position, world units of the 17.78 x 10 design world
  std::string spritePath;  // resource path of the sprite
  Vec3 scale{1, 1, 1};     // design scale (X, Y, 1)

  void InitObstacle(std::string _id, Vec3 _pos, Vec3 _scale, std::string _path);
  void Start() override;
};

}  // namespace tb
