#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "support/fresh_run.h"

namespace tb {
namespace {

using RoutineTest = test::FreshRun;

struct Host : Component {
  std::vector<std::string> log;
  void Mark(const std::string& what) { log.push_back(what + "@" + std::to_string(Time::frameCount())); }
  Routine Inner() {
    Mark("inner");
    co_await NextFrame();
    Mark("inner-done");
  }
  Routine Outer(float seconds) {
    Mark("begin");
    co_await Wait(seconds);
    Mark("waited");
    co_await NextFrame();
    Mark("next");
    co_await Inner();
    Mark("end");
  }
};

TEST_F(RoutineTest, RoutinesResumeAtTheRightFrame) {
  Host* h = SceneObject::Create("host")->AddComponent<Host>();
  Step();                           // frame 1
  h->StartRoutine(h->Outer(0.5f));  // started between frames: runs to its first wait at once
  Step(40);
  // Frame 1 ends at t=1/60; 0.5 s later is frame 31.
  EXPECT_EQ(h->log,
            (std::vector<std::string>{"begin@1", "waited@31", "next@32", "inner@32", "inner-done@33", "end@33"}));
}

TEST_F(RoutineTest, AZeroWaitStillYieldsOneFrame) {
  Host* h = SceneObject::Create("host")->AddComponent<Host>();
  h->StartRoutine(h->Outer(0.f));
  Step();
  EXPECT_EQ(h->log[1], "waited@1");
  EXPECT_EQ(h->log[0], "begin@0");
}

TEST_F(RoutineTest, DestroyingTheOwnerEndsItsRoutinesAndDelayedCalls) {
  SceneObject* o = SceneObject::Create("host");
  Host* h = o->AddComponent<Host>();
  int calls = 0;
  h->StartRoutine(h->Outer(1.f));
  h->Invoke([&] { ++calls; }, 0.5f);
  SceneObject::Destroy(o);
  Step(120);  // under ASan: a resumed routine of a freed owner would be reported here
  EXPECT_EQ(calls, 0);
}

TEST_F(RoutineTest, DelayedAndRepeatingCalls) {
  Host* h = SceneObject::Create("host")->AddComponent<Host>();
  std::vector<long> once, repeat;
  h->Invoke([&] { once.push_back(static_cast<long>(Time::frameCount())); }, 0.25f);
  h->Invoke([&] { repeat.push_back(static_cast<long>(Time::frameCount())); }, 0.f, 0.5f);
  Step(70);
  EXPECT_EQ(once, (std::vector<long>{15}));
  EXPECT_EQ(repeat, (std::vector<long>{1, 30, 60}));
  h->CancelInvoke();
  Step(60);
  EXPECT_EQ(repeat.size(), 3u);
}

// Frame times come from a clock, rounded: a phone's 30 Hz frames measured as 0.033333 s sum to a
// hair less than 0.5 s after 15 frames. The gun's half-second reset must still end in frame 15,
// not a whole frame later; a wait still never ends before its frame.
TEST_F(RoutineTest, AWaitEndsOnTimeWithAClockRoundedToMicroseconds) {
  struct Case {
    double dt;
    float delay;
    long frame;  // the frame the wait ends in, counted from the one it was started before
  };
  const Case cases[] = {
      {1.0 / 30, 0.5f, 15}, {0.033333, 0.5f, 15},  {0.0333337, 0.5f, 15}, {1.0 / 60, 0.5f, 30},
      {0.016667, 0.5f, 30}, {0.016666, 0.5f, 30},  {1.0 / 120, 0.5f, 60}, {0.008333, 0.5f, 60},
      {1.0 / 60, 0.12f, 8}, {1.0 / 60, 0.125f, 8}, {1.0 / 30, 0.1f, 3},   {1.0 / 30, 0.06f, 2},
  };
  for (const Case& c : cases) {
    Restart();
    Host* h = SceneObject::Create("host")->AddComponent<Host>();
    long called = -1;
    h->Invoke([&] { called = static_cast<long>(Time::frameCount()); }, c.delay);
    h->StartRoutine(h->Outer(c.delay));
    Step(static_cast<int>(c.frame) + 2, c.dt);
    EXPECT_EQ(called, c.frame) << "delay " << c.delay << " s in frames of " << c.dt << " s";
    ASSERT_GE(h->log.size(), 2u);
    EXPECT_EQ(h->log[1], "waited@" + std::to_string(c.frame)) << "delay " << c.delay << " s in frames of " << c.dt;
  }
}

TEST_F(RoutineTest, StopAllRoutinesEndsThemWithoutRunningFurther) {
  Host* h = SceneObject::Create("host")->AddComponent<Host>();
  h->StartRoutine(h->Outer(0.1f));
  h->StopAllRoutines();
  Step(30);
  EXPECT_EQ(h->log, (std::vector<std::string>{"begin@0"}));
}

}  // namespace
}  // namespace tb
