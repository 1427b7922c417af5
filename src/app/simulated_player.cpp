#include "app/simulated_player.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/scene/world.h"
#include "flow/game_state_manager.h"
#include "guns/gun_manager.h"

namespace tb {
namespace {

constexpr float kBulletMass = 0.3f;      // a bullet's mass: its speed is the gun's impulse / 0.3
constexpr float kMissMinDegrees = 10.f;  // a shot not aimed to hit is off by this much...
constexpr float kMissMaxDegrees = 35.f;  // ...up to this much, to either side

// Where the gun's bullets start: the holder for a holder gun, else the gun body.
Vec3 Origin(const GunManager& g, const SceneObject& body) {
  if (g.controlType == GunManager::HOLDER)
    if (SceneObject* c = g.Controller.get()) return c->position();
  return body.position();
}

SceneObject* NearestEnemy(Vec3 from) {
  SceneObject* best = nullptr;
  float bestDistance = 0;
  for (SceneObject* o : World::objects()) {
    if (o->destroyed() || !o->CompareTag(kEnemyObjectTag) || !o->activeInHierarchy()) continue;
    const Vec3 p = o->position();
    const float d = std::hypot(p.x - from.x, p.y - from.y);
    if (!best || d < bestDistance) best = o, bestDistance = d;
  }
  return best;
}

}  // namespace

std::vector<SimulatedPlayer*> SimulatedPlayer::AttachToPlayerGuns(double accuracy, double interval,
                                                                  std::mt19937_64& random) {
  std::vector<SimulatedPlayer*> added;
  for (const char* tag : {kPlayerGunTag, kPlayer2GunTag}) {
    SceneObject* body = World::FindWithTag(tag);
    if (!body || body->GetComponent<SimulatedPlayer>()) continue;
    auto* player = body->AddComponent<SimulatedPlayer>();
    const auto* g = body->GetComponent<GunManager>();
    player->Init(g ? g->gunType : GunManager::SLING, g ? g->controlType : GunManager::HOLDER, tag);
    player->accuracy = accuracy;
    player->interval = interval;
    player->random = &random;
    added.push_back(player);
  }
  return added;
}

GunManager* SimulatedPlayer::GunOnBody() const {
  SceneObject* body = gun.get();
  return body ? body->GetComponent<GunManager>() : nullptr;
}

void SimulatedPlayer::Update() {
  if (GameStateManager::Instance()->m_gameState() != GAME_PLAY) return;
  sinceShot_ += Time::deltaTime();
  GunManager* g = GunOnBody();
  SceneObject* body = gun.get();
  if (!g || !body || !random) return;
  SceneObject* target = NearestEnemy(body->position());
  if (!target) {
    tracked_ = {};
    return;
  }
  // Follow the target for a frame before firing, to see how it moves.
  const Vec3 p = target->position();
  const bool same = tracked_.get() == target;
  const Vec2 velocity = same && Time::deltaTime() > 0
                            ? Vec2{(p.x - last_.x) / Time::deltaTime(), (p.y - last_.y) / Time::deltaTime()}
                            : Vec2{};
  tracked_ = target;
  last_ = p;
  if (!same || g->bullet || sinceShot_ < interval) return;

  const Vec3 from3 = Origin(*g, *body);
  const Vec2 from{from3.x, from3.y};
  const float speed = std::max(1.f, g->bulletSpeed / kBulletMass);
  Vec2 aim{p.x, p.y};
  for (int i = 0; i < 3; ++i) {  // where the target will be when the bullet gets there
    const float t = std::hypot(aim.x - from.x, aim.y - from.y) / speed;
    aim = {p.x + velocity.x * t, p.y + velocity.y * t};
  }
  float degree = AngleBetweenVector2(aim, from);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  if (unit(*random) >= accuracy) {
    const double off = kMissMinDegrees + unit(*random) * (kMissMaxDegrees - kMissMinDegrees);
    degree += static_cast<float>(unit(*random) < 0.5 ? -off : off);
  }
  rotate(degree);
  shoot();
  ++shots;
  sinceShot_ = 0;
}

}  // namespace tb
