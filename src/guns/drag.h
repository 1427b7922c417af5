// The player's grab-drag-release on a gun controller: on the holder (HOLDER) or the joystick knob
// (JOYSTICK). GunManager::UpdateTouch calls the Mouse* actions with world points; the per-frame
// step aims; release fires (in GAME_PLAY only) and the gun may be grabbed again 0.5 s later.
#pragma once

#include <string>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "guns/gun_manager.h"

namespace tb {

class Drag : public Component {
 public:
  static constexpr float kResetDelay = 0.5f;       // seconds from release until the gun can be grabbed
  static constexpr float kKnobMaxDistance = 0.5f;  // world units from the touch-down point
  // The joystick gun turns `turnRate` times the frame time (at 60 Hz) of its remaining angle per
  // frame; other display rates compound the 60 Hz step, so the gun turns alike at any rate.
  static constexpr float kJoystickTurnRate = GunManager::kDefaultJoystickTurnRate;
  float turnRate = kJoystickTurnRate;  // the gun's own, set by the gun when it builds this

  Vec3 offset{};           // holder: rest minus touch-down point; joystick: drag vector
  Vec3 scanPos{};          // rest position: own world position at Start
  Ref<SceneObject> trans;  // own object (holder or knob)
  Vec3 startPosition{};    // touch-down point, z of the rest position
  Vec3 endPosition{};      // joystick: last drag point; written only by drag events
  Ref<SceneObject> gun;
  Ref<SceneObject> controller;
  Ref<SceneObject> aimer;
  std::string gunTag;
  GunManager::CONTROL_TYPE controllType = GunManager::HOLDER;
  GunManager::GUN_TYPE gunType = GunManager::SLING;
  float _sensitivity = 0.f;  // holder: degrees of aim per world unit of sideways movement (45)
  Vec3 _mouseReference{};
  Vec3 _mouseOffset{};
  Vec3 _rotation{};
  bool _isRotating = false;                       // from touch-down until release
  bool _isReset = true;                           // may be grabbed; false from release until ResetDirection
  static constexpr float kResettingAlpha = 0.4f;  // the controller's alpha while it cannot be grabbed
  float m_alphaBeforeReset = -1.f;                // the controller's alpha before the shot; -1 when not dimmed

  void Init(GunManager::GUN_TYPE gType, GunManager::CONTROL_TYPE ctrlType, std::string tag);
  void MouseDownAction(Vec3 curTouchPos);
  void MouseDragAction(Vec3 curTouchPos);
  void MouseUpAction();
  void ResetDirection();
  void SetDirection();

  void Start() override;
  void Update() override;
};

}  // namespace tb
