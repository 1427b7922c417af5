#include "guns/gun_manager.h"

#include "engine/audio/audio_source.h"
#include "engine/render/render.h"
#include "guns/drag.h"

namespace tb {

void GunManager::InitGun(int, std::string, Vec3, std::string, std::string, float, int, std::string, GUN_ALIGN,
                         GameColor) {}
Vec3 GunManager::GetWorldPosition(Vec3 screenPosition) const {
  return Camera::ScreenToWorldPoint({screenPosition.x, screenPosition.y, 0});
}
Vec4 GunManager::TouchBoundOfController(float, float) const { return {}; }
void GunManager::SetPath(bool) {}
void GunManager::CreateGunController() {}
void GunManager::CreatePathPoints() {}
void GunManager::CreateAnchors() {}
void GunManager::CreateLines() {}
void GunManager::Shoot() {}
void GunManager::CreateBullet() {}
void GunManager::PlayShootSound() {}
void GunManager::PlayHittingSound() {}
void GunManager::UpdateTouch() {}
Drag* GunManager::drag() const { return nullptr; }
void GunManager::Awake() {}
void GunManager::Start() {}
void GunManager::Update() {}

}  // namespace tb
