// What a backend provides to the frame loop: events in, pixels out. Headless feeds nothing and
// draws nothing; the SDL backend drives a window, the mixer and (on the web) the browser's loop.
#pragma once

#include <string>

namespace tb {

struct BackendConfig {
  int width = 1280;  // window size in pixels (headless: the screen size the game sees)
  int height = 720;
  bool fullscreen = false;
  std::string title = "Tarrowby";
  std::string fontFile;  // TTF used for text labels
};

class IBackend {
 public:
  virtual ~IBackend() = default;
  virtual bool Init(const BackendConfig& config) = 0;
  // Reads window and input events into Input / Platform (focus, quit).
  virtual void PumpEvents() = 0;
  // Seconds the coming frame lasts: measured, or fixed for headless runs.
  virtual double NextFrameTime() = 0;
  // Draws the current DrawList and presents it.
  virtual void Present() = 0;
  // Writes the last presented frame as PNG; false when the backend cannot.
  virtual bool SaveScreenshot(const std::string& file) = 0;
  virtual void Shutdown() = 0;
};

}  // namespace tb
