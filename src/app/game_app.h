// Boots the game on the engine (services, hooks, scenes, first scene) and runs the frame loop on a
// backend. Tests boot the same way and step frames themselves.
#pragma once

#include <string>

#include "app/options.h"
#include "engine/backend.h"

namespace tb {

class GameApp {
 public:
  // Configures everything from the options and requests the first scene. False with `error` set
  // when an option cannot be honoured (e.g. the script cannot be read).
  static bool Boot(const Options& options, std::string& error);
  // Runs frames on `backend` until quit, the end of the script or --frames. Returns the exit code:
  // 0 normal, 3 when the script failed.
  static int Run(const Options& options, IBackend& backend);
  // Run in steps, for a loop the caller does not own (the browser calls one frame at a time):
  // Frame runs one frame and returns false when the run ends (quit, the script failed or is done),
  // with `code` set as Run would return it; Finish then saves the screenshot, dispatches quit and
  // closes the trace, once, and returns the exit code.
  static bool Frame(const Options& options, IBackend& backend, int& code);
  static int Finish(const Options& options, IBackend& backend, int code);
  // The folder that holds "assets" beside the binary, or "assets" in the working folder.
  static std::string DefaultAssetRoot();
  static const std::string& fontFile();
};

}  // namespace tb
