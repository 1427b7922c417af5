// The balance tool must tune a whole game in seconds: one level of the shipped content played by
// `tarrowby simulate` in this process (one worker) and in worker processes, reported as play time
// simulated per second of wall time ("x_real_time"); the whole-game curve (every level, accuracies
// 0.3, 0.5 and 0.8, 50 runs each) as its wall time. The level mix in one worker also reports play
// time per second of this process's CPU time ("x_cpu_time"), which a loaded machine does not skew.
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/simulate.h"

namespace {

std::string Assets() { return (std::filesystem::path(__FILE__).parent_path().parent_path() / "assets").string(); }

// Runs the command; returns the simulated seconds it reports (0 when it failed).
double Simulate(std::vector<std::string> args) {
  args.insert(args.end(), {"--seed", "7", "--assets", Assets()});
  std::ostringstream out, err;
  if (tb::RunSimulateCommand(args, out, err) != 0) return 0;
  std::smatch m;
  const std::string text = out.str();
  return std::regex_search(text, m, std::regex("simulated ([0-9.]+) s of play")) ? std::stod(m[1]) : 0;
}

// meadow:1 (45 s of play) 40 times; range(0) worker processes.
void BM_SimulateOneLevel(benchmark::State& state) {
  const std::string jobs = std::to_string(state.range(0));
  double simulated = 0;
  for (auto _ : state) {
    const double s = Simulate({"--level", "meadow:1", "--runs", "40", "--jobs", jobs});
    if (s <= 0) state.SkipWithError("simulate failed");
    simulated += s;
  }
  state.counters["x_real_time"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimulateOneLevel)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Four levels of different scenes and lengths, 20 runs each, in this process.
void BM_SimulateLevelMixOneProcess(benchmark::State& state) {
  double simulated = 0;
  double cpu = 0;
  for (auto _ : state) {
    const std::clock_t start = std::clock();
    const double s = Simulate({"--level", "meadow:1", "--level", "reef:3", "--level", "sky:7", "--level", "meadow:6",
                               "--runs", "20", "--jobs", "1"});
    cpu += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    if (s <= 0) state.SkipWithError("simulate failed");
    simulated += s;
  }
  state.counters["x_real_time"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
  state.counters["x_cpu_time"] = cpu > 0 ? simulated / cpu : 0;
}
BENCHMARK(BM_SimulateLevelMixOneProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole-game table with the default number of workers.
void BM_SimulateWholeGameCurve(benchmark::State& state) {
  double simulated = 0;
  for (auto _ : state) {
    const double s = Simulate({"--curve", "--runs", "50"});
    if (s <= 0) state.SkipWithError("simulate failed");
    simulated += s;
  }
  state.counters["x_real_time"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimulateWholeGameCurve)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
