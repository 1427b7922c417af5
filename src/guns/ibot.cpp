#include "guns/ibot.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/scene/world.h"
#include "flow/game_state_manager.h"
#include "guns/gun_internal.h"
#include "play/game_manager.h"

namespace tb {
namespace {

// Turns `o` so that it ends at `degree` about z, whatever its parents' turn.
void TurnTo(const Ref<SceneObject>& o, float degree) {
  if (SceneObject* t = o.get()) t->Rotate(degree - t->rotation());
}

}  // namespace

void IBot::Init(GunManager::GUN_TYPE gType, GunManager::CONTROL_TYPE ctrlType, std::string tag) {
  gunType = gType;
  controllType = ctrlType;
  gunTag = std::move(tag);
  UpdateShootTime();
}

void IBot::Start() {
  gun = World::FindWithTag(gunTag);
  controller = World::FindWithTag(gunTag + kControllerTagSuffix);
  aimer = World::FindWithTag(gunTag + kAimerTagSuffix);
}

void IBot::UpdateShootTime() {
  GameManager* gm = GameManager::Current();
  if (!gm) {  // a bot outside a level (a gun built on its own): no clock, no target to pace by
    shootTime = 1.f;
    return;
  }
  const float left = static_cast<float>(gm->m_levelLimitTime) - gm->m_playingTime;
  const float remaining = left > 0.f ? left : 0.f;
  const int need = gm->GetBotScoreNeed();
  if (need >= 1) {
    const float pace = remaining / static_cast<float>(need);
    shootTime = pace > 1.f ? pace : 1.f;
  } else {
    shootTime = remaining + 1.f;  // target reached: no further shot before the time is up
  }
}

float IBot::AngleBetweenVector2(Vec2 vec1, Vec2 vec2) const {
  const Vec2 d = vec2 - vec1;
  const float a = math::Angle({0.f, -1.f}, d);
  return vec2.x < vec1.x ? -a : a;
}

void IBot::rotate(float degree) {
  if (controllType == GunManager::JOYSTICK) {
    TurnTo(gun, degree);
  } else if (controllType == GunManager::HOLDER) {
    if (gunType == GunManager::BOW) {
      TurnTo(gun, degree);
      TurnTo(controller, degree);
    } else {
      TurnTo(aimer, degree);
    }
  }
}

void IBot::shoot() {
  if (GunManager* g = guns::GunOf(gun)) g->Shoot();
}

void IBot::Update() {
  if (GameStateManager::Instance()->m_gameState() != GAME_PLAY) return;
  timer += Time::deltaTime();
  // The first enemy in creation order; one already on its way out this frame does not count.
  // Walks the object list in place, so a frame of play allocates nothing here.
  SceneObject* target = nullptr;
  for (SceneObject* o : World::objects())
    if (!o->destroyed() && o->CompareTag(kEnemyObjectTag) && o->activeInHierarchy()) {
      target = o;
      break;
    }
  if (!target) return;
  SceneObject* body = gun.get();
  if (!body) return;
  const Vec3 tp = target->position();
  const Vec3 gp = body->position();
  rotate(AngleBetweenVector2({tp.x, tp.y}, {gp.x, gp.y}));
  if (timer >= shootTime) {
    shoot();
    UpdateShootTime();
    timer = 0.f;
  }
}

}  // namespace tb
