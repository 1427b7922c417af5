// The game binary: subcommands for content authors and support, else the game itself.
#include <iostream>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "app/options.h"
#include "config/check_config.h"
#include "engine/backends/headless/headless_backend.h"
#include "persistence/save_command.h"
#ifdef TARROWBY_HAS_SDL
#include "engine/backends/sdl/sdl_backend.h"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "check-config")
    return tb::RunCheckConfigCommand({args.begin() + 1, args.end()}, std::cout, std::cerr);
  if (!args.empty() && args[0] == "save") return tb::RunSaveCommand(argc - 1, argv + 1, std::cout, std::cerr);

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
  if (!tb::GameApp::Boot(*options, error)) {
    std::cerr << "tarrowby: " << error << "\n";
    return 2;
  }
  tb::BackendConfig config;
  config.width = options->windowWidth;
  config.height = options->windowHeight;
  config.fullscreen = options->fullscreen;
  config.fontFile = tb::GameApp::fontFile();
  if (options->headless) {
    if (!options->windowGiven) config.width = 1920, config.height = 1080;
    tb::HeadlessBackend backend(options->fixedDt);
    backend.Init(config);
    return tb::GameApp::Run(*options, backend);
  }
#ifdef TARROWBY_HAS_SDL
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
