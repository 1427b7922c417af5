// Rendering the shipped music from its scores: the whole loop (what a level waits for, spread over
// frames), the memory a render holds, and one frame's slice of work (what a frame pays while it
// renders); and a score at the format's limits, rendered slice by slice as the resource cache does,
// for the slowest slice.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/score.h"

namespace {

std::filesystem::path Music(const std::string& name) {
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "assets" / "AudioClips" / "Quillmark" /
         "BackgroundMusics" / (name + ".score");
}

std::shared_ptr<const tb::Score> Load(benchmark::State& state, const std::string& name) {
  std::ifstream in(Music(name), std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string error;
  auto score = tb::ParseScore(text, error);
  if (!score) {
    state.SkipWithError(("cannot read " + name + ": " + error).c_str());
    return nullptr;
  }
  return std::make_shared<const tb::Score>(std::move(*score));
}

const char* const kTracks[] = {"daft_cat", "meadow_theme", "reef_theme", "woods_theme", "sky_theme"};

void BM_RenderWholeScore(benchmark::State& state) {
  const std::string name = kTracks[state.range(0)];
  auto score = Load(state, name);
  if (!score) return;
  for (auto _ : state) benchmark::DoNotOptimize(tb::RenderScore(*score).data());
  state.SetLabel(name);
  state.counters["music_s"] = static_cast<double>(score->samples) / score->rate;
  state.counters["work_Msamples"] = static_cast<double>(score->work) / 1e6;
}
BENCHMARK(BM_RenderWholeScore)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The memory a render holds, slice by slice as the resource cache renders: the most at any slice
// (the mix and the levelled loop) and what stays once it is done (the loop's samples).
void BM_RenderMemory(benchmark::State& state) {
  const std::string name = kTracks[state.range(0)];
  auto score = Load(state, name);
  if (!score) return;
  std::size_t peak = 0, after = 0;
  for (auto _ : state) {
    tb::ScoreRenderer renderer(score);
    peak = 0;
    for (bool done = false; !done;) {
      std::int64_t budget = tb::kScoreSliceWork;
      done = renderer.Step(budget);
      peak = std::max(peak, renderer.HeldBytes());
    }
    after = renderer.HeldBytes();
    benchmark::DoNotOptimize(renderer.TakeSamples().data());
  }
  state.SetLabel(name);
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["after_MB"] = static_cast<double>(after) / 1e6;
}
BENCHMARK(BM_RenderMemory)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// One frame's budget of the resource cache (kScoreSliceWork) on the heaviest track.
void BM_RenderOneFrameSlice(benchmark::State& state) {
  auto score = Load(state, "reef_theme");
  if (!score) return;
  auto renderer = std::make_unique<tb::ScoreRenderer>(score);
  for (auto _ : state) {
    std::int64_t budget = tb::kScoreSliceWork;
    if (renderer->Step(budget)) {
      state.PauseTiming();
      renderer = std::make_unique<tb::ScoreRenderer>(score);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_RenderOneFrameSlice)->Unit(benchmark::kMicrosecond);

// A score at the format's limits: 10 minutes at 48 kHz, events of 30 s (a tone, a noise, a kick) up
// to the limit of work, and 32 levelling steps. `denormal`: patch values below the smallest normal
// double, which make the arithmetic of a naive renderer many times slower.
std::string LimitSizedScore(bool denormal) {
  const std::string vol = denormal ? "1e-310" : "0.02";
  std::string text = R"({"format":"tarrowby-score","version":1,"rate":48000,"samples":28800000,"patches":[)";
  text += R"({"type":"tone","wave":"sine","dur":29.9,"vol":)" + vol + R"(,"a":0.01,"d":0.1,"s":)" +
          (denormal ? "1e-310" : "0.6") + R"(,"r":0.1},)";
  text += R"({"type":"noise","dur":30,"vol":)" + vol + R"(,"decay":)" + (denormal ? "1e-310" : "0.1") +
          R"(,"lowpass":)" + (denormal ? "1e-310" : "0.5") + "},";
  text += R"({"type":"kick","vol":)" + vol + "}],\"events\":[";
  const std::int64_t eventWork = 30 * 48000;
  std::int64_t work = 2000 * static_cast<std::int64_t>(0.22 * 48000);  // the kicks
  for (int i = 0; work + eventWork <= tb::kScoreMaxWork; ++i) {
    text += std::string(i ? "," : "") + "[" + std::to_string((i * 208'333LL) % 28'800'000) + "," +
            std::to_string(i % 2) + "," + std::to_string(40 + i % 40) + "]";
    work += eventWork;
  }
  for (int i = 0; i < 2000; ++i) text += ",[" + std::to_string(i * 14'400) + ",2,0]";  // kicks
  text += R"(],"post":[)";
  for (int i = 0; i < 32; ++i) text += std::string(i ? "," : "") + (i % 2 ? R"(["limit",0.9])" : R"(["gain",1.01])");
  return text + "]}";
}

// The time this thread has run, in milliseconds: a slice's own cost, not the time the machine gave
// to other processes meanwhile.
double ThreadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Renders the limit-sized score as the resource cache does, one frame's budget at a time, and
// reports the slices' median, 99th percentile and worst times (thread time; the worst also as wall
// time). The first slice includes making the renderer (the frame that asks for the clip pays for it).
void BM_LimitSizedScoreSlices(benchmark::State& state) {
  const bool denormal = state.range(0) != 0;
  const std::string text = LimitSizedScore(denormal);
  std::vector<double> slices;
  double parse = 0, worstWall = 0;
  for (auto _ : state) {
    slices.clear();
    using Clock = std::chrono::steady_clock;
    double started = ThreadMs();
    std::string error;
    auto score = tb::ParseScore(text, error);
    if (!score) {
      state.SkipWithError(("the limit-sized score is refused: " + error).c_str());
      return;
    }
    parse = ThreadMs() - started;
    started = ThreadMs();
    auto wallStarted = Clock::now();
    tb::ScoreRenderer renderer(std::make_shared<const tb::Score>(std::move(*score)));
    for (bool done = false; !done;) {
      std::int64_t budget = tb::kScoreSliceWork;
      done = renderer.Step(budget);
      const double now = ThreadMs();
      const auto wallNow = Clock::now();
      slices.push_back(now - started);
      worstWall = std::max(worstWall, std::chrono::duration<double, std::milli>(wallNow - wallStarted).count());
      started = now;
      wallStarted = wallNow;
    }
    benchmark::DoNotOptimize(renderer.TakeSamples().data());
  }
  std::vector<double> sorted = slices;
  std::sort(sorted.begin(), sorted.end());
  state.SetLabel(denormal ? "denormal patch values" : "normal patch values");
  state.counters["parse_ms"] = parse;
  state.counters["slices"] = static_cast<double>(slices.size());
  state.counters["median_slice_ms"] = sorted[sorted.size() / 2];
  state.counters["p99_slice_ms"] = sorted[sorted.size() * 99 / 100];
  state.counters["worst_slice_ms"] = sorted.back();
  state.counters["worst_wall_ms"] = worstWall;
  state.counters["first_slice_ms"] = slices.front();
}
BENCHMARK(BM_LimitSizedScoreSlices)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
