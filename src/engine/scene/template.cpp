/*
 * Runs a template's factory with Awake held back until the whole tree is built, then optionally
 * places the result in world space.
 */
#include "engine/core/log.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace tb {

SceneObject* Template::Instantiate(SceneObject* parent) const {
  if (!factory_) {
    Log::Error("Instantiate: empty template");
    return nullptr;
  }
  World::BeginDeferAwake();
  SceneObject* o = nullptr;
  try {
    o = factory_(parent);
  } catch (...) {
    // Without this End the depth would never return to zero and waiting Awakes would not run.
    World::EndDeferAwake();
    throw;
  }
  World::EndDeferAwake();
  return o;
}

SceneObject* Template::Instantiate(Vec3 position, float rotation, SceneObject* parent) const {
  SceneObject* o = Instantiate(parent);
  if (o) {
    o->set_position(position);
    o->set_rotation(rotation);
  }
  return o;
}

}  // namespace tb
