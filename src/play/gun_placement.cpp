#include "play/gun_placement.h"

#include <stdexcept>

#include "guns/gun_manager.h"

namespace tb {

GunPlacement PlaceGun(std::size_t gunCount, const std::string& gunTag) {
  GunPlacement p;
  if (gunCount == 2) {
    p.bulletIndex = 1;
    p.align = gunTag == "Player_gun" ? 1 : 0;
    p.playWithBot = gunTag == "Bot_gun";
  } else {
    p.bulletIndex = 0;
    p.align = 2;
  }
  return p;
}

SceneObject* InitGunClone(const Template& gunTemplate, const Gun& gun, const GunInLevel& entry,
                          const GunPlacement& place) {
  SceneObject* clone = gunTemplate.Instantiate();
  if (!clone) throw std::runtime_error("the gun template made nothing");
  auto* gm = clone->GetComponent<GunManager>();
  if (!gm) {
    SceneObject::Destroy(clone);
    throw std::runtime_error("the gun template has no GunManager");
  }
  // Before the next clone: InitGun re-tags the body, so the next gun finds its own body.
  gm->InitGun(gun.Type, gun.SpritePath, Vec3(gun.Scale.X, gun.Scale.Y, 1.f), gun.Accessory,
              gun.BulletIDs.at(place.bulletIndex), entry.Bullet_Speed, gun.ControlType, entry.Gun_Tag,
              static_cast<GunManager::GUN_ALIGN>(place.align), gun.MixColors.at(0));
  // What makes one gun feel unlike another, where the record gives it; otherwise the shared ones.
  if (!gun.ShootSoundPath.empty()) gm->shootSoundPath = gun.ShootSoundPath;
  if (!gun.HitSoundPath.empty()) gm->hitSoundPath = gun.HitSoundPath;
  if (gun.TurnRate > 0.f) gm->joystickTurnRate = gun.TurnRate;
  return clone;
}

}  // namespace tb
