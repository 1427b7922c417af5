// Save-file I/O: writing the tree as a stream and reading it back in memory, and the whole save and
// load through the file in the data folder (temporary file, fsync, rename), for a small tree and a
// large one of 10 games x 10 scenes x 50 levels (5000 levels). main() is in bench_main.cpp.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "alloc_count.h"
#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/platform/data_folder.h"
#include "persistence/nrbf_reader.h"
#include "persistence/nrbf_writer.h"
#include "persistence/save_manager.h"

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
  const long long before = tb::bench::Allocations();
  for (auto _ : state) {
    auto out = tb::WriteSaveStream(tree);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  tb::bench::ReportAllocations(state, before);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SaveRead(benchmark::State& state) {
  const auto bytes = tb::WriteSaveStream(TreeFor(state));
  const long long before = tb::bench::Allocations();
  for (auto _ : state) {
    tb::GameSave tree;
    tb::NrbfReadError error;
    if (!tb::ReadSaveStream(bytes, tree, error)) state.SkipWithError(error.ToString().c_str());
    benchmark::DoNotOptimize(tree.savedGames.data());
  }
  tb::bench::ReportAllocations(state, before);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_SaveRead)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A data folder of its own with the tree of the benchmark in SaveManager.
void UseBenchDataFolder(const benchmark::State& state) {
  tb::ResetAllGlobalState();
  tb::Log::SetStderrLevel(tb::LogLevel::Error);
  const auto dir = std::filesystem::temp_directory_path() / "tarrowby-bench-save";
  std::filesystem::create_directories(dir);
  tb::DataFolder::SetPath(dir);
  tb::SaveManager::Instance().GetGameSave() = TreeFor(state);
}

// What the level end does: the whole tree to the save file, flushed to disk and renamed.
void BM_SaveToFile(benchmark::State& state) {
  UseBenchDataFolder(state);
  const long long before = tb::bench::Allocations();
  for (auto _ : state)
    if (!tb::SaveManager::Instance().SaveToFile()) state.SkipWithError("the save failed");
  tb::bench::ReportAllocations(state, before);
  tb::ResetAllGlobalState();
}
BENCHMARK(BM_SaveToFile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What start-up does: the save file read and turned into the tree.
void BM_LoadFromFile(benchmark::State& state) {
  UseBenchDataFolder(state);
  tb::SaveManager::Instance().SaveToFile();
  const long long before = tb::bench::Allocations();
  for (auto _ : state) tb::SaveManager::Instance().LoadFromFile();
  tb::bench::ReportAllocations(state, before);
  if (tb::SaveManager::Instance().GetGameSave().savedGames.empty()) state.SkipWithError("the save did not load");
  tb::ResetAllGlobalState();
}
BENCHMARK(BM_LoadFromFile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
