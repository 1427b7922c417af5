// Held state of on-screen controls: a control tagged "Ctr_attack" sets shootPressed while a
// pointer is down on it, any other sets buttonPressed. Attach to an object with a Button; the
// flags are process-wide and nothing in the game reads them yet.
#pragma once

#include "engine/scene/component.h"

namespace tb {

class SceneObject;

inline constexpr const char* kAttackControlTag = "Ctr_attack";

class ButtonPressed : public Component {
 public:
  static inline bool buttonPressed = false;
  static inline bool shootPressed = false;

  // `selected` is the control the pointer went down (or up) on; null counts as "not Ctr_attack".
  void OnPointerDown(const SceneObject* selected);
  void OnPointerUp(const SceneObject* selected);

  void Awake() override;  // hooks the Button on the same object, if any
};

}  // namespace tb
