// Reading the configuration happens within one frame at start-up, so it must stay well below a
// frame's budget even for content far larger than the shipped file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "alloc_count.h"
#include "app/options.h"
#include "app/wiring.h"
#include "config/config_reader.h"
#include "config/config_validation.h"
#include "config/game_configurations.h"
#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/resources/resources.h"

namespace {

// prefix + decimal i (+ suffix), built by appending (GCC 12 warns falsely on `"e" + to_string(i)`).
std::string Named(const char* prefix, int i, const char* suffix = "") {
  std::string name = prefix;
  name.append(std::to_string(i)).append(suffix);
  return name;
}

// A configuration with `scenes` scenes of 12 levels, 60 enemies and 30 position slots each.
std::string GeneratedConfig(int scenes) {
  using nlohmann::json;
  // A default json value is null. The first operator[] with a key turns it into an object and the
  // first push_back turns it into an array, so no list below has to be created beforehand.
  json root;
  root["GameId"] = "bench";
  for (int i = 0; i < 10; ++i) {
    root["GameIntro"].push_back({{"image", Named("slide_", i)}, {"delay", 3}, {"hint_text", "tap"}});
  }
  for (int g = 0; g < 20; ++g) {
    // Types cycle through 1 to 5 and control types alternate: gun7 gets Type 3 and ControlType 1.
    // json::array keeps the single colour a list of one object.
    root["Guns"].push_back({{"Id", Named("gun", g)},
                            {"Type", 1 + g % 5},
                            {"SpritePath", Named("Sprites/Quillmark/Gun/G", g, "/")},
                            {"Scale", {{"X", 1.0}, {"Y", 1.0}}},
                            {"Accessory", "body,base,knob"},
                            {"ControlType", g % 2},
                            {"MixColors", json::array({{{"R", 0}, {"G", -0.5}, {"B", -0.5}, {"A", 0}}})},
                            {"BulletIDs", {"a", "b"}}});
  }
  for (int k = 0; k < 4; ++k) {
    root["Effects"]["CoinsEffects"].push_back({{"EffectName", Named("Coins/c", k)}, {"Scale", 1.0}});
    root["Effects"]["FunEffects"].push_back({{"EffectName", Named("Funs/f", k)}, {"Scale", 1.5}});
    root["Effects"]["GifEffects"].push_back({{"EffectName", Named("Gifs/g", k)}, {"Scale", 1.0}});
  }
  for (int s = 0; s < scenes; ++s) {
    json scene = {{"Id", Named("scene", s)},
                  {"Name", Named("Scene ", s)},
                  {"NumberEnemiesDisplay", 6},
                  {"UnknownKey", {{"ignored", true}}}};
    for (int e = 0; e < 60; ++e) {
      // 37 shares no factor with 60, so DisplayOrder takes each value from 0 to 59 once, but
      // scattered: enemies 0, 1, 2 get 0, 37, 14. The ordering step therefore gets neither sorted
      // input nor ties.
      scene["Enemies"].push_back({{"Id", Named("e", e)},
                                  {"EnemyName", Named("enemy_", e % 9, "_0")},
                                  {"Scale", {{"X", 0.75}, {"Y", 0.75}}},
                                  {"MoveType", e % 2 ? "line" : "sin"},
                                  {"CategoryId", e % 3},
                                  {"DisplayOrder", (e * 37) % 60},
                                  {"DisplayTime", 5},
                                  {"DisplaySoundPath", "AudioClips/Quillmark/Enemies/s"},
                                  {"DieSoundPath", ""}});
    }
    for (int o = 0; o < 10; ++o) {
      scene["Obstacles"].push_back({{"Id", Named("o", o)},
                                    {"SpritePath", "Sprites/Quillmark/Obstacles/rock"},
                                    {"Position", {{"X", o * 0.5}, {"Y", -3.0}, {"Z", 0}}},
                                    {"Scale", {{"X", 1}, {"Y", 1}}}});
    }
    scene["Background"] = {{"Id", "bg"},
                           {"SpritePath", "Sprites/Quillmark/Background/b"},
                           {"VideoPath", ""},
                           {"Scale", {{"X", 1}, {"Y", 1}}},
                           {"MusicPath", "AudioClips/Quillmark/BackgroundMusics/m"}};
    for (int p = 0; p < 30; ++p) {
      // X runs from -8.0 to 6.5 in steps of 0.5 while Y cycles through 1, 2 and 3. The categories
      // cover the three values that e % 3 gives the enemies above.
      scene["EnemySpawnPositions"].push_back({{"Position", {{"X", -8.0 + p * 0.5}, {"Y", 1.0 + p % 3}, {"Z", 0}}},
                                              {"EnemyCategoriesAvailable", {0, 1, 2}}});
    }
    for (int l = 0; l < 12; ++l) {
      // Ids start at 1 and only the first level is unlocked. For l = 11 this gives Id 12, target
      // score 21 and speed rate 1.55. Both GunIds name entries of the Guns list built above.
      scene["GameLevels"].push_back(
          {{"Id", l + 1},
           {"IsLocked", l > 0},
           {"LevelLimittedTime", 60},
           {"LeveTargetScore", 10 + l},
           {"GunInLevels",
            {{{"GunId", "gun1"}, {"BulletId", ""}, {"Bullet_Speed", 12.0}, {"Gun_Tag", "Player_gun"}},
             {{"GunId", "gun2"}, {"BulletId", ""}, {"Bullet_Speed", 10.0}, {"Gun_Tag", "Bot_gun"}}}},
           {"Enemy_Speed_Rate", 1.0 + l * 0.05}});
    }
    root["Game_Scenes"].push_back(scene);
  }
  for (const char* id : {"line", "sin", "zz", "fade", "scale"}) {
    root["EnemyMoveTypes"].push_back({{"Id", id}, {"Speed", 4.0}, {"Frequency", 3.0}, {"Magnitude", 0.5}});
  }
  // The indent of 2 adds line breaks and spaces, which the parser must also read and which count
  // in the reported bytes.
  return root.dump(2);
}

void BM_ParseGeneratedConfig(benchmark::State& state) {
  const std::string text = GeneratedConfig(static_cast<int>(state.range(0)));
  // Read after the text is built, so the generator's own allocations stay out of the count.
  const long long before = tb::bench::Allocations();
  for (auto _ : state) {
    tb::ConfigLoadResult result = tb::ParseGameConfiguration(text);
    if (!result.config) state.SkipWithError("generated configuration did not read");
    // Each iteration orders a freshly parsed configuration, so the enemies start in their
    // scattered order every time. Freeing the result at the end of the body is timed as well.
    tb::OrderEnemiesForDisplay(*result.config);
    benchmark::DoNotOptimize(result.config.get());
  }
  tb::bench::ReportAllocations(state, before);
  // Total over the run, from which the library derives a throughput; the "bytes" counter below is
  // the size of one text.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}
// 4 scenes hold 240 enemies and 48 levels, 40 scenes hold 2400 and 480, so the two times show how
// reading grows with a tenfold content.
BENCHMARK(BM_ParseGeneratedConfig)->Arg(4)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_ValidateGeneratedConfig(benchmark::State& state) {
  // Parsed once outside the loop, so neither its time nor its allocations count towards
  // validation.
  const tb::ConfigLoadResult result = tb::ParseGameConfiguration(GeneratedConfig(40));
  const long long before = tb::bench::Allocations();
  for (auto _ : state) {
    auto problems = tb::ValidateConfiguration(*result.config, {});
    benchmark::DoNotOptimize(problems.data());
  }
  tb::bench::ReportAllocations(state, before);
}
BENCHMARK(BM_ValidateGeneratedConfig)->Unit(benchmark::kMillisecond);

// The shipped file, looked up from the working folder or below $TB_SOURCE_DIR.
std::string ShippedConfigText() {
  std::filesystem::path path = "assets/Json/Game_configuration.json";
  if (!std::filesystem::exists(path)) {
    // With TB_SOURCE_DIR=/src this becomes /src/assets/Json/Game_configuration.json. If the
    // variable is unset the path stays relative, the open below fails and the caller gets an empty
    // string.
    if (const char* source = std::getenv("TB_SOURCE_DIR")) path = std::filesystem::path(source) / path;
  }
  // Binary mode keeps line endings as stored, so the text size equals the file size.
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_ParseShippedConfig(benchmark::State& state) {
  const std::string text = ShippedConfigText();
  if (text.empty()) {
    state.SkipWithError("assets/Json/Game_configuration.json not found (run from the source folder)");
    return;
  }
  const long long before = tb::bench::Allocations();
  for (auto _ : state) {
    tb::ConfigLoadResult result = tb::ParseGameConfiguration(text);
    if (!result.config) {
      state.SkipWithError("the shipped configuration does not read");
      // SkipWithError only marks the run and does not leave the body; without the break the null
      // config would be dereferenced below.
      break;
    }
    tb::OrderEnemiesForDisplay(*result.config);
    benchmark::DoNotOptimize(result.config.get());
  }
  tb::bench::ReportAllocations(state, before);
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseShippedConfig)->Unit(benchmark::kMicrosecond);

// What the flow does in its one frame of LOAD_GAME_CONFIG: the text resource read from the asset
// folder, parsed, checked against the asset files (each problem logged) and ordered.
void BM_LoadShippedConfiguration(benchmark::State& state) {
  tb::ResetAllGlobalState();
  tb::Log::SetStderrLevel(tb::LogLevel::Error);
  // Two parent_path calls lead from bench/config_bench.cpp to the source folder. This root comes
  // from the compiled-in path, not from TB_SOURCE_DIR as in ShippedConfigText.
  tb::Resources::SetRoot(std::filesystem::path(__FILE__).parent_path().parent_path() / "assets");
  tb::WireServices(tb::Options{});
  // The second hook ignores the state it is given, so loading does not move the game state manager
  // on through it.
  tb::GameConfigurations::SetHooks([](const std::string& path) { return tb::Resources::LoadText(path); }, [](int) {});
  const long long before = tb::bench::Allocations();
  for (auto _ : state) {
    // Dropping the previous configuration makes the null check below judge this iteration's load,
    // not a leftover.
    tb::GameConfigurations::Instance().game_config.reset();
    // Without the unload, a text kept by Resources could be served again and the file read would
    // drop out of the measurement.
    tb::Resources::Unload("Json/Game_configuration");
    tb::GameConfigurations::Instance().Init("Json/Game_configuration");
    if (!tb::GameConfigurations::Instance().game_config) {
      state.SkipWithError("the shipped configuration does not load");
      break;
    }
  }
  tb::bench::ReportAllocations(state, before);
  // Also reached after the break, so the hooks and asset root set here are not left for the next
  // benchmark.
  tb::ResetAllGlobalState();
}
BENCHMARK(BM_LoadShippedConfiguration)->Unit(benchmark::kMicrosecond);

}  // namespace
