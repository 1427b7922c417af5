// What is drawn of a body physics moves: between its last two fixed steps, so a body at a steady
// speed moves the same distance in every frame at 30, 60, 90 and 120 frames a second, while game code
// reads the real pose of the last step. Teleports and new bodies are drawn where they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/scene/scene_object.h"
#include "support/fresh_run.h"

namespace tb {
namespace {

constexpr float kSpeed = 10.f;  // world units per second

class DrawnMotionTest : public test::FreshRun {
 protected:
  // A drawn box with a dynamic body, no gravity, moving along x at kSpeed from `at`.
  SceneObject* MakeBody(Vec3 at) {
    SceneObject* o = SceneObject::Create("body");
    o->set_position(at);
    auto* sr = o->AddComponent<SpriteRenderer>();
    sr->sprite = NewSprite();
    o->AddComponent<BoxCollider2D>()->size = {0.1f, 0.1f};
    auto* rb = o->AddComponent<Rigidbody2D>();
    rb->gravityScale = 0;
    rb->set_velocity({kSpeed, 0});
    return o;
  }

  std::shared_ptr<Sprite> NewSprite() {
    auto s = std::make_shared<Sprite>();
    s->width = s->height = 10;
    sprites_.push_back(s);
    return s;
  }

  // Where the sprite of `o` is drawn in the list built now.
  static Vec3 Drawn(const SceneObject* o) {
    const Sprite* s = o->GetComponent<SpriteRenderer>()->sprite.get();
    for (const DrawItem& d : DrawList::Build())
      if (d.sprite == s) return d.position;
    ADD_FAILURE() << "the body is not drawn";
    return {};
  }

 private:
  std::vector<std::shared_ptr<Sprite>> sprites_;
};

TEST_F(DrawnMotionTest, ABodyAtASteadySpeedMovesTheSameDistanceInEveryFrameAtEveryDisplayRate) {
  for (int rate : {30, 60, 90, 120}) {
    SCOPED_TRACE(std::to_string(rate) + " Hz");
    ResetAllGlobalState();
    const double dt = 1.0 / rate;
    SceneObject* body = MakeBody({-8, 0, 0});
    Step(4, dt);  // the body is made and under way
    float lastDrawn = Drawn(body).x, lastReal = body->position().x;
    float least = 1e9f, most = 0;
    int still = 0, realStill = 0;
    const int frames = rate;  // one second
    for (int f = 0; f < frames; ++f) {
      Step(1, dt);
      const float drawn = Drawn(body).x;
      const float moved = drawn - lastDrawn;
      least = std::min(least, moved);
      most = std::max(most, moved);
      if (moved <= 0.f) ++still;
      if (body->position().x == lastReal) ++realStill;
      lastDrawn = drawn;
      lastReal = body->position().x;
    }
    const float expected = kSpeed * static_cast<float>(dt);
    std::printf("drawn motion at %d Hz: %d frames, per frame min %.5f max %.5f (expected %.5f), %d without motion\n",
                rate, frames, least, most, expected, still);
    EXPECT_EQ(still, 0);
    EXPECT_NEAR(least, expected, 0.02f * expected);
    EXPECT_NEAR(most, expected, 0.02f * expected);
    // Game code reads the pose of the last step: at 60 Hz and above some frames run no step.
    if (rate >= 60) {
      EXPECT_GT(realStill, 0);
    }
  }
}

TEST_F(DrawnMotionTest, ATeleportedBodyIsDrawnAtItsNewPlaceAndANewOneWhereItWasMade) {
  // Each case lands on another phase of the 50 Hz steps against the 60 Hz frames.
  for (int phase = 0; phase < 6; ++phase) {
    SCOPED_TRACE("phase " + std::to_string(phase));
    ResetAllGlobalState();
    Step(phase);
    const Vec3 made{2, -1, 0};
    SceneObject* body = MakeBody(made);
    // Never drawn at the origin or sliding in from anywhere: at most one step along its way.
    for (int f = 0; f < 3; ++f) {
      const Vec3 d = Drawn(body);
      EXPECT_GE(d.x, made.x) << f;
      EXPECT_LE(d.x, made.x + kSpeed * 3 * Physics::kFixedStep) << f;
      EXPECT_EQ(d.y, made.y) << f;
      Step();
    }
    Step(20);
    const Vec3 jump{-6, 3, 0};
    body->set_position(jump);  // as a game component does in its Update
    for (int f = 0; f < 3; ++f) {
      Step();
      const Vec3 d = Drawn(body);
      EXPECT_EQ(d.y, jump.y) << f;
      EXPECT_GE(d.x, jump.x) << f << ": drawn on the way back from where it was";
      EXPECT_LE(d.x, body->position().x) << f << ": drawn ahead of the body";
    }
  }
}

TEST_F(DrawnMotionTest, WhatABodyCarriesAndLinesTiedToItAreDrawnWithIt) {
  SceneObject* body = MakeBody({0, 0, 0});
  SceneObject* part = SceneObject::Create("part", body);
  part->set_localPosition({0, 0.5f, 0});
  part->AddComponent<SpriteRenderer>()->sprite = NewSprite();
  SceneObject* anchor = SceneObject::Create("anchor");
  anchor->set_position({0, -2, 0});
  auto* line = SceneObject::Create("line")->AddComponent<LineRenderer>();
  line->follows[0] = anchor;
  line->follows[1] = body;
  for (int f = 0; f < 30; ++f) {
    Step();
    const Vec3 b = Drawn(body);
    const Vec3 p = Drawn(part);
    EXPECT_NEAR(p.x, b.x, 1e-5f) << f;
    EXPECT_NEAR(p.y, b.y + 0.5f, 1e-5f) << f;
    for (const DrawItem& d : DrawList::items())
      if (d.kind == DrawItem::Kind::Line) {
        EXPECT_EQ(d.position, anchor->position()) << f;
        EXPECT_EQ(d.end, b) << f;
      }
  }
}

}  // namespace
}  // namespace tb
