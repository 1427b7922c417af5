// The window backend on SDL2 for the desktop (and, through the browser's main loop, the web): a
// resizable high-DPI window drawn with SDL_Renderer, mouse / finger / key / window events fed to
// Input and Platform, and sound through SDL2_mixer. Init before the first frame; Shutdown once at
// the end (the destructor does it if the caller did not).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/backend.h"

namespace tb {

class SdlBackend : public IBackend {
 public:
  // fixedDt > 0: every frame lasts exactly that many seconds (deterministic runs, screenshots);
  // 0: frames last as long as they really took.
  explicit SdlBackend(double fixedDt);
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  bool Init(const BackendConfig& config) override;
  void PumpEvents() override;
  double NextFrameTime() override;
  void Present() override;
  bool SaveScreenshot(const std::string& file) override;
  void Shutdown() override;

  // The last presented frame as RGBA rows, top row first; false before the first frame.
  bool ReadLastFrame(std::vector<unsigned char>& rgba, int& width, int& height);
  // True when presenting waits for the display (otherwise frames are capped near 60 Hz).
  bool vsync() const;
  // Frames drawn and presented so far. A frame whose drawing equals the one on screen is neither
  // drawn nor presented (a still menu costs no drawing), so this stops while nothing changes.
  long presentedFrames() const;
  // With a budget above 0: a frame that would have to make many textures first (a new screen's
  // pictures and texts) makes them over several frames, `ms` at a time, while the picture before
  // stays on screen, and is shown once they are all there (a phone's frame then never makes them
  // all in one long task). 0 (the default) makes them in the frame that draws them.
  void SetNewTextureBudget(double ms);
  // Frames so far that kept the picture before while textures were made.
  long heldFrames() const;
  // Opens the sound device once (Init does it, except in the browser, where the page calls it on
  // the player's first touch: the browser lets sound start only then, and opening it at start
  // delayed the first frame). Sources already playing start on it at the next frame.
  void OpenAudio();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tb
