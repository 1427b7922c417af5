// The game binary: subcommands for content authors and support, else the game itself.
#include <cstddef>
#include <iostream>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "app/options.h"
#include "app/simulate.h"
#include "app/soak.h"
#include "config/check_config.h"
#include "engine/backends/headless/headless_backend.h"
#include "engine/resources/resources.h"
#include "persistence/save_command.h"
#ifdef TARROWBY_HAS_SDL
#include "engine/backends/sdl/sdl_backend.h"
#endif
#ifdef __EMSCRIPTEN__
#include "engine/backends/sdl/web_page.h"
#include "flow/game_state_manager.h"

namespace {
constexpr double kMiB = 1024.0 * 1024.0;

// The wasm heap over each level, logged when the level is left: phone browsers close a tab whose
// memory grows far below the heap's ceiling, so the figure per level shows what a session costs.
// The memory only grows; what the allocator holds is sampled every half second of frames.
class LevelMemoryLog {
 public:
  void Frame() {
    const tb::GameStateManager* flow = tb::GameStateManager::Instance();
    const int state = flow ? static_cast<int>(flow->m_gameState()) : -1;
    const bool inLevel = state >= tb::START_GAME_PLAY && state <= tb::GAME_RESUMED && state != tb::RESET_GAME_PLAY;
    if (inLevel && (frames_++ % 30 == 0 || !inLevel_)) Sample();
    if (inLevel_ && !inLevel) {
      Sample();
      std::cerr << "[info] memory: level " << ++levels_ << " left, wasm heap " << (peakHeap_ / kMiB) << " MiB, "
                << (peakInUse_ / kMiB) << " MiB of it in use at most\n";
      peakInUse_ = 0;
    }
    inLevel_ = inLevel;
  }

 private:
  void Sample() {
    const tb::web::HeapUse heap = tb::web::CurrentHeap();
    if (heap.memory > peakHeap_) peakHeap_ = heap.memory;
    if (heap.inUse > peakInUse_) peakInUse_ = heap.inUse;
  }
  bool inLevel_ = false;
  long frames_ = 0;
  int levels_ = 0;
  std::size_t peakHeap_ = 0;
  std::size_t peakInUse_ = 0;
};

// In the browser, main returns after the first frame is scheduled and the browser calls each frame.
int RunInBrowser(const tb::Options& options, const tb::BackendConfig& config) {
  static tb::SdlBackend backend(options.fixedDtGiven ? options.fixedDt : 0.0);
  if (!backend.Init(config)) {
    std::cerr << "tarrowby: the page's canvas cannot be drawn on (no WebGL?)\n";
    tb::web::ReportStartFailure("The game cannot draw in this browser (WebGL is off or missing).");
    return 1;
  }
  // A new screen's pictures and texts are made a few milliseconds a frame before it shows.
  backend.SetNewTextureBudget(8.0);
  tb::web::SetAudioOpener([] { backend.OpenAudio(); });
  tb::web::SetPresentedCounter([] { return backend.presentedFrames(); });
  static long frames = 0;
  static int code = 0;
  static LevelMemoryLog memory;
  tb::web::RunMainLoop(
      [&options] {
        const bool more =
            (options.frames < 0 || frames++ < options.frames) && tb::GameApp::Frame(options, backend, code);
        memory.Frame();
        return more;
      },
      [&options] {
        code = tb::GameApp::Finish(options, backend, code);
        backend.Shutdown();
        std::cerr << "[info] the run ended with exit code " << code << "\n";
      });
  return 0;
}
}  // namespace
#endif

#ifdef __EMSCRIPTEN__
// The C++ runtime's demangler is reached only to name the type of an uncaught exception in the
// abort message; the page does without the name and without the 45 KB of code.
extern "C" char* __cxa_demangle(const char* /*name*/, char* /*buffer*/, std::size_t* /*length*/, int* status) {
  if (status) *status = -2;  // "not a valid mangled name"
  return nullptr;
}
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
#ifndef __EMSCRIPTEN__
  // The page has no command line for these; leaving them out keeps their code out of the download.
  if (!args.empty() && args[0] == "check-config")
    return tb::RunCheckConfigCommand({args.begin() + 1, args.end()}, std::cout, std::cerr);
  if (!args.empty() && args[0] == "save") return tb::RunSaveCommand(argc - 1, argv + 1, std::cout, std::cerr);
  if (!args.empty() && args[0] == "simulate")
    return tb::RunSimulateCommand({args.begin() + 1, args.end()}, std::cout, std::cerr);
  if (!args.empty() && args[0] == "soak")
    return tb::RunSoakCommand({args.begin() + 1, args.end()}, std::cout, std::cerr);
#endif

  std::string error;
  auto options = tb::ParseOptions(args, error);
  if (!options) {
    std::cerr << "tarrowby: " << error << "\n";
    return 2;
  }
  if (options->help) {
    std::cout << tb::UsageText();
    return 0;
  }
#ifdef __EMSCRIPTEN__
  // The page filled the data folder from IndexedDB and made the trace device before main.
  if (options->dataDir.empty()) options->dataDir = tb::web::kDataFolder;
  if (options->traceFile.empty()) options->traceFile = tb::web::kTraceDevice;
  if (options->assetsDir.empty()) options->assetsDir = tb::web::kAssetFolder;
  // The page a player opens never has the developer keys, whatever its address asks for.
  if (options->devKeys) {
    std::cerr << "[warning] --dev-keys is not available in the web page\n";
    options->devKeys = false;
  }
  tb::web::InstallPageHooks();
#endif
  if (!tb::GameApp::Boot(*options, error)) {
    std::cerr << "tarrowby: " << error << "\n";
    return 2;
  }
  tb::BackendConfig config;
  config.width = options->windowWidth;
  config.height = options->windowHeight;
  config.fullscreen = options->fullscreen;
  config.fontFile = tb::GameApp::fontFile();
#ifndef __EMSCRIPTEN__
  if (options->headless) {
    if (!options->windowGiven) config.width = 1920, config.height = 1080;
    tb::HeadlessBackend backend(options->fixedDt);
    backend.Init(config);
    tb::Resources::SetDecodePixels(false);  // nothing is drawn: sprites are read for their sizes
    return tb::GameApp::Run(*options, backend);
  }
#endif
#if defined(__EMSCRIPTEN__)
  static tb::Options pageOptions = *options;
  return RunInBrowser(pageOptions, config);
#elif defined(TARROWBY_HAS_SDL)
  tb::SdlBackend backend(options->fixedDtGiven ? options->fixedDt : 0.0);
  if (!backend.Init(config)) {
    std::cerr << "tarrowby: no window could be opened; run with --headless\n";
    return 1;
  }
  int code = tb::GameApp::Run(*options, backend);
  backend.Shutdown();
  return code;
#else
  std::cerr << "tarrowby: this build has no window backend; run with --headless\n";
  return 2;
#endif
}
