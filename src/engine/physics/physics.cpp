#include "engine/physics/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <memory>

#include "engine/core/reset.h"
#include "engine/scene/hook_guard.h"
#include "engine/scene/scene_object.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
// Box2D times every step and every island of it for its profile, which nothing here reads; on Linux
// those clock reads together cost about a sixth of the headless game loop. These definitions
// take the place of the library's own (the shared library calls them through the dynamic linker),
// so the timer reads no clock and reports zero. Nothing that moves a body depends on it.
b2Timer::b2Timer() : m_start_sec(0), m_start_usec(0) {}
void b2Timer::Reset() {}
float b2Timer::GetMilliseconds() const { return 0.f; }
#endif

namespace tb {
namespace {

struct ContactPair {
  Ref<Collider2D> a, b;
};

// The collider a fixture was made for (null for none). Box2D 2.4 keeps a fixture's user data as an
// integer, so the pointer stored at creation comes back through a cast.
Collider2D* ColliderOf(b2Fixture& f) {
  return reinterpret_cast<Collider2D*>(f.GetUserData().pointer);  // NOLINT(performance-no-int-to-ptr)
}

// True when `self` sweeps for triggers and `other` is a trigger of another body.
bool IsSweepingAgainst(const Collider2D& self, const b2Fixture& other) {
  return self.sweeping() && other.IsSensor() && self.body() != other.GetBody();
}

class Listener : public b2ContactListener {
 public:
  std::vector<ContactPair>* pairs = nullptr;
  void BeginContact(b2Contact* contact) override {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    if (!fa->IsSensor() && !fb->IsSensor()) return;
    Collider2D* ca = ColliderOf(*fa);
    Collider2D* cb = ColliderOf(*fb);
    // A sweeping box meets triggers through the sweep after the step, which also sees what the
    // step skipped; reporting it here as well would deliver the contact twice.
    if (ca && cb && (IsSweepingAgainst(*ca, *fb) || IsSweepingAgainst(*cb, *fa))) return;
    if (ca && cb) pairs->push_back({ca, cb});
  }
};

// A sweeping box's pose before the step.
struct SweepStart {
  Collider2D* collider;
  b2Vec2 position;
};

// A sweeping box and a trigger that overlapped at the end of the last step (their contact goes on).
struct SweepTouch {
  TrackedId sweeper, trigger;
  bool operator==(const SweepTouch&) const = default;
};

struct SweepHit {
  Collider2D* trigger;
  float fraction;  // 0..1 of the step's path where the boxes first touch
  bool overlapsAtEnd;
};

struct State {
  std::unique_ptr<b2World> world;
  Listener listener;
  std::vector<Collider2D*> colliders;
  std::vector<ContactPair> pairs;
  // Sweep bookkeeping; kept between steps so the steady frame allocates nothing.
  std::vector<SweepStart> sweepStarts;
  std::vector<SweepTouch> sweepTouching, sweepTouchingNext;
  std::vector<SweepHit> sweepHits;
  std::vector<b2Fixture*> sweepCandidates;
  float accumulator = 0;
  float drawShare = 1;  // of a step, built up since the last one: where between its two poses to draw
  // PrepareDrawnPoses: the bodies drawn away from their real pose this frame.
  struct Drawn {
    TrackedId object;  // generation-checked: a later object at the same address is not this one
    Vec3 real;
    float realRot;
    DrawnPose drawn;
  };
  std::vector<Drawn> drawn;
  b2Vec2 gravity{0.f, -9.81f};
  b2World& World() {
    if (!world) {
      world = std::make_unique<b2World>(gravity);
      listener.pairs = &pairs;
      world->SetContactListener(&listener);
    }
    return *world;
  }
};
State& S() {
  static State s;
  return s;
}

b2BodyType ToB2(BodyType t) {
  switch (t) {
    case BodyType::Static:
      return b2_staticBody;
    case BodyType::Kinematic:
      return b2_kinematicBody;
    case BodyType::Dynamic:
      return b2_dynamicBody;
  }
  return b2_staticBody;
}

Vec2 ScaledSize(const Collider2D& c) {
  Vec3 s = c.object()->lossyScale();
  Vec2 size = c.LocalSize();
  return {std::max(0.001f, std::fabs(size.x * s.x)), std::max(0.001f, std::fabs(size.y * s.y))};
}

// Collects the fixtures whose boxes the broad phase finds in an area.
class CandidateQuery : public b2QueryCallback {
 public:
  explicit CandidateQuery(std::vector<b2Fixture*>& out) : out_(out) {}
  bool ReportFixture(b2Fixture* fixture) override {
    out_.push_back(fixture);
    return true;
  }

 private:
  std::vector<b2Fixture*>& out_;
};

void Project(const b2PolygonShape& shape, const b2Transform& xf, b2Vec2 axis, float& lo, float& hi) {
  lo = hi = b2Dot(axis, b2Mul(xf, shape.m_vertices[0]));
  for (int32 i = 1; i < shape.m_count; ++i) {
    const float v = b2Dot(axis, b2Mul(xf, shape.m_vertices[i]));
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
}

// Box B moves by `move` from `xfB` while box A stands at `xfA`. Finds the part [enter, exit] of the
// move (0..1) during which they overlap (touching counts), by separating axes: for a translation
// the face normals of both boxes are all the axes there are, so the test is exact.
bool SweptOverlap(const b2PolygonShape& a, const b2Transform& xfA, const b2PolygonShape& b, const b2Transform& xfB,
                  b2Vec2 move, float& enter, float& exit) {
  enter = 0.f;
  exit = 1.f;
  for (int pass = 0; pass < 2; ++pass) {
    const b2PolygonShape& owner = pass == 0 ? a : b;
    const b2Transform& xf = pass == 0 ? xfA : xfB;
    for (int32 i = 0; i < owner.m_count; ++i) {
      const b2Vec2 axis = b2Mul(xf.q, owner.m_normals[i]);
      float aLo, aHi, bLo, bHi;
      Project(a, xfA, axis, aLo, aHi);
      Project(b, xfB, axis, bLo, bHi);
      const float v = b2Dot(axis, move);
      if (std::fabs(v) < 1e-9f) {
        if (bLo > aHi || bHi < aLo) return false;  // apart on this axis for the whole move
        continue;
      }
      float t1 = (aLo - bHi) / v;
      float t2 = (aHi - bLo) / v;
      if (t1 > t2) std::swap(t1, t2);
      enter = std::max(enter, t1);
      exit = std::min(exit, t2);
      if (enter > exit) return false;
    }
  }
  return true;
}

void RebuildFixture(Collider2D& c, b2Body* body, Vec2 size) {
  while (b2Fixture* f = body->GetFixtureList()) body->DestroyFixture(f);
  Vec3 s = c.object()->lossyScale();
  b2PolygonShape box;
  box.SetAsBox(size.x * 0.5f, size.y * 0.5f, b2Vec2(c.offset.x * s.x, c.offset.y * s.y), 0.f);
  b2FixtureDef fd;
  fd.shape = &box;
  fd.isSensor = c.isTrigger;
  fd.density = 1.f;
  fd.friction = 0.4f;
  fd.restitution = 0.3f;
  fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
  body->CreateFixture(&fd);
}

}  // namespace

// ------------------------------------------------------------------ Collider2D

void Collider2D::Awake() { S().colliders.push_back(this); }

void Collider2D::OnDestroy() {
  auto& v = S().colliders;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  if (body_ && S().world) S().world->DestroyBody(body_);
  body_ = nullptr;
}

Rigidbody2D* Collider2D::rigidbody() {
  const std::uint32_t version = object()->componentsVersion();
  if (!rigidbodyKnown_ || rigidbodyVersion_ != version) {
    rigidbody_ = GetComponent<Rigidbody2D>();
    rigidbodyVersion_ = version;
    rigidbodyKnown_ = true;
  }
  return rigidbody_;
}

void Collider2D::WorldBounds(Vec2& min, Vec2& max) const {
  Vec2 size = ScaledSize(*this);
  Vec3 s = object()->lossyScale();
  Vec3 c = object()->position();
  Vec2 center = Vec2{c.x, c.y} + math::Rotate(Vec2{offset.x * s.x, offset.y * s.y}, object()->rotation());
  float r = object()->rotation() * math::kDeg2Rad;
  float ex = 0.5f * (std::fabs(std::cos(r)) * size.x + std::fabs(std::sin(r)) * size.y);
  float ey = 0.5f * (std::fabs(std::sin(r)) * size.x + std::fabs(std::cos(r)) * size.y);
  min = {center.x - ex, center.y - ey};
  max = {center.x + ex, center.y + ey};
}

// ------------------------------------------------------------------ Rigidbody2D

b2Body* Rigidbody2D::body() const {
  auto* c = GetComponent<Collider2D>();
  return c ? c->body() : nullptr;
}

Vec2 Rigidbody2D::velocity() const {
  if (b2Body* b = body()) return {b->GetLinearVelocity().x, b->GetLinearVelocity().y};
  return pendingVelocity_;
}

void Rigidbody2D::set_velocity(Vec2 v) {
  if (b2Body* b = body()) {
    b->SetLinearVelocity({v.x, v.y});
    b->SetAwake(true);
    return;
  }
  pendingVelocity_ = v;
  hasPendingVelocity_ = true;
  pendingImpulse_ = {};
}

float Rigidbody2D::angularVelocity() const {
  if (b2Body* b = body()) return b->GetAngularVelocity() * math::kRad2Deg;
  return pendingAngularVelocity_;
}

void Rigidbody2D::set_angularVelocity(float degPerSecond) {
  if (b2Body* b = body()) {
    b->SetAngularVelocity(degPerSecond * math::kDeg2Rad);
    return;
  }
  pendingAngularVelocity_ = degPerSecond;
  hasPendingAngularVelocity_ = true;
}

void Rigidbody2D::AddForce(Vec2 force, ForceMode mode) {
  b2Body* b = body();
  if (mode == ForceMode::Impulse) {
    if (b) {
      b->ApplyLinearImpulseToCenter({force.x, force.y}, true);
    } else {
      pendingImpulse_ += force;
    }
    return;
  }
  if (b)
    b->ApplyForceToCenter({force.x, force.y}, true);
  else
    pendingImpulse_ += force * Physics::kFixedStep;
}

void Rigidbody2D::AddTorque(float torque, ForceMode mode) {
  b2Body* b = body();
  if (mode == ForceMode::Impulse) {
    if (b)
      b->ApplyAngularImpulse(torque, true);
    else
      pendingAngularImpulse_ += torque;
    return;
  }
  if (b)
    b->ApplyTorque(torque, true);
  else
    pendingAngularImpulse_ += torque * Physics::kFixedStep;
}

// ------------------------------------------------------------------ Physics

void Physics::SetGravity(Vec2 g) {
  S().gravity = {g.x, g.y};
  if (S().world) S().world->SetGravity(S().gravity);
}

Vec2 Physics::gravity() { return {S().gravity.x, S().gravity.y}; }

void Physics::StepOnce(float dt) {
  State& st = S();
  b2World& world = st.World();
  // 1. Bodies follow their objects.
  for (Collider2D* c : st.colliders) SyncBody(*c, world);
  // 2. Step; contacts are only recorded here.
  world.Step(dt, 8, 3);
  // 3. Dynamic bodies move their objects.
  WriteBackPoses();
  // 4. Sweeping boxes meet the triggers along their whole path of this step.
  SweepTriggers();
  // 5. Deliver trigger contacts to every component of both objects.
  DeliverTriggerContacts();
  st.drawShare = 1;  // a step on its own (tests) is drawn where it ended; Simulate sets the share
}

void Physics::SyncBody(Collider2D& collider, b2World& world) {
  Collider2D* c = &collider;
  const bool wanted = c->isActiveAndEnabled();
  if (!wanted) {
    if (c->body_) world.DestroyBody(c->body_);
    c->body_ = nullptr;
    c->sweeping_ = false;
    c->stepped_ = false;
    return;
  }
  Rigidbody2D* rb = c->rigidbody();
  SceneObject* o = c->object();
  Vec3 pos = o->position();
  float rot = o->rotation();
  Vec2 size = ScaledSize(*c);
  if (!c->body_) {
    b2BodyDef bd;
    bd.type = rb && rb->enabled() ? ToB2(rb->bodyType) : b2_staticBody;
    bd.position = {pos.x, pos.y};
    bd.angle = rot * math::kDeg2Rad;
    bd.bullet = bd.type == b2_dynamicBody;
    c->body_ = world.CreateBody(&bd);
    RebuildFixture(*c, c->body_, size);
    c->syncedSize_ = size;
    c->syncedTrigger_ = c->isTrigger;
    c->syncedPos_ = pos;
    c->syncedRot_ = rot;
  }
  b2Body* b = c->body_;
  if (rb && rb->enabled()) ApplyBodySettings(*rb, b);
  if (size.x != c->syncedSize_.x || size.y != c->syncedSize_.y || c->isTrigger != c->syncedTrigger_) {
    RebuildFixture(*c, b, size);
    c->syncedSize_ = size;
    c->syncedTrigger_ = c->isTrigger;
  }
  const bool moved = !(pos == c->syncedPos_) || rot != c->syncedRot_;
  if (b->GetType() != b2_dynamicBody || moved) {
    b2Vec2 p = b->GetPosition();
    if (p.x != pos.x || p.y != pos.y || b->GetAngle() != rot * math::kDeg2Rad) {
      b->SetTransform({pos.x, pos.y}, rot * math::kDeg2Rad);
    }
    // A body moved by the game must be awake or Box2D will not look for its new contacts.
    b->SetAwake(true);
  }
  if (rb) ApplyPendingMotion(*rb, b);
  // The step begins here: from the pose the game left the object at (teleported or not).
  c->stepFromPos_ = pos;
  c->stepFromRot_ = rot;
  c->sweeping_ = rb && rb->enabled() && rb->sweepTriggers && !c->isTrigger && b->GetType() == b2_dynamicBody;
  if (c->sweeping_) S().sweepStarts.push_back({c, b->GetPosition()});
}

void Physics::ApplyBodySettings(const Rigidbody2D& rb, b2Body* b) {
  b2BodyType want = ToB2(rb.bodyType);
  if (b->GetType() != want) b->SetType(want);
  b->SetGravityScale(rb.gravityScale);
  b->SetAngularDamping(rb.angularDrag);
  b->SetLinearDamping(rb.drag);
  b->SetFixedRotation(rb.freezeRotation);
  if (b->GetType() == b2_dynamicBody) {
    b2MassData md;
    b->GetMassData(&md);
    if (rb.mass > 0 && std::fabs(md.mass - rb.mass) > 1e-6f) {
      md.I = md.mass > 0 ? md.I * rb.mass / md.mass : md.I;
      md.mass = rb.mass;
      b->SetMassData(&md);
    }
  }
}

void Physics::ApplyPendingMotion(Rigidbody2D& rb, b2Body* b) {
  if (rb.hasPendingVelocity_) {
    b->SetLinearVelocity({rb.pendingVelocity_.x, rb.pendingVelocity_.y});
    rb.hasPendingVelocity_ = false;
  }
  if (rb.pendingImpulse_.x != 0 || rb.pendingImpulse_.y != 0) {
    b->ApplyLinearImpulseToCenter({rb.pendingImpulse_.x, rb.pendingImpulse_.y}, true);
    rb.pendingImpulse_ = {};
  }
  if (rb.hasPendingAngularVelocity_) {
    b->SetAngularVelocity(rb.pendingAngularVelocity_ * math::kDeg2Rad);
    rb.hasPendingAngularVelocity_ = false;
  }
  if (rb.pendingAngularImpulse_ != 0) {
    b->ApplyAngularImpulse(rb.pendingAngularImpulse_, true);
    rb.pendingAngularImpulse_ = 0;
  }
}

void Physics::WriteBackPoses() {
  State& st = S();
  for (Collider2D* c : st.colliders) {
    b2Body* b = c->body_;
    if (!b || b->GetType() != b2_dynamicBody) continue;
    SceneObject* o = c->object();
    Vec3 cur = o->position();
    Vec3 np{b->GetPosition().x, b->GetPosition().y, cur.z};
    float nr = b->GetAngle() * math::kRad2Deg;
    o->set_position(np);
    o->set_rotation(nr);
    c->syncedPos_ = o->position();
    c->syncedRot_ = o->rotation();
    c->stepped_ = true;
  }
  for (Collider2D* c : st.colliders) {
    if (!c->body_ || c->body_->GetType() == b2_dynamicBody) continue;
    c->syncedPos_ = c->object()->position();
    c->syncedRot_ = c->object()->rotation();
    c->stepped_ = false;
  }
}

void Physics::DeliverTriggerContacts() {
  std::vector<ContactPair> pairs;
  pairs.swap(S().pairs);
  for (auto& p : pairs) {
    Collider2D* a = p.a.get();
    Collider2D* b = p.b.get();
    if (!a || !b) continue;
    for (auto [self, other] : {std::pair{a, b}, std::pair{b, a}}) {
      SceneObject* o = self->object();
      if (o->destroyed() || other->object()->destroyed()) continue;
      std::vector<Ref<Component>> targets;
      for (auto& comp : o->components()) targets.emplace_back(comp.get());
      for (auto& t : targets)
        if (Component* comp = t.get(); comp && comp->isActiveAndEnabled()) {
          Collider2D* otherNow = p.b.get() == other ? p.b.get() : p.a.get();
          if (!otherNow) break;
          Guarded(comp, "OnTriggerEnter2D", [&] { comp->OnTriggerEnter2D(otherNow); });
        }
    }
  }
}

void Physics::SweepTriggers() {
  State& st = S();
  st.sweepTouchingNext.clear();
  for (const SweepStart& start : st.sweepStarts) {
    Collider2D* c = start.collider;
    b2Body* body = c->body_;
    b2Fixture* own = body ? body->GetFixtureList() : nullptr;
    if (!own || own->GetType() != b2Shape::e_polygon) continue;
    const auto& box = *static_cast<const b2PolygonShape*>(own->GetShape());
    const b2Transform xfEnd = body->GetTransform();
    const b2Transform xfStart(start.position, xfEnd.q);
    const b2Vec2 move = xfEnd.p - start.position;

    b2AABB from, to, swept;
    box.ComputeAABB(&from, xfStart, 0);
    box.ComputeAABB(&to, xfEnd, 0);
    swept.Combine(from, to);
    st.sweepCandidates.clear();
    CandidateQuery query(st.sweepCandidates);
    st.world->QueryAABB(&query, swept);

    st.sweepHits.clear();
    for (b2Fixture* f : st.sweepCandidates) {
      if (!IsSweepingAgainst(*c, *f) || f->GetType() != b2Shape::e_polygon) continue;
      Collider2D* trigger = ColliderOf(*f);
      if (!trigger) continue;
      float enter = 0, exit = 0;
      const auto& other = *static_cast<const b2PolygonShape*>(f->GetShape());
      if (!SweptOverlap(other, f->GetBody()->GetTransform(), box, xfStart, move, enter, exit)) continue;
      st.sweepHits.push_back({trigger, enter, exit >= 1.f});
    }
    // Along the path, nearest first: a bullet used up by the first trigger never reaches the next.
    std::sort(st.sweepHits.begin(), st.sweepHits.end(), [](const SweepHit& x, const SweepHit& y) {
      if (x.fraction != y.fraction) return x.fraction < y.fraction;
      return x.trigger->object()->creationSerial() < y.trigger->object()->creationSerial();
    });
    for (const SweepHit& hit : st.sweepHits) {
      const SweepTouch key{c->trackedId(), hit.trigger->trackedId()};
      const bool going = std::find(st.sweepTouching.begin(), st.sweepTouching.end(), key) != st.sweepTouching.end();
      if (!going) st.pairs.push_back({c, hit.trigger});  // a contact that begins this step
      if (hit.overlapsAtEnd) st.sweepTouchingNext.push_back(key);
    }
  }
  st.sweepTouching.swap(st.sweepTouchingNext);
  st.sweepStarts.clear();
}

void Physics::Simulate(float frameTime) {
  State& st = S();
  st.accumulator += std::max(0.f, frameTime);
  int steps = 0;
  while (st.accumulator >= kFixedStep && steps < kMaxStepsPerFrame) {
    StepOnce(kFixedStep);
    st.accumulator -= kFixedStep;
    ++steps;
  }
  if (steps == kMaxStepsPerFrame) st.accumulator = std::min(st.accumulator, kFixedStep);
  st.drawShare = std::clamp(st.accumulator / kFixedStep, 0.f, 1.f);
}

void Physics::PrepareDrawnPoses() {
  State& st = S();
  st.drawn.clear();
  const float share = st.drawShare;
  for (const Collider2D* c : st.colliders) {
    if (!c->stepped_ || !c->body_) continue;
    const SceneObject* o = c->object();
    const Vec3 real = o->position();
    const float realRot = o->rotation();
    // Moved by the game since the step (a teleport): drawn where it is now, never sliding there.
    if (!(real == c->syncedPos_) || realRot != c->syncedRot_) continue;
    const Vec3 from = c->stepFromPos_;
    DrawnPose d{Vec3::Lerp(from, real, share), c->stepFromRot_ + math::WrapAngle(realRot - c->stepFromRot_) * share};
    d.position.z = real.z;
    if (d.position == real && d.rotation == realRot) continue;
    st.drawn.push_back({o->trackedId(), real, realRot, d});
  }
}

DrawnPose Physics::DrawnPoseOf(const SceneObject& object) {
  const Vec3 pos = object.position();
  const float rot = object.rotation();
  const auto& drawn = S().drawn;
  if (drawn.empty()) return {pos, rot};
  // The nearest body at or above the object carries it: its parts keep their place on the body.
  for (const SceneObject* o = &object; o; o = o->parent())
    for (const State::Drawn& d : drawn)
      if (d.object == o->trackedId()) {
        const float turn = d.drawn.rotation - d.realRot;
        const Vec2 rel = math::Rotate(Vec2{pos.x - d.real.x, pos.y - d.real.y}, turn);
        return {{d.drawn.position.x + rel.x, d.drawn.position.y + rel.y, pos.z}, rot + turn};
      }
  return {pos, rot};
}

int Physics::bodyCount() { return S().world ? S().world->GetBodyCount() : 0; }

void Physics::Reset() {
  State& st = S();
  for (Collider2D* c : st.colliders) c->body_ = nullptr;
  st.world.reset();
  st.pairs.clear();
  st.sweepStarts.clear();
  st.sweepTouching.clear();
  st.sweepTouchingNext.clear();
  st.accumulator = 0;
  st.drawShare = 1;
  st.drawn.clear();
  st.gravity = {0.f, -9.81f};
}

static const bool kPhysicsReset = RegisterOnce([] { Physics::Reset(); });

}  // namespace tb
