#include "app/simulated_player.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/time.h"
#include "engine/render/render.h"
#include "engine/scene/world.h"
#include "flow/game_state_manager.h"
#include "guns/drag.h"
#include "guns/gun_manager.h"
#include "guns/ibot.h"

namespace tb {
namespace {

constexpr float kBulletMass = 0.3f;      // a bullet's mass: its speed is the gun's impulse / 0.3
constexpr float kHolderPull = 1.0f;      // a sling's holder is pulled this far down while aiming
constexpr float kBowPull = 0.3f;         // a bow's string, as far as it goes
constexpr float kKnobPush = 0.8f;        // how far a thumb pushes the joystick knob (it follows to 0.5)
constexpr double kFlick = 0.3;           // share of the drag time the thumb takes to push the knob
constexpr double kPushStart = 0.025;     // joystick: seconds from the touch to the start of the push
constexpr double kFirstPush = 0.02;      // ... and the share of the push it starts with
constexpr double kFirstLook = 0.25;      // joystick: seconds of holding before the barrel is judged
constexpr double kWideDrag = 0.3;        // holder: longer drags per world unit of sideways pull
constexpr double kEyeFollow = 0.15;      // seconds the eye takes to judge a target's speed
constexpr double kReactionSpread = 0.2;  // shot-to-shot variation of the reaction, relative
constexpr double kDragSpread = 0.15;     // ... and of the drag
constexpr double kLeadSpread = 0.15;     // ... and the lead share, absolute

bool Visible(const SceneObject* o) {
  if (o->destroyed() || !o->CompareTag(kEnemyObjectTag) || !o->activeInHierarchy()) return false;
  const auto* r = o->GetComponent<SpriteRenderer>();
  if (!r) return true;
  if (!r->enabled()) return false;
  const float alpha = r->color.a * (r->material ? r->material->color.a : 1.f);
  return alpha >= SimulatedPlayer::kVisibleAlpha;
}

SceneObject* NearestVisible(Vec2 from, float& distance) {
  SceneObject* best = nullptr;
  for (SceneObject* o : World::objects()) {
    if (!Visible(o)) continue;
    const Vec3 p = o->position();
    const float d = std::hypot(p.x - from.x, p.y - from.y);
    if (!best || d < distance) best = o, distance = d;
  }
  return best;
}

Vec2 Flat(Vec3 v) { return {v.x, v.y}; }

// Smooth start and stop of a hand's movement, 0..1 over 0..1.
double Ease(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return t * t * t * (10 - 15 * t + 6 * t * t);
}

// Half this frame: a moment the hand meant is acted on in the frame nearest it, so at any display
// rate the hand is on average exactly on time (always the frame after would be half a frame late,
// a sixtieth of a second a step at 30 Hz).
double HalfFrame() { return static_cast<double>(Time::deltaTime()) / 2.0; }

// Degrees from `a` to `b`, in (-180, 180].
float Gap(float a, float b) {
  float d = std::fmod(b - a, 360.f);
  if (d > 180.f) d -= 360.f;
  if (d <= -180.f) d += 360.f;
  return d;
}

}  // namespace

PlayerSkill PlayerSkill::ForAccuracy(double accuracy) {
  // 0 at a weak player (0.3), 1 at a skilled one (0.8); beyond them a little further.
  const double u = std::clamp((accuracy - 0.3) / 0.5, -0.6, 1.2);
  PlayerSkill s;
  s.reaction = 0.55 - 0.27 * u;
  s.drag = 0.70 - 0.30 * u;
  s.aimError = 9.0 - 6.5 * u;
  s.lead = 0.35 + 0.4 * u;
  s.settle = 4.0 - 2.5 * u;
  return s;
}

std::vector<SimulatedPlayer*> SimulatedPlayer::AttachToPlayerGuns(double accuracy, double interval,
                                                                  std::mt19937_64& random, int hands) {
  std::vector<Ref<SceneObject>> bodies;
  for (const char* tag : {kPlayerGunTag, kPlayer2GunTag}) {
    SceneObject* body = World::FindWithTag(tag);
    if (body && !body->GetComponent<SimulatedPlayer>()) bodies.emplace_back(body);
  }
  std::vector<SimulatedPlayer*> added;
  const bool oneHand = hands <= 1;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    if (oneHand && i > 0) {
      added.front()->guns_.push_back(bodies[i]);
      continue;
    }
    auto* player = bodies[i]->AddComponent<SimulatedPlayer>();
    player->skill = PlayerSkill::ForAccuracy(accuracy);
    player->interval = interval;
    player->random = &random;
    player->guns_.push_back(bodies[i]);
    player->sharing_ = !oneHand && bodies.size() > 1;
    added.push_back(player);
  }
  return added;
}

double SimulatedPlayer::Unit() { return static_cast<double>((*random)() >> 11) * 0x1.0p-53; }

double SimulatedPlayer::Normal() {
  const double u = 1.0 - Unit();  // (0, 1]
  return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * Unit());
}

double SimulatedPlayer::Spread(double mean, double cv) { return mean * std::exp(cv * Normal() - cv * cv / 2); }

GunManager* SimulatedPlayer::Gun(std::size_t i) const {
  SceneObject* body = i < guns_.size() ? guns_[i].get() : nullptr;
  if (!body) return nullptr;
  if (managers_.size() != guns_.size()) managers_.assign(guns_.size(), nullptr);
  if (!managers_[i]) managers_[i] = body->GetComponent<GunManager>();  // a gun keeps its parts all level
  return managers_[i];
}

bool SimulatedPlayer::Ready(std::size_t i) const {
  const GunManager* g = Gun(i);
  const tb::Drag* d = g ? g->drag() : nullptr;
  return d && d->_isReset;
}

void SimulatedPlayer::Update() {
  if (GameStateManager::Instance()->m_gameState() != GAME_PLAY || !random) return;
  now_ += Time::deltaTime();
  if (phase_ == Phase::Dragging) {
    Follow();
    return;
  }
  // Waiting: the clock of the reaction runs from the moment there is a free gun and a target.
  std::size_t best = guns_.size();
  SceneObject* target = nullptr;
  float bestDistance = 0;
  for (std::size_t i = 0; i < guns_.size(); ++i) {
    if (!Ready(i)) continue;
    float d = 0;
    SceneObject* t = NearestVisible(Flat(guns_[i]->position()), d);
    // One thumb on two guns takes the other one than last time when both are free.
    const bool other = best == lastGun_ && i != lastGun_;
    if (t && (!target || other || (d < bestDistance && i != lastGun_))) best = i, target = t, bestDistance = d;
  }
  if (!target || now_ + HalfFrame() < nextTouch_) {
    waitStart_ = now_;
    reaction_ = -1;
    return;
  }
  if (reaction_ < 0) reaction_ = Spread(skill.reaction, kReactionSpread) * (sharing_ ? kTwoHandSlowdown : 1.0);
  const double move = guns_.size() > 1 && best != lastGun_ ? kHandMove : 0.0;
  // The thumb came down between two frames; the game hears it now, but the hand's movement runs
  // on from the moment it landed, so a long frame delays the touch without also delaying the drag.
  if (now_ + HalfFrame() >= waitStart_ + reaction_ + move) Grab(best, target, waitStart_ + reaction_ + move);
}

void SimulatedPlayer::Grab(std::size_t gun, SceneObject* target, double landed) {
  tb::Drag* d = Gun(gun)->drag();
  const Vec3 at = d->object()->position();  // the thumb lands on the holder or the knob
  touch_ = Flat(at);
  rest_ = Flat(d->scanPos);
  d->MouseDownAction({at.x, at.y, 0.f});
  if (d->controllType == GunManager::JOYSTICK) d->MouseDragAction({at.x, at.y, 0.f});
  active_ = gun;
  dragStart_ = landed;
  lastGap_ = std::numeric_limits<float>::quiet_NaN();
  dragTime_ = Spread(skill.drag, kDragSpread);
  error_ = Normal() * skill.aimError;
  lead_ = std::clamp(skill.lead + kLeadSpread * Normal(), 0.0, 1.0);
  target_ = target;
  seen_ = Flat(target->position());
  velocity_ = {};
  tracked_ = 0;
  phase_ = Phase::Dragging;
  // A longer pull takes longer: a holder moves a unit for every 45 degrees of aim.
  if (d->controllType == GunManager::HOLDER)
    dragTime_ *= 1.0 + kWideDrag * std::min(2.0, std::abs(AimAt(seen_, {})) / 45.0);
  // The thumb pushes the knob as it lands. A touch from the screen reaches the gun before the
  // barrel turns in a frame; this player acts after, so the push is given now to turn the barrel
  // in the next frame, as a touch delivered then would: without it every shot would wait a frame
  // more for the barrel, two thirds of a frame more at 30 Hz than at 60.
  if (d->controllType == GunManager::JOYSTICK) Follow();
}

Vec2 SimulatedPlayer::Origin(float degrees) const {
  const GunManager* g = Gun(active_);
  if (g->controlType == GunManager::JOYSTICK) return Flat(guns_[active_]->position());
  const float pull = g->gunType == GunManager::BOW ? kBowPull : kHolderPull;
  return {rest_.x + std::clamp(degrees / 45.f, -2.f, 2.f), rest_.y - pull};
}

float SimulatedPlayer::AimAt(Vec2 target, Vec2 velocity) const {
  const float speed = std::max(1.f, Gun(active_)->bulletSpeed / kBulletMass);
  float degrees = 0;
  Vec2 aim = target;
  for (int i = 0; i < 3; ++i) {  // where the bullet starts depends on the aim, the flight on both
    const Vec2 from = Origin(degrees);
    const float t = std::hypot(aim.x - from.x, aim.y - from.y) / speed;
    aim = {target.x + velocity.x * static_cast<float>(lead_) * t,
           target.y + velocity.y * static_cast<float>(lead_) * t};
    degrees = math::SignedAngle({0.f, 1.f}, {aim.x - from.x, aim.y - from.y});
  }
  return degrees;
}

void SimulatedPlayer::Follow() {
  GunManager* g = Gun(active_);
  tb::Drag* d = g ? g->drag() : nullptr;
  if (!d) {
    phase_ = Phase::Waiting;
    return;
  }
  const double dt = Time::deltaTime();
  SceneObject* t = target_.get();
  if (!t || !Visible(t)) {
    // Gone or faded: the eye finds another one, which costs part of a drag.
    float distance = 0;
    t = NearestVisible(Flat(guns_[active_]->position()), distance);
    if (!t) return;  // nothing to aim at: the thumb holds still
    target_ = t;
    seen_ = Flat(t->position());
    velocity_ = {};
    tracked_ = 0;
    dragStart_ = std::max(dragStart_, now_ - dragTime_ / 2);
  } else {
    const Vec2 p = Flat(t->position());
    if (dt > 0 && tracked_ > 0) {
      const Vec2 seen{(p.x - seen_.x) / static_cast<float>(dt), (p.y - seen_.y) / static_cast<float>(dt)};
      const float k = static_cast<float>(std::min(1.0, dt / kEyeFollow));
      velocity_ = {velocity_.x + (seen.x - velocity_.x) * k, velocity_.y + (seen.y - velocity_.y) * k};
    }
    seen_ = p;
    tracked_ += dt;
  }
  const float aim = std::clamp(AimAt(seen_, velocity_) + static_cast<float>(error_), -180.f, 180.f);
  const double progress = dragTime_ > 0 ? (now_ - dragStart_) / dragTime_ : 1.0;
  if (g->controlType == GunManager::JOYSTICK) {
    const Vec2 dir = math::Rotate({0.f, 1.f}, aim);
    // The thumb settles on the knob for a moment, then pushes; from then on the knob points the
    // way the thumb goes (a thumb that landed a moment after this frame's time must not point it
    // backwards). The push is given in the frame nearest its moment and turns the barrel from the
    // next one on, as a touch heard then would.
    if (now_ + HalfFrame() < dragStart_ + kPushStart) {
      d->MouseDragAction({touch_.x, touch_.y, 0.f});
    } else {
      const float push = kKnobPush * static_cast<float>(std::clamp(progress / kFlick, kFirstPush, 1.0));
      d->MouseDragAction({touch_.x + dir.x * push, touch_.y + dir.y * push, 0.f});
    }
    SceneObject* barrel = g->aimer.get();
    const float now = barrel ? math::SignedAngle({0.f, 1.f}, barrel->up()) : aim;
    // The eye sees the barrel come round and lets go as it arrives: where it will be half a frame
    // on counts, as the frame nearest the moment it is on target.
    const float gap = Gap(now, aim);
    const float coming = std::isnan(lastGap_) ? gap : gap + (gap - lastGap_) / 2.f;
    lastGap_ = gap;
    const bool onTarget = std::min(std::abs(gap), std::abs(coming)) <= skill.settle;
    const double held = now_ + HalfFrame() - dragStart_;
    if ((held >= kFirstLook && onTarget) || held > dragTime_ + kMaxHold) Release(now_);
    return;
  }
  const float pull = g->gunType == GunManager::BOW ? kBowPull : kHolderPull;
  const Vec2 goal{rest_.x + std::clamp(aim, -90.f, 90.f) / 45.f, rest_.y - pull};
  const float e = static_cast<float>(Ease(progress));
  d->MouseDragAction({touch_.x + (goal.x - touch_.x) * e, touch_.y + (goal.y - touch_.y) * e, 0.f});
  if (now_ + HalfFrame() >= dragStart_ + dragTime_) Release(dragStart_ + dragTime_);
}

void SimulatedPlayer::Release(double lifted) {
  if (tb::Drag* d = Gun(active_) ? Gun(active_)->drag() : nullptr) d->MouseUpAction();
  ++shots;
  lastGun_ = active_;
  phase_ = Phase::Waiting;
  // The pause after a shot runs from when the thumb came up, not from the frame that saw it.
  nextTouch_ = lifted + interval;
  waitStart_ = now_;
  reaction_ = -1;
}

}  // namespace tb
