#include "app/game_app.h"

#include <unistd.h>

#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "app/script.h"
#include "app/wiring.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/trace.h"
#include "engine/engine.h"
#include "engine/platform/ads.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/file_read.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"
#include "engine/scene/world.h"
#include "flow/game_state_manager.h"
#include "scenes/scenes.h"

namespace tb {
namespace {
std::unique_ptr<ScriptPlayer> g_script;
std::string g_font;

std::filesystem::path ExeDir() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path(".") : p.parent_path();
}

// Only a regular file: the text library opens it to read, and a FIFO there would make it wait.
std::string FindFont() {
  std::error_code ec;
  for (const char* f : {"DejaVuSans.ttf", "fonts/DejaVuSans.ttf"}) {
    auto p = ExeDir() / f;
    if (std::filesystem::is_regular_file(p, ec)) return p.string();
  }
  const char* system = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  return std::filesystem::is_regular_file(system, ec) ? system : "";
}

// Screens whose per-frame steps count time: the logo's and the intro's display time, the
// countdown, play with its time limit and spawns, an ad being shown. They need every frame even
// while their picture stands still.
bool CountsTime(GAME_STATE state) {
  return state <= GAME_INTRO_DONE || (state >= START_GAME_PLAY && state <= GAME_PLAY) || state == VIEW_ADS ||
         state == GAME_RESUMED;
}
}  // namespace

std::string GameApp::DefaultAssetRoot() {
  std::error_code ec;
  for (const auto& dir : {ExeDir() / "assets", ExeDir() / ".." / "assets", std::filesystem::path("assets")})
    if (std::filesystem::is_directory(dir, ec)) return dir.lexically_normal().string();
  return "assets";
}

const std::string& GameApp::fontFile() { return g_font; }

bool GameApp::Boot(const Options& o, std::string& error) {
  Random::Seed(o.seedGiven ? o.seed : 0x7a77);
  if (!o.dataDir.empty()) DataFolder::SetPath(o.dataDir);
  const std::string root = o.assetsDir.empty() ? DefaultAssetRoot() : o.assetsDir;
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) {
    error = "asset folder '" + root + "' does not exist (use --assets DIR)";
    return false;
  }
  Resources::SetRoot(root);
  g_font = FindFont();
  if (o.offline) Network::SetOverride(false);
  LocalAdsMode mode = LocalAdsMode::Ready;
  ParseLocalAdsMode(o.adsMode, mode);
  Ads::SetService(std::make_unique<LocalAdsProvider>(mode));

  if (!o.traceFile.empty() && !Trace::Open(o.traceFile)) {
    error = "cannot write trace file '" + o.traceFile + "'";
    return false;
  }
  g_script.reset();
  if (!o.scriptFile.empty()) {
    // A folder or an unreadable path is an error, not an empty script that plays nothing.
    constexpr std::size_t kMaxScriptBytes = 16u << 20;
    std::string text, why;
    if (ReadWholeFile(o.scriptFile, kMaxScriptBytes, text, why) != FileRead::kOk) {
      error = "cannot read script '" + o.scriptFile + "': " + why;
      return false;
    }
    ScriptParseResult parsed = ParseScript(text);
    if (!parsed.error.empty()) {
      error = o.scriptFile + ": " + parsed.error;
      return false;
    }
    g_script = std::make_unique<ScriptPlayer>(std::move(parsed.commands), o.scriptFile);
  }

  WireServices(o);
  GameStateManager::SetStateObserver([](GAME_STATE s) {
    if (Trace::enabled()) Trace::Emit("state", {{"state", GameStateName(s)}});
  });
  World::SetSceneLoadedHook([](const std::string& name) {
    if (Trace::enabled()) Trace::Emit("scene", {{"name", name}});
  });
  RegisterAllScenes();
  World::LoadSceneAsync(kLogoSceneName);
  return true;
}

int GameApp::Run(const Options& o, IBackend& backend) {
  int code = 0;
  for (long frame = 0; o.frames < 0 || frame < o.frames; ++frame)
    if (!Frame(o, backend, code)) break;
  return Finish(o, backend, code);
}

bool GameApp::Frame(const Options& o, IBackend& backend, int& code) {
  // Paused or without focus nothing moves until the player acts; a window may then wait for input.
  // A running script and fixed-step runs feed no window events, so they never wait.
  const GAME_STATE state = GameStateManager::Instance()->m_gameState();
  Platform::SetIdleHint((!g_script || g_script->finished()) && !o.fixedDtGiven &&
                        (state == GAME_PAUSED || !Platform::hasFocus()));
  Platform::SetClockHint(CountsTime(state));
  backend.PumpEvents();
  if (g_script && !g_script->BeforeFrame()) {
    Log::Error(g_script->error());
    code = 3;
    return false;
  }
  if (Platform::quitRequested()) return false;
  // The last resort: hooks, routines and UI callbacks are guarded where they run, so what reaches
  // here escaped the engine itself. It ends this frame only; the flow stays where it was and the
  // next frame runs.
  try {
    Engine::Step(backend.NextFrameTime());
    backend.Present();
  } catch (const std::exception& e) {
    Log::Error(std::string("frame failed: ") + e.what());
  } catch (...) {
    Log::Error("frame failed");
  }
  return !(g_script && g_script->finished() && o.frames < 0);
}

int GameApp::Finish(const Options& o, IBackend& backend, int code) {
  if (!o.screenshotFile.empty() && !backend.SaveScreenshot(o.screenshotFile) && code == 0) code = 1;
  World::DispatchQuit();
  Trace::Close();
  return code;
}

}  // namespace tb
