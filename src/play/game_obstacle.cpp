/*
 * Keeps an obstacle's configured values until Start applies them once to its object, renderer and
 * collider.
 */
#include "play/game_obstacle.h"

#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_object.h"
#include "flow/scale_util.h"

namespace tb {

// Only stores the values, so a call after Start has run changes nothing on screen.
void GameObstacle::InitObstacle(std::string _id, Vec3 _pos, Vec3 _scale, std::string _path) {
  obstacleId = std::move(_id);
  position = _pos;
  scale = _scale;
  spritePath = std::move(_path);
}

void GameObstacle::Start() {
  SceneObject* o = object();
  // Used twice below: a null sprite still reaches the renderer, but the collider then keeps its
  // earlier size.
  auto sprite = Resources::LoadSprite(spritePath);
  if (auto* sr = GetComponent<SpriteRenderer>()) sr->sprite = sprite;
  o->set_position(ScaleUtil::GetNewPosition(position));
  o->set_localScale(ScaleUtil::GetNewScale(scale));
  // The collider covers the picture (local units, the object's scale applies on top).
  if (auto* box = GetComponent<BoxCollider2D>(); box && sprite) box->size = sprite->size();
}

}  // namespace tb
