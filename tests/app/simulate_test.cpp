// `tarrowby simulate`: a level played many times by the scripted player, through the real binary,
// with every level of the shipped game cut to 5 s so a run takes a fraction of a second.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "support/asset_copy.h"
#include "support/run_binary.h"

namespace tb {
namespace {

namespace fs = std::filesystem;

// Each test works on its own edited copy of the assets, kept in the run's data directory, so the
// shipped configuration is never changed.
class SimulateTest : public test::FreshRun {
 protected:
  void SetUp() override {
    FreshRun::SetUp();
    assets_ = test::AssetsWithEditedConfig(dataDir() / "assets", [](nlohmann::json& config) {
      for (auto& scene : config["Game_Scenes"])
        for (auto& level : scene["GameLevels"]) level["LevelLimittedTime"] = 5;
      // This level is `meadow:1` on the command line. Its target is fixed because a test expects
      // 14 both in the heading and in the compare column.
      config["Game_Scenes"][0]["GameLevels"][0]["LeveTargetScore"] = 14;  // whatever the shipped tuning
    });
  }
  test::RunResult Simulate(std::vector<std::string> args) {
    // The subcommand and the assets go in front, so a test lists only its own options; an empty
    // list still gives a valid start of a command.
    args.insert(args.begin(), {"simulate", "--assets", assets_.string()});
    return test::RunTarrowby(args);
  }
  // The output without the line that times the runs.
  static std::string Figures(const std::string& output) {
    // That line holds wall-clock time, which differs between two equal runs. It also holds the
    // process count, so runs with different --jobs can be compared once it is gone.
    return std::regex_replace(output, std::regex("simulated [^\n]*\n"), "");
  }
  fs::path assets_;
};

TEST_F(SimulateTest, PrintsTheSpreadOfScoresAndStarsAsATableAndCsv) {
  const fs::path csv = dataDir() / "runs.csv";
  const auto r =
      Simulate({"--level", "meadow:1", "--runs", "4", "--accuracy", "1", "--seed", "9", "--csv", csv.string()});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("level meadow:1: 5 s, target 14"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("  4 runs, score mean"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("  stars   runs   share"), std::string::npos) << r.output;
  // The summary is also printed in CSV form; this is apart from the per-run file that --csv
  // writes.
  EXPECT_NE(r.output.find("level,kind,value,runs,share\n"), std::string::npos) << r.output;
  EXPECT_TRUE(
      std::regex_search(r.output, std::regex("simulated [0-9.]+ s of play in [0-9.]+ s: [0-9]+ times real time")))
      << r.output;
  EXPECT_EQ(r.output.find("error"), std::string::npos) << r.output;

  // The per-run file: a header and one row per run; the star rows of the table add up to the runs.
  std::ifstream in(csv);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "level,run,seed,score,compare,stars,shots");
  int rows = 0, shots = 0;
  while (std::getline(in, line)) {
    ++rows;
    std::smatch m;
    // The score may be negative, 14 is the target fixed in SetUp, and the third group is the shots
    // column.
    ASSERT_TRUE(std::regex_match(line, m, std::regex("meadow:1,[0-9]+,[0-9]+,(-?[0-9]+),14,([0-3]),([0-9]+)"))) << line;
    shots += std::stoi(m[3]);
  }
  EXPECT_EQ(rows, 4);
  EXPECT_GT(shots, 4) << "the scripted player fired";
  int starRuns = 0;
  // Captures the runs column of a star row: `meadow:1,stars,2,3,` adds 3. A run has one rating, so
  // a run lost or counted twice would move the sum away from 4.
  const std::regex starRow("meadow:1,stars,[0-3],([0-9]+),");
  std::sregex_iterator it(r.output.begin(), r.output.end(), starRow);
  for (; it != std::sregex_iterator(); ++it) starRuns += std::stoi((*it)[1]);
  EXPECT_EQ(starRuns, 4);
}

TEST_F(SimulateTest, TheSameSeedGivesTheSameFiguresAndAimMatters) {
  const auto a = Simulate({"--level", "1:1", "--runs", "3", "--accuracy", "0.9", "--seed", "4"});
  const auto b = Simulate({"--level", "1:1", "--runs", "3", "--accuracy", "0.9", "--seed", "4"});
  ASSERT_EQ(a.exitCode, 0) << a.output;
  ASSERT_EQ(b.exitCode, 0) << b.output;
  EXPECT_EQ(Figures(a.output), Figures(b.output));
  // Only the accuracy differs from the first call, so a change in the figures comes from the aim
  // and not from the seed.
  const auto never = Simulate({"--level", "1:1", "--runs", "3", "--accuracy", "0", "--seed", "4"});
  ASSERT_EQ(never.exitCode, 0) << never.output;
  EXPECT_NE(Figures(never.output), Figures(a.output));
}

TEST_F(SimulateTest, OneThumbOnTwoGunsScoresLessThanTwo) {
  // Sums the last column, the shots, over the four runs. The number of hands is part of the file
  // name, so the two calls write separate files.
  auto shots = [&](const char* hands) {
    const fs::path csv = dataDir() / (std::string("hands") + hands + ".csv");
    const auto r = Simulate({"--level", "meadow:4", "--runs", "4", "--hands", hands, "--csv", csv.string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::ifstream in(csv);
    std::string line;
    std::getline(in, line);
    int total = 0;
    while (std::getline(in, line)) total += std::stoi(line.substr(line.rfind(',') + 1));
    return total;
  };
  EXPECT_LT(shots("1"), shots("2"));
}

TEST_F(SimulateTest, WorkerProcessesChangeNoFigure) {
  // Two levels of three runs give six runs to share out. The outputs are compared as whole text,
  // so the order of the levels must hold as well as their figures, whichever process finishes
  // first.
  const auto alone = Simulate({"--level", "meadow:2", "--level", "sky:8", "--runs", "3", "--seed", "5", "--jobs", "1"});
  const auto shared =
      Simulate({"--level", "meadow:2", "--level", "sky:8", "--runs", "3", "--seed", "5", "--jobs", "3"});
  ASSERT_EQ(alone.exitCode, 0) << alone.output;
  ASSERT_EQ(shared.exitCode, 0) << shared.output;
  EXPECT_EQ(Figures(alone.output), Figures(shared.output));
  // Read from the raw output, since Figures removes the line with the process count.
  EXPECT_NE(shared.output.find("(3 processes)"), std::string::npos) << shared.output;
  EXPECT_NE(alone.output.find("(1 process)"), std::string::npos) << alone.output;
}

TEST_F(SimulateTest, CurvePrintsEveryLevelAtEachAccuracyAsATableAndCsv) {
  const fs::path csv = dataDir() / "curve.csv";
  // --curve as the last word, as the README gives it: it takes no value, so nothing after it is read.
  const auto r = Simulate({"--runs", "2", "--accuracies", "0.4,0.9", "--csv", csv.string(), "--curve"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("accuracy 0.4"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("accuracy 0.9"), std::string::npos) << r.output;
  // One table row per level of the shipped game, a CSV row per level and accuracy.
  std::ifstream config(test::SourceDir() / "assets" / "Json" / "Game_configuration.json");
  // Levels are counted in the shipped file, not in the edited copy. The edits change times and
  // targets but add or drop no level, so the expected counts follow the game as it grows.
  const nlohmann::json shipped = nlohmann::json::parse(config);
  std::ifstream in(csv);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line,
            "scene,level,time,target,bot,hands,accuracy,runs,win_pct,three_star_pct,median_score,median_compare,"
            "narrow_loss_pct,near_miss_pct");
  int rows = 0, oneHanded = 0;
  for (; std::getline(in, line); ++rows) {
    // 5 is the time from SetUp, the accuracy prints as 0.40 or 0.90, and 2 is the number of runs;
    // the six figures from win_pct to near_miss_pct follow.
    EXPECT_TRUE(std::regex_match(line, std::regex("[a-z]+,[0-9]+,5,[0-9]+,[01],[12],0\\.[49]0,2(,[0-9.]+){6}")))
        << line;
    // Matches bot 0 with hands 1, the extra row of a level with two player guns.
    oneHanded += std::regex_match(line, std::regex("[a-z]+,[0-9]+,5,[0-9]+,0,1,.*"));
  }
  // Levels with two player guns are played with two thumbs and with one, in rows of their own.
  std::size_t levels = 0, twoGunLevels = 0;
  for (const auto& scene : shipped["Game_Scenes"]) {
    levels += scene["GameLevels"].size();
    for (const auto& level : scene["GameLevels"])
      twoGunLevels += level["GunInLevels"].size() == 2 && level["GunInLevels"][1]["Gun_Tag"] == "Player2_gun";
    // The newline before the id and the space after it tie the match to a whole word at the start
    // of a table row.
    const std::string first = scene["Id"].get<std::string>() + " ";
    EXPECT_NE(r.output.find("\n" + first), std::string::npos) << first;
  }
  // Without such a level the one-handed checks below would compare zero with zero.
  EXPECT_GT(twoGunLevels, 0u);
  // The factor 2 is the two accuracies. Ten levels, three of them with two player guns, would give
  // (10 + 3) * 2 = 26 rows, 6 of them one-handed.
  EXPECT_EQ(rows, static_cast<int>((levels + twoGunLevels) * 2));
  EXPECT_EQ(oneHanded, static_cast<int>(twoGunLevels * 2));
  EXPECT_NE(r.output.find(" 1h "), std::string::npos) << r.output;
  // The curve covers all levels, so naming one beside it is refused as bad usage.
  EXPECT_EQ(Simulate({"--curve", "--level", "meadow:1"}).exitCode, 2);
}

TEST_F(SimulateTest, TheCurveCountsTheOfferToReachTheNextStarAfterAWin) {
  // 20 s for 8 points: a win of 11 points (137.5 %) is three quarters of the way to two stars.
  const fs::path assets = test::AssetsWithEditedConfig(dataDir() / "assets-near", [](nlohmann::json& config) {
    for (auto& scene : config["Game_Scenes"])
      for (auto& level : scene["GameLevels"]) {
        level["LevelLimittedTime"] = 20;
        // 11 of 8 points is 137.5 %, which is 37.5 of the 50 percentage points between a win at
        // 100 % and two stars at 150 %.
        level["LeveTargetScore"] = 8;
      }
  });
  const fs::path csv = dataDir() / "near.csv";
  // Runs the binary directly, because Simulate would put in the assets with 5 s levels.
  const auto r = test::RunTarrowby(
      {"simulate", "--assets", assets.string(), "--curve", "--runs", "2", "--seed", "3", "--csv", csv.string()});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::ifstream in(csv);
  std::string line;
  std::getline(in, line);
  // Adds up near_miss_pct, the last column, over all rows; a single row above zero is enough.
  double nearMisses = 0;
  while (std::getline(in, line)) nearMisses += std::stod(line.substr(line.rfind(',') + 1));
  EXPECT_GT(nearMisses, 0) << "no won level offered time for the next star";
}

// The lists cover a missing level, a level without its number, an unknown scene, a number beyond
// the scene's last level, values out of range and an unknown option. In `0.3,2` only the second
// entry is bad, so checking just the first would not do.
TEST_F(SimulateTest, BadUsageGetsAMessageAndExitCodeTwo) {
  for (const auto& args : std::vector<std::vector<std::string>>{{},
                                                                {"--level", "meadow"},
                                                                {"--level", "nowhere:1"},
                                                                {"--level", "meadow:99"},
                                                                {"--level", "meadow:1", "--runs", "0"},
                                                                {"--level", "meadow:1", "--accuracy", "1.5"},
                                                                {"--level", "meadow:1", "--bogus", "1"},
                                                                {"--curve", "--accuracies", "0.3,2"},
                                                                {"--level", "meadow:1", "--jobs", "0"},
                                                                {"--level", "meadow:4", "--hands", "3"}}) {
    const auto r = Simulate(args);
    EXPECT_EQ(r.exitCode, 2) << r.output;
    // The message has to open the output, so nothing may be printed before the arguments are
    // checked.
    EXPECT_EQ(r.output.rfind("simulate: ", 0), 0u) << r.output;
  }
}

}  // namespace
}  // namespace tb
