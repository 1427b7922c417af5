/*
 * Runs the built program headless as a separate process and judges it from outside, by its exit
 * code, its printed output and the JSON lines of its trace. Each test keeps its scripts, traces
 * and saved data under the fixture's data directory, so a run starts without earlier progress. The
 * tests pin down the order and timing of the first states, and the exit codes: 0 for a finished
 * run, 2 for bad options or a malformed script, 3 for a script that times out.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "support/run_binary.h"

namespace tb {
namespace {

using StartupTest = test::FreshRun;

TEST_F(StartupTest, FirstRunGoesFromTheLogoThroughConfigurationToTheIntro) {
  const auto trace = dataDir() / "t.jsonl";
  auto r = test::RunTarrowby(
      {"--headless", "--frames", "300", "--trace", trace.string(), "--data-dir", (dataDir() / "data").string()});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output.find("[error]"), std::string::npos) << r.output;
  auto events = test::ReadTrace(trace);
  auto states = test::StatesIn(events);
  const std::vector<std::string> expected = {
      "GAME_LOGO",  "LOAD_GAME_CONFIG",     "WAITNG_FOR_LOADING_GAME_CONFIG", "LOAD_GAME_CONFIG_DONE",
      "GAME_INTRO", "WATING_FOR_GAME_INTRO"};
  // Stops the test if the trace is too short, because the next line takes an iterator six places
  // past the beginning.
  ASSERT_GE(states.size(), expected.size()) << r.output;
  EXPECT_EQ(std::vector<std::string>(states.begin(), states.begin() + 6), expected);
  for (auto& e : events) {
    if (e["ev"] != "state") continue;
    if (e["state"] == "GAME_LOGO") {
      EXPECT_LT(e["t"].get<double>(), 0.1);
    }
    if (e["state"] == "LOAD_GAME_CONFIG") {
      EXPECT_GE(e["t"].get<double>(), 3.0);
      EXPECT_LT(e["t"].get<double>(), 3.05);
    }
  }
  // The configuration is read within one frame.
  auto frameOf = [&](const char* state) {
    for (auto& e : events)
      if (e["ev"] == "state" && e["state"] == state) return e["frame"].get<long>();
    // A state missing from the trace gives -1, which the comparison of the first six states has
    // already reported.
    return -1L;
  };
  EXPECT_EQ(frameOf("WAITNG_FOR_LOADING_GAME_CONFIG"), frameOf("LOAD_GAME_CONFIG_DONE"));
  EXPECT_EQ(frameOf("LOAD_GAME_CONFIG_DONE") + 1, frameOf("GAME_INTRO"));
  bool introLoaded = false;
  for (auto& e : events) introLoaded |= e["ev"] == "scene" && e["name"] == "GameIntro";
  EXPECT_TRUE(introLoaded);
}

TEST_F(StartupTest, BadOptionsGetOneLineAndExitCodeTwo) {
  // The first element spells out its type because nested braces alone give the compiler nothing to
  // deduce the list's element type from.
  for (std::vector<std::string> args : {std::vector<std::string>{"--frames", "x"},
                                        {"--bogus"},
                                        {"--ads", "maybe"},
                                        {"--window", "12"},
                                        {"--fixed-dt"},
                                        {"--script", "/nonexistent/script"}}) {
    auto r = test::RunTarrowby(args);
    EXPECT_EQ(r.exitCode, 2) << args[0];
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  }
}

TEST_F(StartupTest, ScriptsFailWithExitCodeThreeOnATimeoutAndTwoWhenMalformed) {
  const auto script = dataDir() / "s.txt";
  std::ofstream(script) << "# waits for a state the first seconds never reach\nwait 0.5\nwait-state GAME_PLAY 1\n";
  auto r = test::RunTarrowby({"--headless", "--script", script.string(), "--data-dir", (dataDir() / "d").string()});
  EXPECT_EQ(r.exitCode, 3) << r.output;
  // The file and line, and the time limit as it was written.
  EXPECT_NE(r.output.find(script.string() + ": script line 3: timed out after 1 s waiting for state GAME_PLAY"),
            std::string::npos)
      << r.output;

  std::ofstream(script) << "tap 10\n";
  r = test::RunTarrowby({"--headless", "--script", script.string()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.output.find("line 1: tap expects X Y"), std::string::npos) << r.output;
}

TEST_F(StartupTest, AScriptEndsTheRunWhenItIsDone) {
  const auto script = dataDir() / "s.txt";
  std::ofstream(script) << "wait-state LOAD_GAME_CONFIG_DONE 5\nwait-frames 2\nquit\n";
  const auto trace = dataDir() / "t.jsonl";
  auto r = test::RunTarrowby(
      {"--headless", "--script", script.string(), "--trace", trace.string(), "--data-dir", (dataDir() / "d").string()});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  auto events = test::ReadTrace(trace);
  ASSERT_FALSE(events.empty());
  // The awaited state comes by about 3.05 s and two more frames add little, so a last event before
  // 3.2 s shows that quit ended the run.
  EXPECT_LT(events.back()["t"].get<double>(), 3.2);
}

}  // namespace
}  // namespace tb
