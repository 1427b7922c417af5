// Save-file I/O in memory: writing the tree as a stream and reading it back, for a small tree and for
// a large one of 10 games x 10 scenes x 50 levels (5000 levels). main() is in bench_main.cpp.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "persistence/nrbf_reader.h"
#include "persistence/nrbf_writer.h"

namespace {

tb::GameSave MakeTree(int games, int scenes, int levels) {
  tb::GameSave save;
  for (int g = 0; g < games; ++g) {
    auto game = std::make_shared<tb::SavedGame>();
    game->id = "game-" + std::to_string(g);
    game->starEarned = g * 3;
    for (int s = 0; s < scenes; ++s) {
      auto scene = std::make_shared<tb::SavedScene>();
      scene->id = "scene-" + std::to_string(s);
      for (int l = 1; l <= levels; ++l) {
        auto level = std::make_shared<tb::SavedLevel>();
        level->id = l;
        level->highestScore = l * 11;
        level->highestStartNumber = l % 4;
        scene->savedLevels.push_back(level);
      }
      game->savedScenes.push_back(scene);
    }
    save.savedGames.push_back(game);
  }
  return save;
}

// Arg 0: one game, 2 scenes of 5 levels (a player early on). Arg 1: 10 x 10 x 50.
tb::GameSave TreeFor(const benchmark::State& state) {
  return state.range(0) == 0 ? MakeTree(1, 2, 5) : MakeTree(10, 10, 50);
}

void BM_SaveWrite(benchmark::State& state) {
  const tb::GameSave tree = TreeFor(state);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto out = tb::WriteSaveStream(tree);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SaveRead(benchmark::State& state) {
  const auto bytes = tb::WriteSaveStream(TreeFor(state));
  for (auto _ : state) {
    tb::GameSave tree;
    tb::NrbfReadError error;
    if (!tb::ReadSaveStream(bytes, tree, error)) state.SkipWithError(error.ToString().c_str());
    benchmark::DoNotOptimize(tree.savedGames.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_SaveRead)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
