// Bullets meet the enemy triggers they cross, however fast they fly: the physics step sweeps each
// bullet's path against triggers and reports each contact once to both sides.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "guns/gun_fixture.h"

namespace tb {
namespace {

using test::kSling;

// Stands in for an enemy: a thin kinematic trigger that counts bullets and, like an enemy, uses
// up the bullet that hits it.
struct Target : Component {
  bool consumes = true;
  int hits = 0;
  void OnTriggerEnter2D(Collider2D* other) override {
    if (!other->object()->tag().ends_with("_bullet")) return;
    ++hits;
    if (consumes) SceneObject::Destroy(other->object());
  }
};

// Counts the bullet's own contacts into a counter that outlives the bullet.
struct BulletSide : Component {
  int* hits = nullptr;
  void OnTriggerEnter2D(Collider2D*) override { ++*hits; }
};

void CollectBulletSpeeds(const nlohmann::json& j, std::vector<float>& out) {
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() == "Bullet_Speed" && it->is_number()) out.push_back(it->get<float>());
      CollectBulletSpeeds(*it, out);
    }
  } else if (j.is_array()) {
    for (const auto& e : j) CollectBulletSpeeds(e, out);
  }
}

// The fastest Bullet_Speed of the shipped configuration.
float FastestShippedBulletSpeed() {
  std::ifstream in(test::SourceDir() / "assets/Json/Game_configuration.json");
  std::vector<float> speeds;
  CollectBulletSpeeds(nlohmann::json::parse(in), speeds);
  return speeds.empty() ? 0.f : *std::max_element(speeds.begin(), speeds.end());
}

class SweepFixture : public test::GunFixture {
 protected:
  Target* TriggerAt(float y, float thickness = 0.05f, const char* name = "Target") {
    SceneObject* o = SceneObject::Create(name);
    o->set_tag("EnemyObject");
    o->set_position({0, y, 0});
    auto* box = o->AddComponent<BoxCollider2D>();
    box->isTrigger = true;
    box->size = {3.f, thickness};
    auto* rb = o->AddComponent<Rigidbody2D>();
    rb->bodyType = BodyType::Kinematic;
    rb->gravityScale = 0;
    return o->AddComponent<Target>();
  }

  // A gun firing straight up at `bulletSpeed`; the bullet's own contacts count in bulletHits_.
  Ref<SceneObject> FireUp(float bulletSpeed) {
    if (!gun_) {
      gun_ = CloneAndInit(kSling, "Player_gun", GunManager::CENTER, {}, bulletSpeed);
      Step();
    }
    gun_->Shoot();
    gun_->bullet->AddComponent<BulletSide>()->hits = &bulletHits_;
    return gun_->bullet;
  }

  GunManager* gun_ = nullptr;
  int bulletHits_ = 0;
};

class BulletSweep : public SweepFixture, public ::testing::WithParamInterface<float> {};
using BulletSweepBasics = SweepFixture;

TEST(BulletSweepConfig, TheShippedConfigurationHasBulletSpeeds) { EXPECT_GT(FastestShippedBulletSpeed(), 0.f); }

TEST_P(BulletSweep, EveryCrossedTriggerIsHitOnceOnBothSides) {
  const float speed = GetParam();
  const float perStep = std::min(speed / 0.3f, 2.f / Physics::kFixedStep) * Physics::kFixedStep;
  SCOPED_TRACE("world units per physics step: " + std::to_string(perStep));
  // Trigger heights spread over more than a step, so every phase between two steps is tried.
  for (int k = 0; k < 24; ++k) {
    const float y = -1.f + 0.13f * static_cast<float>(k);
    SCOPED_TRACE("trigger at y " + std::to_string(y));
    Target* target = TriggerAt(y);
    Step();  // the trigger's body exists before the bullet comes
    bulletHits_ = 0;
    Ref<SceneObject> bullet = FireUp(speed);
    Step(60);
    EXPECT_EQ(target->hits, 1);
    EXPECT_EQ(bulletHits_, 1);
    EXPECT_FALSE(bullet) << "used up by the hit";
    EXPECT_EQ(Bullets().size(), 0u);
    SceneObject::Destroy(target->object());
    Step();
  }
}

TEST_P(BulletSweep, ATriggerThatLetsTheBulletThroughIsEnteredOnce) {
  const float speed = GetParam();
  Target* thick = TriggerAt(0.f, 1.5f, "Thick");
  thick->consumes = false;
  Target* thin = TriggerAt(2.5f, 0.05f, "Thin");
  thin->consumes = false;
  Step();
  FireUp(speed);
  Step(60);  // through both and off the screen
  EXPECT_EQ(thick->hits, 1) << "overlapping over several steps is still one contact";
  EXPECT_EQ(thin->hits, 1);
  EXPECT_EQ(bulletHits_, 2);
  EXPECT_FALSE(gun_->bullet) << "removed once off the screen";
}

TEST_P(BulletSweep, TheNearerOfTwoTriggersInOneStepUsesTheBulletUp) {
  const float speed = GetParam();
  Target* far = TriggerAt(1.06f, 0.02f, "Far");
  Target* near = TriggerAt(1.f, 0.02f, "Near");  // created later: path order, not creation order
  Step();
  FireUp(speed);
  Step(60);
  EXPECT_EQ(near->hits, 1);
  EXPECT_EQ(far->hits, 0);
  EXPECT_EQ(bulletHits_, 1);
}

INSTANTIATE_TEST_SUITE_P(ShippedFastestAndTenTimes, BulletSweep,
                         ::testing::Values(FastestShippedBulletSpeed(), 10.f * FastestShippedBulletSpeed()),
                         [](const auto& info) {
                           return info.index == 0 ? std::string("Fastest") : std::string("TenTimes");
                         });

TEST_F(BulletSweepBasics, TenTimesTheFastestBulletOutrunsATriggerWithinOneStep) {
  // What the sweep is for: at this speed a bullet and a trigger never overlap at a step's end.
  const float v = std::min(10.f * FastestShippedBulletSpeed() / 0.3f, 2.f / Physics::kFixedStep);
  const float pebble = Resources::LoadSprite("Sprites/Quillmark/Guns/Sling/Bullet/pebble_gold")->size().y * 0.5f;
  EXPECT_GT(v * Physics::kFixedStep, pebble + 0.05f);
}

TEST_F(BulletSweepBasics, ATriggerMovedOntoAStillBulletIsFoundOnceUntilItLeavesAndComesBack) {
  SceneObject* b = SceneObject::Create("still");
  b->set_tag("Player_gun_bullet");
  b->AddComponent<BoxCollider2D>()->size = {0.3f, 0.3f};
  auto* rb = b->AddComponent<Rigidbody2D>();
  rb->gravityScale = 0;
  rb->sweepTriggers = true;
  int sideHits = 0;
  b->AddComponent<BulletSide>()->hits = &sideHits;
  Target* t = TriggerAt(4.f, 0.5f);
  t->consumes = false;
  Step(5);
  EXPECT_EQ(t->hits, 0);
  t->object()->set_position({0.2f, 0.1f, 0});
  Step(5);
  EXPECT_EQ(t->hits, 1);
  EXPECT_EQ(sideHits, 1);
  t->object()->set_position({0.f, 4.f, 0});
  Step(5);
  t->object()->set_position({0.f, 0.f, 0});
  Step(5);
  EXPECT_EQ(t->hits, 2);
  EXPECT_EQ(sideHits, 2);
}

TEST_F(BulletSweepBasics, SolidObstaclesStillStopBullets) {
  SceneObject* wall = SceneObject::Create("wall");
  wall->set_position({0, 1, 0});
  wall->AddComponent<BoxCollider2D>()->size = {4, 0.3f};
  Step();
  FireUp(10.f * FastestShippedBulletSpeed());
  Ref<SceneObject> bullet = gun_->bullet;
  Step(6);
  ASSERT_TRUE(bullet);
  EXPECT_LT(bullet->position().y, 1.f) << "bounced back from the obstacle";
  EXPECT_LT(bullet->GetComponent<Rigidbody2D>()->velocity().y, 0.f);
}

}  // namespace
}  // namespace tb
