/*
 * Start plays the clip or destroys the object at once; Update then destroys it when the animator
 * is missing or finished, or when the age limit is reached.
 */
#include "guns/gun_hit_effect.h"

#include "engine/core/time.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_object.h"

namespace tb {

void GunHitEffect::Start() {
  auto* anim = GetComponent<SpriteAnimator>();
  auto clip = animationPath.empty() ? nullptr : Resources::LoadAnimation(animationPath);
  // A clip without frames counts as no animation.
  if (!anim || !clip || clip->frames.empty()) {
    SceneObject::Destroy(object());
    return;
  }
  anim->Play(clip);
}

void GunHitEffect::Update() {
  age_ += Time::deltaTime();
  auto* anim = GetComponent<SpriteAnimator>();
  if (!anim || anim->finished() || age_ >= maxLifetime) SceneObject::Destroy(object());
}

}  // namespace tb
