/*
 * Passes what happens to a target on to the level's objects, finding each one by type or tag at
 * the moment of the call, so no pointer is kept between calls. A score change without a board, or
 * a hit without a gun, is logged and dropped.
 */
#include "targets/target_links.h"

#include "engine/core/log.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"
#include "guns/gun_manager.h"
#include "play/game_manager.h"
#include "scoring/score_board.h"

namespace tb::links {
namespace {

ScoreBoard* Board() {
  ScoreBoard* board = World::FindObjectOfType<ScoreBoard>();
  if (!board) Log::Warning("no score board in the scene; score change dropped");
  return board;
}

}  // namespace

void RecordKill(const std::string& enemyId) {
  // The id goes on the static list even when there is no current manager; only NoteKill needs one.
  GameManager::listOfEnemiesKilled.push_back(enemyId);
  if (GameManager* gm = GameManager::Current()) gm->NoteKill();
}

void ReleasePositionSlot(int slotIdx) { GameManager::ReleasePositionSlot(slotIdx); }

void PlayHitEffect(const std::string& gunTag, Vec3 at) {
  SceneObject* gunObject = World::FindWithTag(gunTag);
  GunManager* gun = gunObject ? gunObject->GetComponent<GunManager>() : nullptr;
  if (!gun) {
    Log::Warning("no gun tagged " + gunTag + " for the hit effect");
    return;
  }
  // The effect is optional: a gun without one still plays its sound.
  if (gun->effect) gun->effect.Instantiate(at, 0.f);
  gun->PlayHittingSound();
}

void IncreaseScore(bool forPlayer, int amount) {
  if (ScoreBoard* board = Board()) board->IncreaseScore(forPlayer, amount);
}

void DecreaseScore(bool forPlayer) {
  if (ScoreBoard* board = Board()) board->DecreaseScore(forPlayer);
}

std::optional<Vec2> CoinIconScreenPoint(bool forPlayer) {
  // Not through Board(): its warning speaks of a dropped score change, and here nothing is
  // dropped.
  ScoreBoard* board = World::FindObjectOfType<ScoreBoard>();
  if (!board) return std::nullopt;
  Image* icon = (forPlayer ? board->m_playerCoinsIcon : board->m_botCoinsIcon).get();
  if (!icon) return std::nullopt;
  return Ui::RectOf(icon->object()).center();
}

}  // namespace tb::links
