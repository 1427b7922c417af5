// The computer's gunner on a "Bot_gun": in GAME_PLAY it turns the gun straight at the first enemy
// (tag "EnemyObject") every frame and fires at a pace that would reach the level's target score
// just as the time runs out (at least 1 s between shots). It never reads touches.
#pragma once

#include <string>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "flow/names.h"
#include "guns/gun_manager.h"

namespace tb {

class IBot : public Component {
 public:
  Ref<SceneObject> gun;
  Ref<SceneObject> controller;
  Ref<SceneObject> aimer;
  std::string gunTag;
  GunManager::CONTROL_TYPE controllType = GunManager::HOLDER;
  GunManager::GUN_TYPE gunType = GunManager::SLING;
  float timer = 0.f;      // seconds of play since the last shot
  float shootTime = 0.f;  // seconds between two shots

  // Sets the three values, then computes the first interval.
  void Init(GunManager::GUN_TYPE gType, GunManager::CONTROL_TYPE ctrlType, std::string tag);
  // Rotation about z that turns an up vector at vec2 towards vec1: 0 straight up, + to the left.
  float AngleBetweenVector2(Vec2 vec1, Vec2 vec2) const;
  virtual void rotate(float degree);
  virtual void shoot();
  void UpdateShootTime();

  void Start() override;
  void Update() override;
};

}  // namespace tb
