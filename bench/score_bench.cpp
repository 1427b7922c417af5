// Rendering the shipped music from its scores: the whole loop (what a level waits for, spread over
// frames) and one frame's slice of work (what a frame pays while it renders).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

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

// One frame's budget of the resource cache (150,000 samples of work) on the heaviest track.
void BM_RenderOneFrameSlice(benchmark::State& state) {
  auto score = Load(state, "reef_theme");
  if (!score) return;
  auto renderer = std::make_unique<tb::ScoreRenderer>(score);
  for (auto _ : state) {
    std::int64_t budget = 150'000;
    if (renderer->Step(budget)) {
      state.PauseTiming();
      renderer = std::make_unique<tb::ScoreRenderer>(score);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_RenderOneFrameSlice)->Unit(benchmark::kMicrosecond);

}  // namespace
