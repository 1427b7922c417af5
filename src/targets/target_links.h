// How targets reach the rest of the level: the killed list and position slots of the level
// controller, the score board and its coin icons, and the shooter's gun (hit effect and sound).
// Internal to targets/; each call checks that its counterpart exists and logs when it does not.
#pragma once

#include <optional>
#include <string>

#include "engine/core/math.h"

namespace tb::links {

void RecordKill(const std::string& enemyId);
// Frees slot `slotIdx` of the current scene (no-op for -1).
void ReleasePositionSlot(int slotIdx);
// Clones the gun's hit effect at `at` and plays its hit sound; `gunTag` e.g. "Player_gun".
void PlayHitEffect(const std::string& gunTag, Vec3 at);
// A score change on the level's score board: a kill or bonus adds, a reduction takes one away.
void IncreaseScore(bool forPlayer, int amount);
void DecreaseScore(bool forPlayer);
// Screen pixels of the player's (or the bot's) coin icon; absent without a board or icon.
std::optional<Vec2> CoinIconScreenPoint(bool forPlayer);

}  // namespace tb::links
