// The hit effect a gun leaves where its bullet kills: plays its animation once on the sprite
// display of the same object, then destroys the object. Without an animation it goes at once.
#pragma once

#include <string>

#include "engine/scene/component.h"

namespace tb {

class GunHitEffect : public Component {
 public:
  std::string animationPath;  // resource path of a non-looping SpriteAnimation
  float maxLifetime = 2.f;    // seconds; a looping or endless animation is cut here

  void Start() override;
  void Update() override;

 private:
  float age_ = 0.f;
};

}  // namespace tb
