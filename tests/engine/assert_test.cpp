// Caller misuse stops a Debug run where it happens; a release run logs it and takes the safe path.
#include "engine/core/assert.h"

#include <gtest/gtest.h>

#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "support/fresh_run.h"

namespace tb {
namespace {

using AssertTest = test::FreshRun;

struct AwakeCount : Component {
  int awakened = 0;
  void Awake() override { ++awakened; }
};

// The comparison is a bool that adds 0 or 1, so n is the number of captured error lines holding
// the text.
int ErrorsContaining(const std::string& part) {
  int n = 0;
  for (const auto& line : Log::Captured())
    n += line.level == LogLevel::Error && line.text.find(part) != std::string::npos;
  return n;
}

#ifndef NDEBUG

// EXPECT_DEATH runs its statement in a child process and matches a regular expression, hence the
// escaped brackets and plus signs. The release test compares plain text.
TEST_F(AssertTest, AFailedCheckStopsADebugRunWithItsMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH((void)TB_ASSERT(1 + 1 == 3, "sums are off"), "sums are off \\(assertion 1 \\+ 1 == 3 failed at");
  EXPECT_DEATH(World::EndDeferAwake(), "EndDeferAwake without a BeginDeferAwake");
  // TB_ASSERT yields the condition's result, so a caller can branch on it.
  EXPECT_TRUE(TB_ASSERT(1 + 1 == 2, "never logged"));
  EXPECT_EQ(ErrorsContaining("never logged"), 0);
}

#else

TEST_F(AssertTest, AFailedCheckInAReleaseRunIsLoggedAndTheCallerGoesOn) {
  EXPECT_FALSE(TB_ASSERT(1 + 1 == 3, "sums are off"));
  EXPECT_EQ(ErrorsContaining("sums are off (assertion 1 + 1 == 3 failed at"), 1);
  EXPECT_TRUE(TB_ASSERT(1 + 1 == 2, "never logged"));
  EXPECT_EQ(ErrorsContaining("never logged"), 0);

  // An unbalanced end of deferral is logged and ignored: deferral still pairs afterwards.
  World::EndDeferAwake();
  EXPECT_EQ(ErrorsContaining("EndDeferAwake without a BeginDeferAwake"), 1);
  // Had the stray end taken a depth counter to -1, this begin would only bring it back to 0 and
  // the component would wake at once.
  World::BeginDeferAwake();
  auto* c = SceneObject::Create("o")->AddComponent<AwakeCount>();
  EXPECT_EQ(c->awakened, 0);
  World::EndDeferAwake();
  EXPECT_EQ(c->awakened, 1);
}

#endif

// Two begins need two ends: the inner end leaves one deferral open, so Awake waits for the outer
// one and then runs once.
TEST_F(AssertTest, NestedDeferralWakesOnceAtTheOutermostEnd) {
  World::BeginDeferAwake();
  World::BeginDeferAwake();
  auto* c = SceneObject::Create("o")->AddComponent<AwakeCount>();
  World::EndDeferAwake();
  EXPECT_EQ(c->awakened, 0);
  World::EndDeferAwake();
  EXPECT_EQ(c->awakened, 1);
  EXPECT_EQ(Log::CountAtLeast(LogLevel::Error), 0);
}

}  // namespace
}  // namespace tb
