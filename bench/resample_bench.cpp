// Converting rendered music to the sound device's format: one frame's slice (what a frame pays
// while a loop is converted) at the desktop's and a phone browser's usual rates.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/audio/resample.h"
#include "engine/backends/sdl/sdl_audio.h"

namespace {

void BM_ConvertOneFrameSlice(benchmark::State& state) {
  const int outRate = static_cast<int>(state.range(0));
  std::vector<std::int16_t> in(22050 * 77);  // the longest shipped loop
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::int16_t>((i * 37) % 20000 - 10000);
  std::optional<tb::MonoResampler> r;
  r.emplace(in, 22050, outRate, 2);
  std::vector<std::int16_t> out(r->frames() * 2);
  for (auto _ : state) {
    if (r->finished()) {
      state.PauseTiming();
      r.emplace(in, 22050, outRate, 2);
      state.ResumeTiming();
    }
    r->Convert(tb::SdlAudioDevice::kConvertFramesPerSync, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["frames_per_slice"] = static_cast<double>(tb::SdlAudioDevice::kConvertFramesPerSync);
}
BENCHMARK(BM_ConvertOneFrameSlice)->Arg(44100)->Arg(48000)->Unit(benchmark::kMicrosecond);

}  // namespace
