#include "guns/ibot.h"

namespace tb {

void IBot::Init(GunManager::GUN_TYPE gType, GunManager::CONTROL_TYPE ctrlType, std::string tag) {
  gunType = gType;
  controllType = ctrlType;
  gunTag = std::move(tag);
}
float IBot::AngleBetweenVector2(Vec2, Vec2) const { return 0.f; }
void IBot::rotate(float) {}
void IBot::shoot() {}
void IBot::UpdateShootTime() {}
void IBot::Start() {}
void IBot::Update() {}

}  // namespace tb
