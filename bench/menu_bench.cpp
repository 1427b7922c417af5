// One frame of each screen outside play, reached through the real flow with a script (the same
// taps a player makes): the logo, the intro slides, the selection screen, the pause menu, the
// settings panel, the exit question and the result screen of a failed level. A frame is the engine
// step and the draw list the backend draws. Screens that move on by themselves (logo, intro) run a
// fixed number of frames within their showing time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "alloc_count.h"
#include "app/game_app.h"
#include "app/options.h"
#include "engine/backends/headless/headless_backend.h"
#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/engine.h"
#include "engine/render/render.h"
#include "flow/game_state_manager.h"

namespace {

using namespace tb;

constexpr double kFrame = 1.0 / 60.0;

constexpr const char* kToSelection = R"(wait-state WATING_FOR_GAME_INTRO 30
wait 0.5
tap-object SkipButton
wait-state WAITNG_FOR_SELECTING_SCENE_AND_LEVEL 30
wait 1
)";

std::string ToPlay() {
  return std::string(kToSelection) + "tap-object LevelButton 0\nwait-state GAME_PLAY 10\nwait 0.5\n";
}

// Boots the game as the binary does (headless, --cheat, a fresh data folder) and plays `script` to
// its end. False when the script failed.
bool BootInto(const std::string& script, std::string& error) {
  ResetAllGlobalState();
  Log::SetStderrLevel(LogLevel::Error);
  const auto root = std::filesystem::path(__FILE__).parent_path().parent_path();
  const auto work = std::filesystem::temp_directory_path() / "tarrowby-bench-menu";
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work / "data");
  std::ofstream(work / "script.txt") << script;
  Options o;
  o.headless = true;
  o.cheat = true;
  o.seedGiven = true;
  o.seed = 1;
  o.assetsDir = (root / "assets").string();
  o.dataDir = (work / "data").string();
  o.scriptFile = (work / "script.txt").string();
  if (!GameApp::Boot(o, error)) return false;
  HeadlessBackend backend(kFrame);
  BackendConfig config;
  config.width = 1920;
  config.height = 1080;
  backend.Init(config);
  int code = 0;
  for (long frame = 0; frame < 60L * 120 && GameApp::Frame(o, backend, code);) ++frame;
  if (code != 0) error = "the script failed (see the log)";
  return code == 0;
}

void BM_MenuFrame(benchmark::State& state, const std::string& script, GAME_STATE expected) {
  std::string error;
  if (!BootInto(script, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const long long before = bench::Allocations();
  for (auto _ : state) {
    Engine::Step(kFrame);
    benchmark::DoNotOptimize(DrawList::Build().data());
  }
  bench::ReportAllocations(state, before);
  state.counters["draw_items"] = static_cast<double>(DrawList::items().size());
  const GAME_STATE now = GameStateManager::Instance()->m_gameState();
  if (now != expected) state.SkipWithError(("the screen moved on to state " + std::string(GameStateName(now))).c_str());
  ResetAllGlobalState();
}

BENCHMARK_CAPTURE(BM_MenuFrame, logo, std::string("wait 0.2\n"), GAME_LOGO)
    ->Iterations(120)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MenuFrame, intro, std::string("wait-state WATING_FOR_GAME_INTRO 30\nwait 0.2\n"),
                  WATING_FOR_GAME_INTRO)
    ->Iterations(120)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MenuFrame, selection, std::string(kToSelection), WAITNG_FOR_SELECTING_SCENE_AND_LEVEL)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MenuFrame, exit_question, std::string(kToSelection) + "key back\nwait 1\n",
                  WAITNG_FOR_SELECTING_SCENE_AND_LEVEL)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MenuFrame, pause_menu, ToPlay() + "tap-object MenuButton\nwait 1\n", GAME_PAUSED)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MenuFrame, settings_panel,
                  ToPlay() + "tap-object MenuButton\nwait 1\ntap-object SettingButton\nwait 1\n", GAME_PAUSED)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MenuFrame, result_screen, ToPlay() + "wait-state LEVEL_FINISH 30\nwait 6\n", LEVEL_FINISH)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
