// libFuzzer target for the music score reader and renderer (JSON text -> patches and events ->
// samples). Sources it needs: src/engine/audio/score.cpp, and nlohmann/json (header-only). No files
// are read. Built and run by scripts/run-fuzz (target "score"); by hand, from the repository root:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc \
//     fuzz/score_reader_fuzz.cpp src/engine/audio/score.cpp -o score_reader_fuzz
//   ./score_reader_fuzz -max_total_time=60 fuzz/corpus/score
// Besides crashes it checks that a score the reader accepts renders to exactly its length, that
// rendering in slices gives the samples of rendering at once, and that no slice runs past its budget
// by more than one sample's work. Scores heavier than a few seconds of work are only read: the
// reader's limits bound them, and rendering them would slow the search. The seeds include scores at
// the format's limits, denormal patch values and levels that underflow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/score.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto score = tb::ParseScore(text, error);
  if (!score) {
    Require(!error.empty());
    return 0;
  }
  if (score->work > 400'000 || score->samples > 400'000) return 0;
  const auto whole = tb::RenderScore(*score);
  Require(static_cast<std::int64_t>(whole.size()) == score->samples);
  tb::ScoreRenderer sliced(std::make_shared<const tb::Score>(*score));
  const std::int64_t slice = 1 + static_cast<std::int64_t>(size % 5000);
  for (int steps = 0;; ++steps) {
    Require(steps < 10'000'000);
    std::int64_t budget = slice;
    const bool done = sliced.Step(budget);
    Require(budget > -(tb::kScoreLevelCost + 32 * tb::kScoreLimitCost));  // no slice runs far past its budget
    if (done) break;
  }
  Require(sliced.TakeSamples() == whole);
  return 0;
}
