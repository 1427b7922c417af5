#include "guns/drag.h"

namespace tb {

void Drag::Init(GunManager::GUN_TYPE gType, GunManager::CONTROL_TYPE ctrlType, std::string tag) {
  gunType = gType;
  controllType = ctrlType;
  gunTag = std::move(tag);
}
void Drag::MouseDownAction(Vec3) {}
void Drag::MouseDragAction(Vec3) {}
void Drag::MouseUpAction() {}
void Drag::ResetDirection() {}
void Drag::SetDirection() {}
void Drag::Start() {}
void Drag::Update() {}

}  // namespace tb
