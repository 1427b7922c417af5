/*
 * Turns the pointer events of a Button into two shared flags. Awake subscribes to the Button, and
 * its listeners pass the component's own object to the handlers, which choose the flag by its tag.
 */
#include "guns/button_pressed.h"

#include "engine/core/reset.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/ui.h"

namespace tb {
namespace {

bool IsAttack(const SceneObject* o) { return o && o->CompareTag(kAttackControlTag); }

const bool kFlagsReset = RegisterOnce([] {
  ButtonPressed::buttonPressed = false;
  ButtonPressed::shootPressed = false;
});

}  // namespace

void ButtonPressed::OnPointerDown(const SceneObject* selected) {
  if (IsAttack(selected)) {
    shootPressed = true;
  } else {
    buttonPressed = true;
  }
}

void ButtonPressed::OnPointerUp(const SceneObject* selected) {
  buttonPressed = false;
  if (IsAttack(selected)) {
    shootPressed = false;
  } else {
    buttonPressed = false;
  }
}

void ButtonPressed::Awake() {
  (void)kFlagsReset;
  auto* button = GetComponent<Button>();
  if (!button) return;
  // The listeners capture a Ref instead of this, so a call that comes when the component is gone
  // finds null and does nothing.
  Ref<ButtonPressed> self(this);
  button->AddPointerDownListener([self] {
    if (ButtonPressed* b = self.get()) b->OnPointerDown(b->object());
  });
  button->AddPointerUpListener([self] {
    if (ButtonPressed* b = self.get()) b->OnPointerUp(b->object());
  });
}

}  // namespace tb
