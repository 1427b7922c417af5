#include "guns/button_pressed.h"

namespace tb {

void ButtonPressed::OnPointerDown(const SceneObject*) {}
void ButtonPressed::OnPointerUp(const SceneObject*) {}
void ButtonPressed::Awake() {}

}  // namespace tb
