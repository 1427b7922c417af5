// A short soak through the real binary: a dozen levels in a row through the whole flow (selection,
// play by the scripted player, result, next level or replay, back to the selection screen after
// the tenth) with no error, no leak at exit (LeakSanitizer in the test build) and flat memory.
// scripts/soak runs the same for 1,000 levels.
#include <gtest/gtest.h>

#include "support/run_binary.h"

namespace tb {
namespace {

using SoakTest = test::FreshRun;

TEST_F(SoakTest, TwelveLevelsInARowEndCleanlyWithFlatMemory) {
  const auto r =
      test::RunTarrowby({"soak", "--levels", "12", "--seed", "3"}, "ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=4");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("soak: 12 levels in"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("0 errors logged"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("soak: passed"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("LeakSanitizer"), std::string::npos) << r.output;
}

TEST_F(SoakTest, BadUsageGetsAMessageAndExitCodeTwo) {
  const auto r = test::RunTarrowby({"soak", "--levels", "none"});
  EXPECT_EQ(r.exitCode, 2) << r.output;
  EXPECT_EQ(r.output.rfind("soak: --levels expects a count", 0), 0u) << r.output;
}

}  // namespace
}  // namespace tb
