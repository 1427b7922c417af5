// The developer's keys through the real binary: E, A and S show an ad at any moment only in a run
// started with --dev-keys, which --help lists; a default run ignores them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace tb {
namespace {

using DevKeysTest = test::FreshRun;

TEST_F(DevKeysTest, TheAdKeysShowAnAdOnlyInARunWithTheDeveloperFlag) {
  const auto script = dataDir() / "keys.txt";
  // During the logo, then the ad's 5 s and a little more.
  std::ofstream(script) << "wait 1\nkey A\nwait 6\nkey E\nwait 6\nkey S\nwait 6\nquit\n";
  for (bool flag : {false, true}) {
    SCOPED_TRACE(flag ? "--dev-keys" : "default run");
    const auto trace = dataDir() / (flag ? "on.jsonl" : "off.jsonl");
    std::vector<std::string> args = {"--headless",   "--ads",         "ready",
                                     "--script",     script.string(), "--trace",
                                     trace.string(), "--data-dir",    (dataDir() / (flag ? "on" : "off")).string()};
    if (flag) args.emplace_back("--dev-keys");
    const auto r = test::RunTarrowby(args);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::vector<std::string> shown;
    for (const auto& e : test::ReadTrace(trace))
      if (e["ev"] == "ad") shown.push_back(e["placement"]);
    EXPECT_EQ(shown,
              flag ? (std::vector<std::string>{"rewardedVideo", "video", "banner"}) : std::vector<std::string>{});
  }
  const auto help = test::RunTarrowby({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("--dev-keys"), std::string::npos) << help.output;
}

}  // namespace
}  // namespace tb
