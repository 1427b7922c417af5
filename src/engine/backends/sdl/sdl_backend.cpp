#include "engine/backends/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <climits>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/backends/sdl/sdl_audio.h"
#include "engine/backends/sdl/sdl_draw.h"
#include "engine/backends/sdl/sdl_input.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"
#ifdef __EMSCRIPTEN__
#include "engine/backends/sdl/web_page.h"
#endif

namespace tb {
namespace {
// A frame whose update took this long (a scene built) makes no new textures before it ends.
constexpr double kBusyFrameMs = 25.0;
}  // namespace

struct SdlBackend::Impl {
  explicit Impl(double dt) : fixedDt(dt) {}

  double fixedDt;
  double uploadMsPerMegapixel = 10.0;  // the pace of uploads ahead (UploadAhead), as measured
  bool sdlStarted = false, ttfStarted = false, imgStarted = false;
  bool ownsAudio = false;        // our mixer device is the engine's audio device
  bool audioTried = false;       // OpenAudio ran (a failed open is not retried every touch)
  bool ownsPictureHook = false;  // Resources tells this backend of pictures decoded
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<SdlDrawer> drawer;
  std::string fontFile;  // what the drawer draws text with ("" when SDL2_ttf did not start)
  SdlEventFeeder feeder;
  SdlEventFeeder::Sizes sizes;
  bool vsync = false;
  Uint64 lastFrameTick = 0;  // performance counter at the previous NextFrameTime
  Uint64 lastPresentTick = 0;
  bool hasFrame = false;
  bool idleWithoutEvent = false;  // this frame waited for input and none came
  bool drewIdleFrame = false;     // such a frame was already drawn once
  FrameView lastView;
  // What is on screen now, to skip a frame that would draw exactly the same picture.
  std::vector<DrawItem> shownItems;
  FrameView shownView;
  bool shownValid = false;
  long presented = 0;
  double newTextureBudgetMs = 0;  // see SetNewTextureBudget
  int holding = 0;                // frames in a row kept while textures were made
  long held = 0;
  // Pictures decoded ahead of their screen (warm-ups), to upload a few a frame before they are drawn.
  std::vector<std::weak_ptr<Sprite>> toUpload;

  // How long this frame has taken so far (its update, mostly).
  double FrameSoFarMs() const {
    return static_cast<double>(SDL_GetPerformanceCounter() - lastFrameTick) * 1000.0 /
           static_cast<double>(SDL_GetPerformanceFrequency());
  }

  // After a frame that left time over, uploads pictures decoded ahead within about 3 ms, so the
  // frame that first draws them does not upload them all at once. A picture's cost is foreseen
  // from its size at the pace measured so far. One too big for that budget (a full-screen
  // background) goes up a strip of rows at a time, one strip after each frame that took little.
  void UploadAhead() {
    if (toUpload.empty() || !drawer) return;
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    const auto msSince = [freq](Uint64 t) {
      return static_cast<double>(SDL_GetPerformanceCounter() - t) * 1000.0 / freq;
    };
    constexpr double kLongFrameMs = 25.0, kBudgetMs = 3.0, kQuietFrameMs = 10.0, kStripMs = 8.0;
    const double frameMs = FrameSoFarMs();
    if (frameMs > kLongFrameMs) return;
    const Uint64 start = SDL_GetPerformanceCounter();
    std::vector<std::weak_ptr<Sprite>> later;  // still to upload, in order
    std::size_t next = 0;
    const auto upload = [&](const Sprite& s, int rows) {
      const Uint64 before = SDL_GetPerformanceCounter();
      const int had = drawer->RowsToUpload(s);
      drawer->Prepare(s, rows);
      const double megapixels = static_cast<double>(s.width) * static_cast<double>(had - drawer->RowsToUpload(s)) / 1e6;
      if (megapixels > 0.01) uploadMsPerMegapixel = 0.5 * uploadMsPerMegapixel + 0.5 * msSince(before) / megapixels;
    };
    for (; next < toUpload.size(); ++next) {
      const std::shared_ptr<Sprite> s = toUpload[next].lock();
      const int rowsLeft = s ? drawer->RowsToUpload(*s) : 0;
      if (rowsLeft == 0) continue;
      const double megapixels = static_cast<double>(s->width) * static_cast<double>(rowsLeft) / 1e6;
      const double foreseen = megapixels * uploadMsPerMegapixel;
      const double spent = msSince(start);
      if (foreseen > kBudgetMs) {
        if (spent > 0.5 || frameMs > kQuietFrameMs) {
          later.push_back(toUpload[next]);  // waits for a quieter frame
          continue;
        }
        const double stripMegapixels = kStripMs / std::max(uploadMsPerMegapixel, 1e-3);
        upload(*s, std::max(1, static_cast<int>(stripMegapixels * 1e6 / std::max(1, s->width))));
        if (drawer->RowsToUpload(*s) > 0) later.push_back(toUpload[next]);
        ++next;
        break;  // the frame's share is used
      }
      if (foreseen > kBudgetMs - spent) break;  // waits for the next frame's budget
      upload(*s, INT_MAX);
    }
    later.insert(later.end(), toUpload.begin() + static_cast<std::ptrdiff_t>(next), toUpload.end());
    toUpload = std::move(later);
  }

  void Handle(const SDL_Event& e) {
    feeder.Handle(e, sizes);
    // A window shown again or uncovered may have lost its picture: the next frame is drawn.
    if (e.type == SDL_WINDOWEVENT &&
        (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
         e.window.event == SDL_WINDOWEVENT_RESTORED))
      shownValid = false;
  }

  bool SameAsShown(const std::vector<DrawItem>& items, const FrameView& view) const {
    if (!shownValid || items.size() != shownItems.size()) return false;
    const FrameView& a = shownView;
    if (a.width != view.width || a.height != view.height || a.orthographicSize != view.orthographicSize ||
        !(a.cameraPosition == view.cameraPosition) || !(a.background == view.background))
      return false;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (!SameDrawing(items[i], shownItems[i])) return false;
    return true;
  }

  static bool SameDrawing(const DrawItem& a, const DrawItem& b) {
    return a.kind == b.kind && a.sprite == b.sprite && a.position == b.position && a.end == b.end && a.size == b.size &&
           a.rotation == b.rotation && a.flipX == b.flipX && a.flipY == b.flipY && a.color == b.color &&
           a.width == b.width && a.fill == b.fill && a.fontSize == b.fontSize && a.align == b.align &&
           a.bold == b.bold && a.outline == b.outline && a.outlineColor == b.outlineColor && a.text == b.text;
  }

  // A frame that presented nothing still lasts about 1/60 s: vsync does not pace it.
  void WaitOutUnchangedFrame() {
#ifndef __EMSCRIPTEN__  // the browser paces its own main loop
    SleepOutFrameSince(lastIdleTick, SDL_GetPerformanceCounter());
#endif
    lastIdleTick = SDL_GetPerformanceCounter();
  }

  // Sleeps what is left of a 1/60 s frame begun at `since` (nothing before the first frame).
  static void SleepOutFrameSince(Uint64 since, Uint64 now) {
    constexpr double kPeriod = 1.0 / 60.0;
    const double elapsed = static_cast<double>(now - since) / static_cast<double>(SDL_GetPerformanceFrequency());
    if (since != 0 && elapsed < kPeriod) SDL_Delay(static_cast<Uint32>((kPeriod - elapsed) * 1000.0));
  }
  Uint64 lastIdleTick = 0;

  void UpdateSizes() {
    SDL_GetWindowSize(window, &sizes.windowW, &sizes.windowH);
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) SDL_GetWindowSize(window, &w, &h);
    sizes.drawableW = std::max(1, w);
    sizes.drawableH = std::max(1, h);
    if (sizes.drawableW != Screen::width() || sizes.drawableH != Screen::height())
      Screen::SetSize(sizes.drawableW, sizes.drawableH);
  }

  // Without working vsync a frame still takes about 1/60 s, so the game never spins a core.
  void CapFrameRate() {
#ifndef __EMSCRIPTEN__  // the browser paces its own main loop
    const Uint64 now = SDL_GetPerformanceCounter();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    if (vsync && lastPresentTick != 0) {
      // Some drivers accept vsync and do not wait (no display behind them): over 400 frames a
      // second on average means nothing is pacing us.
      pacingSeconds += static_cast<double>(now - lastPresentTick) / freq;
      if (++pacingFrames == 60) {
        if (pacingSeconds < 60.0 / 400.0) {
          vsync = false;
          Log::Info("window: vsync does not pace presents; frames capped at 60 Hz");
        }
        pacingFrames = 0;
        pacingSeconds = 0;
      }
    }
    if (!vsync) SleepOutFrameSince(lastPresentTick, now);
#endif
    lastPresentTick = SDL_GetPerformanceCounter();
  }
  int pacingFrames = 0;
  double pacingSeconds = 0;  // how long the last pacingFrames presents took

  SDL_Renderer* CreateRenderer() {
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r) {
      Log::Warning(std::string("window: no accelerated renderer (") + SDL_GetError() + "); drawing in software");
      r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    return r;
  }

#ifdef __EMSCRIPTEN__
  // The page got its WebGL context back after losing it: everything the old renderer held on the
  // GPU is gone, so the renderer is made again and a new drawer uploads every texture anew, each
  // picture decoded again from its file as it is next drawn. False when no renderer can be made.
  bool RemakeRenderer() {
    drawer.reset();
    web::KeepCanvasHandlers(true);
    SDL_DestroyRenderer(renderer);
    renderer = CreateRenderer();
    web::KeepCanvasHandlers(false);
    if (!renderer) {
      Log::Error(std::string("window: drawing cannot be restored after the graphics context was lost (") +
                 SDL_GetError() + ")");
      return false;
    }
    drawer = std::make_unique<SdlDrawer>(renderer, fontFile);
    UpdateSizes();
    shownValid = false;  // the new context shows nothing yet: the next frame is drawn
    Log::Info("window: the graphics context came back; renderer and textures made again");
    return true;
  }
#endif
};

SdlBackend::SdlBackend(double fixedDt) : impl_(std::make_unique<Impl>(fixedDt)) {}

// Qualified: a destructor reaches no override, and the call says which Shutdown runs.
SdlBackend::~SdlBackend() { SdlBackend::Shutdown(); }

bool SdlBackend::Init(const BackendConfig& config) {
  Impl& m = *impl_;
  if (m.sdlStarted) return true;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");  // touches come as fingers, never twice as a mouse
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Log::Error(std::string("window: SDL cannot start video (") + SDL_GetError() + ")");
    return false;
  }
  m.sdlStarted = true;
  // With no display SDL falls back to a driver that draws nowhere: the game would play on unseen
  // until Ctrl-C. Such a driver is used only when it is asked for by name.
  const std::string started = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if ((started == "offscreen" || started == "dummy") && !(asked && started == asked)) {
    Log::Error("window: there is no display to open a window on (SDL found none and fell back to its " + started +
               " driver; is DISPLAY or WAYLAND_DISPLAY set?); run with --headless, or with SDL_VIDEODRIVER=offscreen "
               "to draw off-screen");
    Shutdown();
    return false;
  }

  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  m.window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              std::max(1, config.width), std::max(1, config.height), flags);
  if (!m.window) {
    Log::Error(std::string("window: cannot be opened (") + SDL_GetError() + ")");
    Shutdown();
    return false;
  }
  SDL_SetWindowMinimumSize(m.window, 320, 180);
  m.renderer = m.CreateRenderer();
  if (!m.renderer) {
    Log::Error(std::string("window: no renderer (") + SDL_GetError() + ")");
    Shutdown();
    return false;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(m.renderer, &info);
  // The offscreen and dummy drivers have no display to wait for, whatever the renderer says.
  const std::string driver = SDL_GetCurrentVideoDriver();
  m.vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && driver != "offscreen" && driver != "dummy";

  if (TTF_Init() == 0) {
    m.ttfStarted = true;
  } else {
    Log::Warning(std::string("text: SDL2_ttf cannot start (") + TTF_GetError() + "); labels are not drawn");
  }
  m.imgStarted = (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0;
  m.fontFile = m.ttfStarted ? config.fontFile : std::string();
  m.drawer = std::make_unique<SdlDrawer>(m.renderer, m.fontFile);
  SDL_StopTextInput();  // no on-screen keyboard or IME: the game reads only a few keys

  m.UpdateSizes();
  Resources::SetPictureDecodedHook([&m](const std::shared_ptr<Sprite>& s) { m.toUpload.push_back(s); });
  m.ownsPictureHook = true;
  // This backend plays sound, so music kept as notes is rendered to samples when it loads (also
  // before the page's audio opens at the first touch, so the music is ready then).
  Resources::SetRenderScores(true);
#ifndef __EMSCRIPTEN__
  OpenAudio();
#endif
  m.lastFrameTick = SDL_GetPerformanceCounter();
  Log::Info("window: " + driver + " / " + (info.name ? info.name : "?") + ", " + std::to_string(m.sizes.drawableW) +
            "x" + std::to_string(m.sizes.drawableH) + " pixels, vsync " + (m.vsync ? "on" : "off (capped at 60 Hz)"));
  return true;
}

void SdlBackend::OpenAudio() {
  Impl& m = *impl_;
  if (m.ownsAudio || m.audioTried || !m.sdlStarted) return;
  m.audioTried = true;
  if (auto device = SdlAudioDevice::Open()) {
    Audio::SetDevice(std::move(device));
    m.ownsAudio = true;
  }
}

void SdlBackend::PumpEvents() {
  Impl& m = *impl_;
  if (!m.window) return;
  m.UpdateSizes();
  SDL_Event e;
#ifndef __EMSCRIPTEN__
  // Minimised or hidden: nothing is drawn, so wait for an event (up to 0.1 s) instead of spinning.
  if (m.feeder.minimised() && SDL_WaitEventTimeout(&e, 100)) {
    m.Handle(e);
  }
  // Idle (paused, or focus lost): nothing changes until the player acts, so wait for an event for
  // up to half a second, and let Present skip redrawing a frame that no event touched.
  m.idleWithoutEvent = false;
  if (Platform::idleHint() && !m.feeder.minimised()) {
    if (SDL_WaitEventTimeout(&e, 500)) {
      m.Handle(e);
    } else {
      m.idleWithoutEvent = true;
    }
  }
#endif
  while (SDL_PollEvent(&e)) {
    m.Handle(e);
    if (m.feeder.sizeChanged()) {
      m.feeder.ClearSizeChanged();
      m.UpdateSizes();
    }
  }
}

double SdlBackend::NextFrameTime() {
  Impl& m = *impl_;
  const Uint64 now = SDL_GetPerformanceCounter();
  const double measured =
      static_cast<double>(now - m.lastFrameTick) / static_cast<double>(SDL_GetPerformanceFrequency());
  m.lastFrameTick = now;
  if (m.fixedDt > 0) return m.fixedDt;
  return measured;  // the engine caps a long frame
}

void SdlBackend::Present() {
  Impl& m = *impl_;
  const std::vector<DrawItem>& items = DrawList::Build();
  if (!m.renderer) return;
#ifdef __EMSCRIPTEN__
  if (web::GraphicsLost()) return;  // nothing can be drawn until the page has its context back
  if (web::TakeGraphicsRestored() && !m.RemakeRenderer()) {
    web::ReportGraphicsFailed();
    return;
  }
#endif
  m.lastView = FrameView::Current();
  m.hasFrame = true;
  if (m.feeder.minimised()) return;                   // nothing to see; PumpEvents does the waiting
  if (m.idleWithoutEvent && m.drewIdleFrame) return;  // the picture on screen is still right
  m.drewIdleFrame = m.idleWithoutEvent;
  if (m.SameAsShown(items, m.lastView)) {
    m.UploadAhead();
    m.WaitOutUnchangedFrame();
    return;
  }
  // At most about half a second, so a screen whose textures keep changing is still shown.
  constexpr int kMaxHeldFrames = 30;
  if (m.newTextureBudgetMs > 0 && m.presented > 0 && m.holding < kMaxHeldFrames &&
      !m.drawer->PrepareFrame(items, m.FrameSoFarMs() > kBusyFrameMs ? 0.0 : m.newTextureBudgetMs)) {
    ++m.holding;
    ++m.held;
    return;
  }
  m.holding = 0;
  m.drawer->Draw(items, m.lastView);
  SDL_RenderPresent(m.renderer);
  m.UploadAhead();
  ++m.presented;
  m.shownItems = items;  // element-wise copy: reuses last frame's storage and text buffers
  m.shownView = m.lastView;
  m.shownValid = true;
  m.CapFrameRate();
  m.lastIdleTick = m.lastPresentTick;
}

long SdlBackend::presentedFrames() const { return impl_->presented; }
void SdlBackend::SetNewTextureBudget(double ms) { impl_->newTextureBudgetMs = ms; }
long SdlBackend::heldFrames() const { return impl_->held; }

bool SdlBackend::ReadLastFrame(std::vector<unsigned char>& rgba, int& width, int& height) {
  Impl& m = *impl_;
  if (!m.renderer || !m.hasFrame) return false;
  // The last frame is drawn again from its draw list (nothing has changed since it was shown)
  // rather than read back every frame, which would stall the GPU on every present.
  m.drawer->Draw(DrawList::items(), m.lastView);
  if (SDL_GetRendererOutputSize(m.renderer, &width, &height) != 0 || width <= 0 || height <= 0) return false;
  rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  if (SDL_RenderReadPixels(m.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4) != 0) return false;
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the window itself is opaque
  return true;
}

bool SdlBackend::SaveScreenshot(const std::string& file) {
  std::vector<unsigned char> px;
  int w = 0, h = 0;
  if (!impl_->hasFrame) {
    Log::Error("--screenshot " + file + ": no frame has been drawn");
    return false;
  }
  if (!ReadLastFrame(px, w, h)) {
    Log::Error("--screenshot " + file + ": the frame cannot be read back (" + SDL_GetError() + ")");
    return false;
  }
  SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  const bool ok = surf && IMG_SavePNG(surf, file.c_str()) == 0;
  if (!ok)
    Log::Error("--screenshot " + file + ": cannot write PNG (" + IMG_GetError() + ")");
  else
    Log::Info("screenshot " + file + " (" + std::to_string(w) + "x" + std::to_string(h) + ")");
  SDL_FreeSurface(surf);
  return ok;
}

bool SdlBackend::vsync() const { return impl_->vsync; }

void SdlBackend::Shutdown() {
  Impl& m = *impl_;
  if (m.ownsAudio) {
    Audio::SetDevice(nullptr);  // closes the mixer; the engine falls back to its null device
    m.ownsAudio = false;
  }
  m.audioTried = false;
  if (m.ownsPictureHook) Resources::SetPictureDecodedHook(nullptr);
  m.ownsPictureHook = false;
  m.toUpload.clear();
  m.drawer.reset();
  if (m.renderer) SDL_DestroyRenderer(m.renderer);
  m.renderer = nullptr;
  if (m.window) SDL_DestroyWindow(m.window);
  m.window = nullptr;
  if (m.ttfStarted) TTF_Quit();
  m.ttfStarted = false;
  if (m.imgStarted) IMG_Quit();
  m.imgStarted = false;
  if (m.sdlStarted) SDL_Quit();
  m.sdlStarted = false;
  m.hasFrame = false;
}

}  // namespace tb
