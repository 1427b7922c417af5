// How the level controller places the guns of a level: which BulletIDs element and which alignment
// each gun entry gets, and whether the level is played against the bot. Internal to play/.
#pragma once

#include <cstddef>
#include <string>

#include "config/game_configuration.h"
#include "engine/scene/scene_object.h"

namespace tb {

struct GunPlacement {
  std::size_t bulletIndex = 0;  // element of the gun's BulletIDs
  int align = 2;                // GUN_ALIGN: 0 LEFT, 1 RIGHT, 2 CENTER
  bool playWithBot = false;     // this entry makes the level a level against the bot
};

// Two entries: bullet 1, "Player_gun" right and every other tag left ("Bot_gun" brings the bot).
// Any other number of entries: bullet 0, centred.
GunPlacement PlaceGun(std::size_t gunCount, const std::string& gunTag);

// Clones `gunTemplate` and initialises the clone's GunManager from the gun record and level entry.
// The caller has checked that the record has the needed BulletIDs element and a MixColors entry.
SceneObject* InitGunClone(const Template& gunTemplate, const Gun& gun, const GunInLevel& entry,
                          const GunPlacement& place);

}  // namespace tb
