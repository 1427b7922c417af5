// `tarrowby simulate --frame-time`: a level's balance does not depend on the display rate it is
// played at. A shipped level, shortened to 15 s with its target lowered to keep the outcome open.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "support/asset_copy.h"
#include "support/run_binary.h"

namespace tb {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int runs = 0;
  int wins = 0;  // runs rated one star or more
  double meanScore = 0;
  double shots = 0;  // per run
};

class SimulateFrameRateTest : public test::FreshRun {
 protected:
  void SetUp() override {
    FreshRun::SetUp();
    assets_ = test::AssetsWithEditedConfig(dataDir() / "assets", [](nlohmann::json& config) {
      for (auto& scene : config["Game_Scenes"])
        for (auto& level : scene["GameLevels"]) {
          level["LevelLimittedTime"] = 15;
          level["LeveTargetScore"] = 8;
        }
    });
  }

  Outcome Simulate(const std::string& frameTime, int runs, const std::string& level = "reef:3") {
    const fs::path csv = dataDir() / "runs.csv";
    const auto r = test::RunTarrowby({"simulate", "--assets", assets_.string(), "--level", level, "--runs",
                                      std::to_string(runs), "--accuracy", "0.5", "--seed", "3", "--jobs", "4",
                                      "--frame-time", frameTime, "--csv", csv.string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    Outcome o;
    o.runs = runs;
    std::smatch m;
    if (std::regex_search(r.output, m, std::regex("score mean ([0-9.]+)"))) o.meanScore = std::stod(m[1]);
    // Shots from the run rows (the summary rounds them to a tenth): the last column.
    std::ifstream rows(csv);
    std::string line;
    int counted = 0;
    for (std::getline(rows, line); std::getline(rows, line); ++counted)
      o.shots += std::stod(line.substr(line.rfind(',') + 1));
    EXPECT_EQ(counted, runs) << r.output;
    if (counted > 0) o.shots /= counted;
    // The star table's first row: the runs rated no star, the losses.
    if (std::regex_search(r.output, m, std::regex("stars +runs +share\n +0 +([0-9]+) ")))
      o.wins = runs - std::stoi(m[1]);
    else
      ADD_FAILURE() << "no star table in:\n" << r.output;
    return o;
  }

  fs::path assets_;
};

TEST_F(SimulateFrameRateTest, WinRatesAt30_90And120FramesASecondAreThoseOf60WithinNoise) {
  constexpr int kRuns = 100;
  const Outcome reference = Simulate("0.016666666666666666", kRuns);
  const double p = static_cast<double>(reference.wins) / kRuns;
  ASSERT_GT(p, 0.15);
  ASSERT_LT(p, 0.85);  // an open outcome, or a shift could not show
  // Three and a half standard errors of the difference of two shares of kRuns runs each.
  const double noise = 3.5 * std::sqrt(2.0 * p * (1.0 - p) / kRuns);
  for (const char* frameTime : {"0.03333333333333333", "0.011111111111111112", "0.008333333333333333"}) {
    const Outcome o = Simulate(frameTime, kRuns);
    const double share = static_cast<double>(o.wins) / kRuns;
    EXPECT_NEAR(share, p, noise) << "frame time " << frameTime;
    EXPECT_NEAR(o.meanScore, reference.meanScore, 1.0) << "frame time " << frameTime;
  }
}

// The player's pace is a person's: a slower display must not stretch every shot. The frame times
// are a phone's measured ones, a hair off 1/30 and 1/120 s, as a real clock gives; a wait counted
// to the frame after its end, or a hand that starts each movement on a frame, would lose a shot in
// thirty at 30 Hz. A shot count over many runs is steady enough to show that much.
TEST_F(SimulateFrameRateTest, ThePlayerShootsAsOftenAt30And120FramesASecondAsAt60) {
  constexpr int kRuns = 200;
  for (const char* level : {"meadow:2", "reef:3"}) {  // a sling (a holder drag) and a cannon (a joystick)
    const Outcome reference = Simulate("0.016667", kRuns, level);
    ASSERT_GT(reference.shots, 5.0) << level;
    for (const char* frameTime : {"0.033333", "0.008333"}) {
      const Outcome o = Simulate(frameTime, kRuns, level);
      EXPECT_NEAR(o.shots, reference.shots, 0.01 * reference.shots) << level << ", frame time " << frameTime;
    }
  }
}

}  // namespace
}  // namespace tb
