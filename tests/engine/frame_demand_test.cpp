// How long the game can go without a frame while its picture stands still (Engine::SecondsUntilNeeded):
// what needs every frame, and a loop that waits as long as it is allowed still runs every timer on time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/engine.h"
#include "engine/platform/ads.h"
#include "engine/platform/input.h"
#include "engine/platform/platform.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "support/case_name.h"
#include "support/fresh_run.h"

namespace tb {
namespace {

struct Timers : Component {
  std::vector<double> fired;  // game time of each wake-up
  Routine WaitThenMark(float seconds) {
    co_await Wait(seconds);
    fired.push_back(Time::timeAsDouble());
  }
  Routine EveryFrame() {
    for (;;) co_await NextFrame();
  }
};

using FrameDemandTest = test::FreshRun;

TEST_F(FrameDemandTest, NothingWaitingNeedsNoFrameAndATimedRoutineNeedsOneWhenItIsDue) {
  Timers* t = SceneObject::Create("timers")->AddComponent<Timers>();
  Step();
  EXPECT_EQ(Engine::SecondsUntilNeeded(), std::numeric_limits<double>::infinity());
  t->StartRoutine(t->WaitThenMark(2.f));
  t->Invoke([] {}, 0.75f);
  Step(15);  // a quarter of a second
  EXPECT_NEAR(Engine::SecondsUntilNeeded(), 0.5, 1e-3);
  Step(60);  // past the delayed call: the routine is next
  EXPECT_NEAR(Engine::SecondsUntilNeeded(), 0.75, 1e-3);
}

// A loop like the page's while its picture stands still: each frame comes as late as the game
// allows, at most kIdle seconds after the last. Every timer still fires on the frame it is due.
TEST_F(FrameDemandTest, ALoopThatWaitsAsLongAsAllowedRunsEveryTimerOnTime) {
  constexpr double kIdle = 0.15;
  Timers* t = SceneObject::Create("timers")->AddComponent<Timers>();
  Step();
  const double start = Time::timeAsDouble();
  t->StartRoutine(t->WaitThenMark(0.4f));
  t->StartRoutine(t->WaitThenMark(1.03f));
  std::vector<double> calls;
  t->Invoke([&calls] { calls.push_back(Time::timeAsDouble()); }, 0.5f, 0.7f);
  int frames = 0;
  while (Time::timeAsDouble() < start + 2.0) {
    const double wait = std::min(kIdle, Engine::SecondsUntilNeeded());
    Step(1, wait > 0 ? wait : kDt);
    ++frames;
  }
  ASSERT_EQ(t->fired.size(), 2u);
  EXPECT_NEAR(t->fired[0] - start, 0.4, 1e-3);
  EXPECT_NEAR(t->fired[1] - start, 1.03, 1e-3);
  ASSERT_EQ(calls.size(), 3u);
  for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_NEAR(calls[i] - start, 0.5 + 0.7 * i, 1e-3) << "call " << i;
  EXPECT_LT(frames, 25);  // 2 s at 60 frames a second would be 120
}

struct BusyCase {
  const char* name;
  std::function<void(Timers&)> start;  // makes the game need every frame
  bool frameBetween = true;            // asked after a frame (a scene load would be done by then)
};

class FrameDemandBusyTest : public test::FreshRun, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(FrameDemandBusyTest, SomethingUnderWayNeedsEveryFrame) {
  Timers* t = SceneObject::Create("timers")->AddComponent<Timers>();
  t->StartRoutine(t->WaitThenMark(5.f));  // a timer far off: the case alone decides
  Step();
  ASSERT_GT(Engine::SecondsUntilNeeded(), 4.9);
  GetParam().start(*t);
  if (GetParam().frameBetween) Step();
  EXPECT_EQ(Engine::SecondsUntilNeeded(), 0.0);
}

const BusyCase kBusyCases[] = {
    {"a finger down",
     [](Timers&) {
       Input::FeedTouchDown(3, {100, 100});
     }},
    {"a routine waiting for the next frame", [](Timers& t) { t.StartRoutine(t.EveryFrame()); }},
    {"a scene load requested",
     [](Timers&) {
       World::RegisterScene("later", [] {});
       World::LoadSceneAsync("later");
     },
     false},
    {"a screen that counts time", [](Timers&) { Platform::SetClockHint(true); }},
    {"a warm-up load queued", [](Timers&) { Resources::LoadAsync("Sprites/Quillmark/UI/starEarned"); }, false},
    {"an ad showing",
     [](Timers&) {
       auto ads = std::make_unique<LocalAdsProvider>(LocalAdsMode::Ready);
       ads->Initialize("test", true);
       ads->Show("rewardedVideo", [](ShowResult) {});
       Ads::SetService(std::move(ads));
     }},
};

INSTANTIATE_TEST_SUITE_P(FrameDemand, FrameDemandBusyTest, ::testing::ValuesIn(kBusyCases), test::CaseName<BusyCase>);

}  // namespace
}  // namespace tb
