/*
 * Fits an object's box collider to a sprite; extents are half sizes, so extents of 0.5 by 1 give a
 * box of 1 by 2.
 */
#include "targets/target_sprite.h"

#include "engine/physics/physics.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_object.h"

namespace tb {

void SizeBoxToSprite(const Component& owner, const std::string& stillPath) {
  auto* box = owner.GetComponent<BoxCollider2D>();
  if (!box) return;
  auto sprite = Resources::LoadSprite(stillPath);
  if (!sprite) return;
  const Vec2 e = sprite->extents();
  box->size = {2 * e.x, 2 * e.y};
}

}  // namespace tb
