// What a newcomer meets first: the binary's --help and the subcommands' own help and arguments, as
// the README and scripts/soak use them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_binary.h"

namespace tb {
namespace {

using CommandLineTest = test::FreshRun;

TEST_F(CommandLineTest, HelpSaysWhereTheSaveLivesAndPointsToTheFormats) {
  // The text is searched for parts instead of compared whole, so the wording around them can
  // change.
  const auto r = test::RunTarrowby({"--help"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  for (const char* part : {"save_file.save", "~/.local/share/tarrowby", "none before", "docs/COMMAND_LINE.md",
                           "simulate --curve", "needs a window", "--headless"})
    EXPECT_NE(r.output.find(part), std::string::npos) << "no '" << part << "' in:\n" << r.output;
}

TEST_F(CommandLineTest, SoakTakesHelpAndABareLevelCount) {
  const auto help = test::RunTarrowby({"soak", "--help"});
  EXPECT_EQ(help.exitCode, 0) << help.output;
  // rfind from position 0 can only match at the very start, so the usage line must be the first
  // thing printed.
  EXPECT_EQ(help.output.rfind("usage: tarrowby soak [LEVELS | --levels N]", 0), 0u) << help.output;

  // The bare 2 means two levels. The variable only affects a build with AddressSanitizer: leaks
  // are checked, and at most about 4 MB of freed memory is held back.
  const auto bare = test::RunTarrowby({"soak", "2", "--seed", "3"}, "ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=4");
  EXPECT_EQ(bare.exitCode, 0) << bare.output;
  EXPECT_NE(bare.output.find("soak: 2 levels in"), std::string::npos) << bare.output;

  const auto notACount = test::RunTarrowby({"soak", "many"});
  EXPECT_EQ(notACount.exitCode, 2) << notACount.output;
  // The bare word is reported under --levels, the option it stands for.
  EXPECT_EQ(notACount.output.rfind("soak: --levels expects a count from 1, got 'many'", 0), 0u) << notACount.output;
}

TEST_F(CommandLineTest, SimulateTakesHelp) {
  const auto help = test::RunTarrowby({"simulate", "--help"});
  EXPECT_EQ(help.exitCode, 0) << help.output;
  EXPECT_EQ(help.output.rfind("usage: tarrowby simulate --level SCENE:LEVEL", 0), 0u) << help.output;

  // --runs as the last word has no value to read; this is reported even though --level is absent
  // too.
  const auto missing = test::RunTarrowby({"simulate", "--runs"});
  EXPECT_EQ(missing.exitCode, 2) << missing.output;
  EXPECT_EQ(missing.output.rfind("simulate: --runs expects a value", 0), 0u) << missing.output;
}

}  // namespace
}  // namespace tb
