#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scene/scene_object.h"
#include "support/fresh_run.h"

namespace tb {
namespace {

using PhysicsTest = test::FreshRun;

struct TriggerLog : Component {
  std::vector<std::string> hits;
  void OnTriggerEnter2D(Collider2D* other) override { hits.push_back(other->object()->name()); }
};

TEST_F(PhysicsTest, ADynamicBodyTouchingAMovedTriggerReachesBothObjects) {
  SceneObject* bullet = SceneObject::Create("bullet");
  bullet->AddComponent<BoxCollider2D>()->size = {0.2f, 0.2f};
  auto* rb = bullet->AddComponent<Rigidbody2D>();
  rb->gravityScale = 0;
  auto* bulletLog = bullet->AddComponent<TriggerLog>();

  SceneObject* enemy = SceneObject::Create("enemy");
  enemy->set_position({5, 0, 0});
  auto* box = enemy->AddComponent<BoxCollider2D>();
  box->isTrigger = true;
  enemy->AddComponent<Rigidbody2D>()->bodyType = BodyType::Kinematic;
  auto* enemyLog = enemy->AddComponent<TriggerLog>();

  Step(10);
  EXPECT_TRUE(bulletLog->hits.empty());
  // The game moves the trigger onto the resting bullet; the contact must still be found.
  enemy->set_position({0.3f, 0, 0});
  Step(3);
  EXPECT_EQ(bulletLog->hits, (std::vector<std::string>{"enemy"}));
  EXPECT_EQ(enemyLog->hits, (std::vector<std::string>{"bullet"}));
}

TEST_F(PhysicsTest, ImpulsesMoveBodiesAndSolidCollidersStopThem) {
  SceneObject* ball = SceneObject::Create("ball");
  ball->AddComponent<BoxCollider2D>()->size = {0.2f, 0.2f};
  auto* rb = ball->AddComponent<Rigidbody2D>();
  rb->gravityScale = 0;
  rb->mass = 1;
  rb->AddForce({5, 0}, ForceMode::Impulse);
  SceneObject* wall = SceneObject::Create("wall");
  wall->set_position({3, 0, 0});
  wall->AddComponent<BoxCollider2D>()->size = {0.5f, 4};
  Step(60);
  EXPECT_LT(ball->position().x, 3.f - 0.25f) << "the solid wall stops the ball";
  EXPECT_GT(ball->position().x, 0.5f);
  EXPECT_LT(rb->velocity().x, 5.f);
}

// A body follows the Rigidbody2D its object has now: one added to a collider already stepped as a
// static box makes it fall, and a new one in place of a destroyed one takes over its settings.
TEST_F(PhysicsTest, ABodyFollowsTheRigidbodyAddedOrReplacedLater) {
  SceneObject* box = SceneObject::Create("box");
  box->AddComponent<BoxCollider2D>();
  Step(10);
  EXPECT_FLOAT_EQ(box->position().y, 0.f) << "a collider alone is a static body";
  auto* rb = box->AddComponent<Rigidbody2D>();
  Step(10);
  const float fallen = box->position().y;
  EXPECT_LT(fallen, 0.f) << "the Rigidbody2D added later makes it fall";
  SceneObject::Destroy(rb);
  Step();
  auto* floating = box->AddComponent<Rigidbody2D>();
  floating->gravityScale = 0;
  floating->set_velocity({0, 0});
  Step();
  const float held = box->position().y;
  Step(10);
  EXPECT_FLOAT_EQ(box->position().y, held) << "the new Rigidbody2D's gravity scale holds";
}

// A trigger hook that throws, with a standard error or anything else, ends that hook only: the
// error is logged and the object's other components still hear of the contact.
struct ThrowingTrigger : Component {
  bool standardError = true;
  void OnTriggerEnter2D(Collider2D* /*other*/) override {
    if (standardError) throw std::runtime_error("boom");
    throw 42;
  }
};

TEST_F(PhysicsTest, AThrowingTriggerHookIsLoggedAndTheOtherComponentsStillHearTheContact) {
  SceneObject* bullet = SceneObject::Create("bullet");
  bullet->AddComponent<BoxCollider2D>()->size = {0.2f, 0.2f};
  bullet->AddComponent<Rigidbody2D>()->gravityScale = 0;
  auto* standard = bullet->AddComponent<ThrowingTrigger>();
  bullet->AddComponent<ThrowingTrigger>()->standardError = false;
  auto* bulletLog = bullet->AddComponent<TriggerLog>();
  SceneObject* enemy = SceneObject::Create("enemy");
  enemy->set_position({5, 0, 0});
  enemy->AddComponent<BoxCollider2D>()->isTrigger = true;
  enemy->AddComponent<Rigidbody2D>()->bodyType = BodyType::Kinematic;

  Step(2);
  enemy->set_position({0.3f, 0, 0});
  Log::ClearCaptured();
  Step(3);
  EXPECT_EQ(bulletLog->hits, (std::vector<std::string>{"enemy"}));
  std::vector<std::string> errors;
  for (const auto& line : Log::Captured())
    if (line.level == LogLevel::Error) errors.push_back(line.text);
  const std::string prefix = "OnTriggerEnter2D of " + standard->TypeName() + " failed";
  EXPECT_EQ(errors, (std::vector<std::string>{prefix + ": boom", prefix}));
}

TEST_F(PhysicsTest, GravityAndTheStepCap) {
  SceneObject* ball = SceneObject::Create("ball");
  ball->AddComponent<BoxCollider2D>();
  ball->AddComponent<Rigidbody2D>();
  Step(1, 10.0);  // one hitch of 10 s is clamped and capped
  EXPECT_GT(ball->position().y, -0.5f * 9.81f * 0.2f * 0.2f - 0.5f);
  EXPECT_LT(ball->position().y, 0.f);
}

}  // namespace
}  // namespace tb
