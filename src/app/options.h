// Command-line options of the game binary. Parse errors are one line for the user; exit code 2.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tb {

struct Options {
  bool headless = false;
  long frames = -1;  // stop after this many frames; -1 runs until quit
  double fixedDt = 1.0 / 60.0;
  bool fixedDtGiven = false;
  unsigned long long seed = 0;
  bool seedGiven = false;
  std::string dataDir;
  std::string assetsDir;
  std::string scriptFile;
  std::string traceFile;
  std::string screenshotFile;
  bool offline = false;
  std::string adsMode = "ready";
  bool cheat = false;
  bool devKeys = false;  // the keys E, A and S show an ad at any moment (developers only)
  bool fullscreen = false;
  int windowWidth = 1280;
  int windowHeight = 720;
  bool windowGiven = false;
  bool help = false;
};

// Returns the options, or nullopt with `error` set to a one-line message.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
const char* UsageText();

}  // namespace tb
