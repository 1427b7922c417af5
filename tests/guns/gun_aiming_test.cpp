// Aiming and firing by touch: grab, drag and release through the engine's input feed.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "guns/gun_fixture.h"

namespace tb {
namespace {

using test::kBow;
using test::kCannon;
using test::kSling;

class GunAiming : public test::GunFixture {
 protected:
  Vec3 Rest(GunManager* gm) const { return gm->Controller->position(); }
  static int LogCount(const std::string& text) {
    int n = 0;
    for (const auto& l : Log::Captured()) n += l.text == text;
    return n;
  }
};

TEST_F(GunAiming, AHolderPulledFarRightStopsTwoUnitsOutAndAimsStraightLeft) {
  GunManager* gm = BuildGun(kSling);
  const Vec3 rest = Rest(gm);
  Down(0, rest);
  Move(0, rest + Vec3{3, 0, 0});
  EXPECT_EQ(gm->Controller->position().x, rest.x + 2.f);
  EXPECT_NEAR(gm->Controller->position().y, rest.y, 1e-4f);
  EXPECT_NEAR(gm->aimer->rotation(), 90.f, 1e-3f);

  Up(0);
  EXPECT_EQ(gm->Controller->position(), rest) << "the holder springs back";
  auto bullets = Bullets();
  ASSERT_EQ(bullets.size(), 1u);
  SceneObject* b = bullets[0];
  // Created at the pulled holder; at most one physics step has moved it since.
  EXPECT_LE(b->position().x, rest.x + 2.f + 1e-4f);
  EXPECT_GE(b->position().x, rest.x + 2.f - 10.f * Physics::kFixedStep - 1e-3f);
  EXPECT_NEAR(b->position().y, rest.y, 1e-3f);
  EXPECT_NEAR(b->rotation(), 90.f, 1e-3f) << "a new bullet points along the aim";
  Step();
  const Vec2 v = b->GetComponent<Rigidbody2D>()->velocity();
  EXPECT_NEAR(v.x, -3.f / 0.3f, 1e-3f) << "impulse 3 on mass 0.3";
  EXPECT_NEAR(v.y, 0.f, 1e-3f);
  EXPECT_EQ(b->tag(), "Player_gun_bullet");
  EXPECT_EQ(b->localScale(), (Vec3{0.5f, 0.5f, 1}));
  EXPECT_EQ(ShootSounds(), 1);
}

TEST_F(GunAiming, HolderAimIsFortyFiveDegreesPerUnitOfSidewaysMovement) {
  struct Case {
    const char* name;
    std::vector<float> dragsX;  // holder targets relative to rest, in order
    float aim;                  // degrees, counter-clockwise from straight up
  } cases[] = {
      {"one left", {-1.f}, -45.f},
      {"one right", {1.f}, 45.f},
      {"right then back half", {1.5f, 0.5f}, 22.5f},
      {"far left is clamped", {-5.f}, -90.f},
      {"out and back to rest", {-2.f, 2.f, 0.f}, 0.f},
  };
  GunManager* gm = BuildGun(kSling);
  const Vec3 rest = Rest(gm);
  SetState(READY_TO_PLAY);  // aim only; nothing fires
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Down(0, rest);
    for (float x : c.dragsX) Move(0, rest + Vec3{x, 0, 0});
    EXPECT_NEAR(gm->aimer->rotation(), c.aim, 1e-3f);
    const Vec2 up = gm->aimer->up();
    EXPECT_NEAR(up.x, -std::sin(c.aim * math::kDeg2Rad), 1e-4f);
    Up(0);
    WaitForReset();
    EXPECT_NEAR(gm->aimer->rotation(), 0.f, 1e-6f) << "reset straightens the aim";
  }
}

TEST_F(GunAiming, ABowHolderMovesFromPointThreeBelowToPointSixFiveAbove) {
  GunManager* gm = BuildGun(kBow);
  const Vec3 rest = Rest(gm);
  SetState(READY_TO_PLAY);
  Down(0, rest);
  Move(0, rest + Vec3{0, 1, 0});
  EXPECT_NEAR(gm->Controller->position().y, rest.y + 0.65f, 1e-5f);
  Move(0, rest + Vec3{0, -1, 0});
  EXPECT_NEAR(gm->Controller->position().y, rest.y - 0.3f, 1e-5f);
  // Sideways the bow, its holder and the arrow turn together.
  Move(0, rest + Vec3{1, 0, 0});
  EXPECT_NEAR(gm->gun->rotation(), 45.f, 1e-3f);
  EXPECT_NEAR(gm->Controller->rotation(), 45.f, 1e-3f);
  EXPECT_NEAR(gm->aimer->rotation(), 45.f, 1e-3f);
  Up(0);
}

TEST_F(GunAiming, ABowShotTakesTheNockedArrowAndTheResetNocksTheNext) {
  GunManager* gm = BuildGun(kBow);
  const Vec3 rest = Rest(gm);
  auto* nocked = gm->aimer->GetComponent<SpriteRenderer>();
  Down(0, rest);
  Move(0, rest + Vec3{-1, 0, 0});
  Up(0);
  EXPECT_FALSE(nocked->enabled()) << "the arrow has left the bow";
  auto bullets = Bullets();
  ASSERT_EQ(bullets.size(), 1u);
  EXPECT_NEAR(bullets[0]->rotation(), -45.f, 1e-3f) << "the arrow keeps the bow's turn";
  EXPECT_EQ(bullets[0]->localScale(), (Vec3{0.15f, 0.25f, 1}));
  Step();
  const Vec2 v = bullets[0]->GetComponent<Rigidbody2D>()->velocity();
  EXPECT_GT(v.x, 0.f) << "pulled left, it flies up and right";
  EXPECT_NEAR(v.x, v.y, 1e-3f);
  WaitForReset();
  EXPECT_TRUE(nocked->enabled());
  EXPECT_NEAR(gm->gun->rotation(), 0.f, 1e-6f);
  EXPECT_NEAR(gm->Controller->rotation(), 0.f, 1e-6f);
}

TEST_F(GunAiming, AJoystickKnobStopsHalfAUnitOutAndTheGunEasesTowardsTheDrag) {
  GunManager* gm = BuildGun(kCannon);
  SceneObject* knob = gm->Controller->GetChild(0);
  const Vec3 centre = knob->position();
  Down(0, centre);
  // Until the finger moves, the knob follows the vector to the last drag point: the origin.
  const Vec3 towardsOrigin = knob->position() - centre;
  EXPECT_NEAR(Vec2(towardsOrigin).Length(), 0.5f, 1e-4f);
  EXPECT_GT(Vec2::Dot(towardsOrigin, Vec2(-centre).Normalized()), 0.49f);

  Move(0, centre + Vec3{2, 0, 0});
  EXPECT_NEAR(knob->position().x, centre.x + 0.5f, 1e-3f);
  EXPECT_NEAR(knob->position().y, centre.y, 1e-3f);
  // Each frame at 60 fps closes 5/60 of the angle that remains to -90 degrees.
  float before = gm->gun->rotation();
  for (int i = 0; i < 5; ++i) {
    Step();
    const float after = gm->gun->rotation();
    EXPECT_NEAR(-90.f - after, (-90.f - before) * (1.f - 5.f / 60.f), 1e-3f);
    before = after;
  }
  Step(200);
  EXPECT_NEAR(gm->gun->rotation(), -90.f, 1e-2f);
  EXPECT_NEAR(gm->aimer->up().x, 1.f, 1e-4f) << "the aimer turns with the body";

  Up(0);
  EXPECT_EQ(knob->position(), centre) << "the knob springs back";
  auto bullets = Bullets();
  ASSERT_EQ(bullets.size(), 1u);
  Step();
  const Vec2 v = bullets[0]->GetComponent<Rigidbody2D>()->velocity();
  EXPECT_NEAR(v.x, 3.f / 0.3f, 1e-2f) << "fired to the right from the gun body";
  EXPECT_NEAR(v.y, 0.f, 1e-2f);
  WaitForReset();
  EXPECT_EQ(gm->gun->rotation(), 0.f);
}

// The joystick gun eases towards the drag as it does at 60 Hz, at any display rate: the share of
// the angle left after half a second is that of thirty 60 Hz frames, 11/12 each.
class JoystickTurnRate : public test::GunFixture, public ::testing::WithParamInterface<int> {};

TEST_P(JoystickTurnRate, TheGunTurnsAsFarInHalfASecondAtAnyDisplayRate) {
  const int rate = GetParam();
  GunManager* gm = BuildGun(kCannon);
  SceneObject* knob = gm->Controller->GetChild(0);
  const Vec3 centre = knob->position();
  Down(0, centre);
  Move(0, centre + Vec3{2, 0, 0});  // held full right: the gun turns towards -90 degrees
  const float left = -90.f - gm->gun->rotation();
  ASSERT_LT(left, -60.f);
  Step(rate / 2, 1.0 / rate);
  EXPECT_NEAR(-90.f - gm->gun->rotation(), left * std::pow(11.f / 12.f, 30.f), 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Rates, JoystickTurnRate, ::testing::Values(30, 60, 90, 120));

TEST_F(GunAiming, ATouchThatBeginsOutsideTheBoundNeverGrabs) {
  GunManager* gm = BuildGun(kSling);
  const Vec3 rest = Rest(gm);
  const Vec4 bound = gm->controllerTouchBound;
  const Vec3 outside{bound.y + 0.01f, rest.y, 0};
  Down(0, outside);
  EXPECT_EQ(gm->curTouchID, -1);
  Move(0, rest);
  Move(0, rest + Vec3{1, 0, 0});
  EXPECT_EQ(gm->Controller->position(), rest);
  Up(0);
  EXPECT_TRUE(Bullets().empty());
  EXPECT_TRUE(gm->drag()->_isReset) << "nothing was released";

  // Just inside the edge.
  Down(1, Vec3{bound.y - 0.001f, rest.y, 0});
  EXPECT_EQ(gm->curTouchID, 1);
  Up(1);
  EXPECT_EQ(Bullets().size(), 1u);
}

TEST_F(GunAiming, ACanceledTouchKeepsTheGunUntilATouchOfTheSameFingerEnds) {
  GunManager* gm = BuildGun(kSling);
  const Vec3 rest = Rest(gm);
  Down(3, rest);
  Cancel(3);
  EXPECT_EQ(gm->curTouchID, 3);
  EXPECT_TRUE(gm->drag()->_isRotating);
  EXPECT_TRUE(Bullets().empty());

  // Another finger neither grabs nor releases the held gun.
  Down(5, rest);
  Up(5);
  EXPECT_EQ(gm->curTouchID, 3);
  EXPECT_TRUE(Bullets().empty());

  // Finger 3 comes back elsewhere: it drags the holder and its end fires.
  Down(3, Vec3{0, 3, 0});
  Move(3, rest + Vec3{1, 0, 0});
  EXPECT_NEAR(gm->aimer->rotation(), 45.f, 1e-3f);
  Up(3);
  EXPECT_EQ(gm->curTouchID, -1);
  EXPECT_EQ(Bullets().size(), 1u);
}

TEST_F(GunAiming, AReleaseOutsidePlayFiresNothingButStillResets) {
  for (GAME_STATE s : {READY_TO_PLAY, GAME_PAUSED, LEVEL_FINISH}) {
    SCOPED_TRACE(static_cast<int>(s));
    GunManager* gm = BuildGun(kSling);
    SetState(s);
    Pull(Rest(gm), Rest(gm) + Vec3{1, 0, 0});
    EXPECT_TRUE(Bullets().empty());
    EXPECT_EQ(ShootSounds(), 0);
    EXPECT_FALSE(gm->drag()->_isReset);
    WaitForReset();
    EXPECT_TRUE(gm->drag()->_isReset);
    SceneObject::Destroy(gm->object());
    SceneObject::Destroy(gm->Controller.get());
    SetState(GAME_PLAY);
    Step();
  }
}

TEST_F(GunAiming, TheGrabCycleAndItsHalfSecondReset) {
  GunManager* gm = BuildGun(kSling);
  Drag* d = gm->drag();
  ASSERT_NE(d, nullptr);
  const Vec3 rest = Rest(gm);
  auto pointsShown = [&] {
    int n = 0;
    for (auto& p : gm->points) n += p->activeSelf();
    return n;
  };
  // idle, after the build: the path is shown.
  EXPECT_EQ(gm->curTouchID, -1);
  EXPECT_FALSE(d->_isRotating);
  EXPECT_TRUE(d->_isReset);
  EXPECT_EQ(pointsShown(), kGunPathPointCount);
  // held
  Down(2, rest);
  EXPECT_EQ(gm->curTouchID, 2);
  EXPECT_TRUE(d->_isRotating);
  EXPECT_TRUE(d->_isReset);
  EXPECT_EQ(pointsShown(), kGunPathPointCount);
  EXPECT_FLOAT_EQ(gm->Controller->GetComponent<SpriteRenderer>()->material->color.r, 2.f) << "lit while held";
  // released
  Up(2);
  EXPECT_EQ(gm->curTouchID, -1);
  EXPECT_FALSE(d->_isRotating);
  EXPECT_FALSE(d->_isReset);
  EXPECT_EQ(pointsShown(), kGunPathPointCount);
  // A finger landing now is refused and not remembered, even if it stays down past the reset.
  Down(4, rest);
  EXPECT_EQ(LogCount("Waiting for reset the status of gun!"), 1);
  EXPECT_EQ(gm->curTouchID, -1);
  Step(28);  // 29 frames after the release: 0.483 s
  EXPECT_FALSE(d->_isReset);
  Step();  // 30 frames: 0.5 s
  EXPECT_TRUE(d->_isReset);
  EXPECT_EQ(pointsShown(), 0);
  EXPECT_FLOAT_EQ(gm->Controller->GetComponent<SpriteRenderer>()->material->color.r, 1.f);
  Move(4, rest + Vec3{1, 0, 0});
  Up(4);
  EXPECT_EQ(gm->Controller->position(), rest);
  EXPECT_EQ(Bullets().size(), 1u) << "only the first release fired";
  // After the reset a new grab works again.
  Pull(rest, rest + Vec3{-1, 0, 0}, 6);
  EXPECT_EQ(pointsShown(), kGunPathPointCount);
}

TEST_F(GunAiming, ARefusedTouchEndsTheFramesTouchHandling) {
  GunManager* gm = BuildGun(kSling);
  const Vec3 rest = Rest(gm);
  Pull(rest, rest);
  // Two fingers begin in the same frame while the gun resets: the first refusal ends the frame's
  // touch handling, so the second is not even looked at.
  Input::FeedTouchDown(1, ScreenOf({5, 3, 0}));
  Input::FeedTouchDown(2, ScreenOf(rest));
  Step();
  EXPECT_EQ(LogCount("Waiting for reset the status of gun!"), 1);
  EXPECT_EQ(gm->curTouchID, -1);
}

// The push is not silent: a softer shot sound and a short flash of the pushed bullet.
TEST_F(GunAiming, FiringAgainPushesTheFlyingBulletWithoutANewOneWithASoundAndAFlash) {
  GunManager* gm = BuildGun(kSling);
  const Vec3 rest = Rest(gm);
  Pull(rest, rest + Vec3{1, 0, 0});  // up and left
  ASSERT_EQ(Bullets().size(), 1u);
  SceneObject* first = Bullets()[0];
  WaitForReset();
  ASSERT_EQ(Bullets().size(), 1u) << "still on screen";
  Pull(rest, rest + Vec3{-1, 0, 0});  // up and right
  Step();
  ASSERT_EQ(Bullets().size(), 1u);
  EXPECT_EQ(Bullets()[0], first);
  EXPECT_EQ(ShootSounds(), 2);
  EXPECT_GT(first->localScale().x, 0.5f) << "flashing";
  const Vec2 v = first->GetComponent<Rigidbody2D>()->velocity();
  const float s = 10.f * std::sqrt(0.5f);
  EXPECT_NEAR(v.x, -s + s, 1e-2f) << "the two pushes add up";
  EXPECT_NEAR(v.y, s + s, 1e-2f);
  EXPECT_NEAR(first->rotation(), 0.f, 1e-2f) << "turned by the new aim relative to its old turn";
  Step(15);
  EXPECT_FLOAT_EQ(first->localScale().x, 0.5f) << "the flash is over";
}

TEST_F(GunAiming, ABulletBeyondTheScreenGoesAtTheNextStepAndOneOnTheEdgeStays) {
  struct Case {
    Vec3 at;
    bool stays;
  } cases[] = {
      {{0, -5, 0}, true},     {{0, 5, 0}, true},     {{0, -5.01f, 0}, false},
      {{0, 5.01f, 0}, false}, {{-9.f, 0, 0}, false}, {{9.f, 0, 0}, false},
  };
  GunManager* gm = BuildGun(kSling);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at.y);
    gm->Shoot();
    Step();
    ASSERT_TRUE(gm->bullet);
    Ref<SceneObject> b = gm->bullet;
    b->set_position(c.at);
    b->GetComponent<Rigidbody2D>()->set_velocity({0, 0});
    Step();
    EXPECT_EQ(static_cast<bool>(b), c.stays);
    EXPECT_EQ(static_cast<bool>(gm->bullet), c.stays);
    if (gm->bullet) SceneObject::Destroy(gm->bullet.get());
    Step();
  }
}

TEST_F(GunAiming, EachShotIsTraced) {
  const auto file = dataDir() / "trace.jsonl";
  ASSERT_TRUE(Trace::Open(file.string()));
  GunManager* gm = BuildGun(kSling);
  Pull(Rest(gm), Rest(gm));
  Trace::Close();
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find(R"("ev":"shot","gun":"Player_gun")"), std::string::npos) << text.str();
}

}  // namespace
}  // namespace tb
