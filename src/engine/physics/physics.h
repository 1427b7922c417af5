// 2D physics on Box2D: box colliders (trigger or solid) and rigid bodies, stepped at a fixed rate.
// Objects the game moves are synced to their bodies before each step; dynamic bodies write their
// pose back after it. Trigger contacts are collected during the step and delivered afterwards to
// every component of both objects (OnTriggerEnter2D), never from inside the step.
// What is drawn of a body physics moves lies between its last two steps (DrawnPose), so motion looks
// even at any display rate; game code always reads the real pose of the last step.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"

class b2Body;
class b2World;

namespace tb {

enum class BodyType { Static = 0, Kinematic = 1, Dynamic = 2 };
enum class ForceMode { Force = 0, Impulse = 1 };

class Rigidbody2D;

class Collider2D : public Component {
 public:
  bool isTrigger = false;
  Vec2 offset{};  // local units
  virtual Vec2 LocalSize() const = 0;

  void Awake() override;
  void OnDestroy() override;
  b2Body* body() const { return body_; }
  // World-space axis-aligned bounds of the box, from the object's current pose.
  void WorldBounds(Vec2& min, Vec2& max) const;
  // A solid box whose body sweeps for triggers (Rigidbody2D::sweepTriggers), as of the last step.
  bool sweeping() const { return sweeping_; }

 private:
  friend class Physics;
  // The object's Rigidbody2D (null for none), found again only when its components change: every
  // step asks for it, and a search of the components costs more than the rest of the sync.
  Rigidbody2D* rigidbody();
  Rigidbody2D* rigidbody_ = nullptr;
  std::uint32_t rigidbodyVersion_ = 0;
  bool rigidbodyKnown_ = false;
  b2Body* body_ = nullptr;
  Vec3 syncedPos_{};
  float syncedRot_ = 0;
  Vec2 syncedSize_{};
  bool syncedTrigger_ = false;
  bool sweeping_ = false;  // a solid box on a body with Rigidbody2D::sweepTriggers, as of the last step
  // The object's pose when the last step began (after the game's moves were synced), for drawing
  // between it and the pose the step wrote back; valid while `stepped_`.
  Vec3 stepFromPos_{};
  float stepFromRot_ = 0;
  bool stepped_ = false;  // a dynamic body moved by the last step
};

// Where an object is drawn this frame: world position and z-rotation in degrees.
struct DrawnPose {
  Vec3 position;
  float rotation = 0;
};

class BoxCollider2D : public Collider2D {
 public:
  Vec2 size{1, 1};  // local units, before the object's scale
  Vec2 LocalSize() const override { return size; }
};

class Rigidbody2D : public Component {
 public:
  BodyType bodyType = BodyType::Dynamic;
  float mass = 1.f;
  float gravityScale = 1.f;
  float angularDrag = 0.05f;
  float drag = 0.f;
  bool freezeRotation = false;
  // Trigger contacts along the whole path of each step, for small fast bodies (bullets): the body's
  // solid box is swept from its pose before the step to its pose after it against every trigger, and
  // each contact that begins is delivered once, even when the box passes a trigger within one step.
  bool sweepTriggers = false;

  Vec2 velocity() const;
  void set_velocity(Vec2 v);
  float angularVelocity() const;
  void set_angularVelocity(float degPerSecond);
  void AddForce(Vec2 force, ForceMode mode = ForceMode::Force);
  void AddTorque(float torque, ForceMode mode = ForceMode::Force);
  bool isKinematic() const { return bodyType == BodyType::Kinematic; }
  void set_isKinematic(bool k) { bodyType = k ? BodyType::Kinematic : BodyType::Dynamic; }

 private:
  friend class Physics;
  b2Body* body() const;
  Vec2 pendingVelocity_{};
  bool hasPendingVelocity_ = false;
  Vec2 pendingImpulse_{};
  float pendingAngularImpulse_ = 0;
  float pendingAngularVelocity_ = 0;
  bool hasPendingAngularVelocity_ = false;
};

class Physics {
 public:
  static constexpr float kFixedStep = 0.02f;   // seconds per physics step
  static constexpr int kMaxStepsPerFrame = 8;  // cap so one long frame cannot run physics many times

  static void SetGravity(Vec2 g);
  static Vec2 gravity();
  // Runs as many fixed steps as the accumulated frame time allows, then delivers trigger contacts.
  static void Simulate(float frameTime);
  // One fixed step and the contact delivery, for tests.
  static void StepOnce(float dt = kFixedStep);
  static int bodyCount();
  static void Reset();

  // Notes the drawn poses of the bodies physics moves, as of now; call before DrawnPoseOf in a frame.
  static void PrepareDrawnPoses();
  // The pose to draw `object` at: an object with (or under) a dynamic body the last step moved is
  // drawn between the pose that step began from and the one it ended at, by the share of a step the
  // frame time has built up since (a step run on its own, StepOnce, is drawn where it ended); so a body
  // moving at a steady speed moves the same distance in every frame, whatever the display rate. A
  // body the game has moved since the step (a teleport) and a body not stepped yet are drawn where
  // they are.
  static DrawnPose DrawnPoseOf(const SceneObject& object);

 private:
  // Before a step: the collider's body follows its object (made, resized, moved, given the
  // Rigidbody2D's settings and pending motion) or goes while the collider is inactive.
  static void SyncBody(Collider2D& collider, b2World& world);
  static void ApplyBodySettings(const Rigidbody2D& rb, b2Body* b);
  static void ApplyPendingMotion(Rigidbody2D& rb, b2Body* b);
  // After a step: dynamic bodies move their objects; every body notes the pose it was synced at.
  static void WriteBackPoses();
  // After a step: trigger contacts along the paths of sweeping boxes (Rigidbody2D::sweepTriggers).
  static void SweepTriggers();
  // Last: each recorded trigger contact, to every active component of both objects.
  static void DeliverTriggerContacts();
};

}  // namespace tb
