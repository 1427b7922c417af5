#include "play/gun_placement.h"

#include <stdexcept>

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

SceneObject* InitGunClone(const Template& gunTemplate, const Gun& /*gun*/, const GunInLevel& /*entry*/,
                          const GunPlacement& /*place*/) {
  SceneObject* clone = gunTemplate.Instantiate();
  if (!clone) throw std::runtime_error("the gun template made nothing");
  return clone;
}

}  // namespace tb
