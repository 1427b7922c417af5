#include "engine/backends/sdl/web_page.h"

#ifdef __EMSCRIPTEN__

#include <emscripten/emmalloc.h>
#include <emscripten/emscripten.h>
#include <emscripten/heap.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/engine.h"
#include "engine/physics/physics.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/platform.h"
#include "engine/platform/user_files.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"

// The JavaScript halves live in web_pre.js (object `tarrowbyWeb`, in the module's scope).
// NOLINTBEGIN
EM_JS(void, tb_js_install_page_hooks, (), { tarrowbyWeb.installPageHooks(); });
EM_JS(void, tb_js_persist_data_folder, (), { tarrowbyWeb.persistDataFolder(); });
EM_JS(void, tb_js_watch_visibility, (), { tarrowbyWeb.watchVisibility(); });
EM_JS(int, tb_js_page_hidden, (), { return document.hidden ? 1 : 0; });
EM_JS(void, tb_js_loop_pace, (int idle), { tarrowbyWeb.loopPace(idle); });
EM_JS(void, tb_js_frame_done, (double workMs, int drawn), { tarrowbyWeb.frameDone(workMs, drawn); });
EM_JS(void, tb_js_loop_ended, (), { tarrowbyWeb.loopEnded(); });
EM_JS(void, tb_js_start_failed, (const char* message), { tarrowbyWeb.startFailed(UTF8ToString(message)); });
EM_JS(int, tb_js_package_ready, (const char* name), { return tarrowbyWeb.packageReady(UTF8ToString(name)) ? 1 : 0; });
EM_JS(void, tb_js_graphics_failed, (), { tarrowbyWeb.graphicsFailed(); });
EM_JS(void, tb_js_keep_canvas_handlers, (int keep), { tarrowbyWeb.keepCanvasHandlers(keep); });
EM_JS(int, tb_js_resource_arriving, (const char* path),
      { return tarrowbyWeb.resourceArriving(UTF8ToString(path)) ? 1 : 0; });
EM_JS(int, tb_js_package_in, (const char* name), { return tarrowbyWeb.packageIn(UTF8ToString(name)) ? 1 : 0; });
EM_JS(int, tb_js_all_content_in, (), { return tarrowbyWeb.allContentIn() ? 1 : 0; });
EM_JS(int, tb_js_resource_on_its_way, (const char* path),
      { return tarrowbyWeb.resourceOnItsWay(UTF8ToString(path)) ? 1 : 0; });
EM_JS(void, tb_js_ask_to_keep_storage, (), { tarrowbyWeb.askToKeepStorage(); });
EM_JS(int, tb_js_offer_file, (const char* name, const char* bytes, int size),
      { return tarrowbyWeb.offerFile(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size)) ? 1 : 0; });
EM_JS(void, tb_js_pick_file, (double maxBytes), { tarrowbyWeb.pickFile(maxBytes); });
// NOLINTEND

namespace tb::web {
namespace {

std::function<void()> g_openAudio;
std::function<long()> g_presented;
std::function<bool()> g_frame;
std::function<void()> g_finish;
bool g_running = false;
bool g_graphicsLost = false;
bool g_graphicsRestored = false;

void PersistDataFolder() { tb_js_persist_data_folder(); }

// The frame loop's pace. At every animation frame the browser's callback alone costs the page's
// main thread several per cent of a core, even when nothing is drawn. So once the picture has stood
// still for a while and the game needs no frame soon (Engine::SecondsUntilNeeded), the loop runs
// from a timer a few times a second instead; input, the page shown or resized, a package arriving
// or the graphics context coming back (web_pre.js calls tb_web_wake) bring the animation frames
// back at once, as does any change of the picture. Frames keep their real length, so the game's
// clock is the same at either pace; a hidden page stays on animation frames, which it runs none of.
constexpr double kStillBeforeIdle = 0.5;  // seconds the picture stands still before the loop slows
constexpr double kIdlePeriod = 0.15;      // seconds between frames while idle
constexpr double kShortestWait = 0.02;    // a wait shorter than this is left to the next animation frame
// An idle frame is still a whole frame to the game: never clamped, and physics keeps up with it.
static_assert(kIdlePeriod < Engine::kMaxFrameTime);
static_assert(kIdlePeriod <= Physics::kFixedStep * Physics::kMaxStepsPerFrame);

struct LoopPace {
  bool idle = false;      // the loop runs from a timer
  bool inFrame = false;   // a frame is running (its end sets the pace)
  bool woken = false;     // input or the page asked for full pace since the last frame
  long presented = -1;    // presented-frame count after the last frame
  double stillSince = 0;  // emscripten_get_now() when the picture last changed (ms)
};
LoopPace g_pace;

// The idle timer already set would still run one late frame: the loop starts again on the next
// animation frame instead (the runtime drops the old timer's call). Outside a frame only.
void RestartLoop() {
  emscripten_pause_main_loop();
  emscripten_resume_main_loop();
}

void SetIdle(bool idle, double waitSeconds) {
  if (idle) {
    emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, static_cast<int>(std::ceil(waitSeconds * 1000.0)));
  } else if (g_pace.idle) {
    emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
  }
  if (idle != g_pace.idle) tb_js_loop_pace(idle ? 1 : 0);
  g_pace.idle = idle;
}

// After each frame: the next one at the display's rate, or after a wait while nothing changes.
void PaceNextFrame(double now) {
  const long presented = g_presented ? g_presented() : 0;
  if (presented != g_pace.presented || g_pace.woken) g_pace.stillSince = now;
  g_pace.presented = presented;
  g_pace.woken = false;
  double wait = 0;
  if (now - g_pace.stillSince >= kStillBeforeIdle * 1000.0 && !tb_js_page_hidden())
    wait = std::min(kIdlePeriod, Engine::SecondsUntilNeeded());
  SetIdle(wait >= kShortestWait, wait);
}

// Input or the page: back to animation frames now, not after the timer's wait.
void Wake() {
  g_pace.woken = true;
  if (!g_running || !g_pace.idle || g_pace.inFrame) return;  // a running frame sets the pace at its end
  SetIdle(false, 0);
  RestartLoop();
}

void AskToKeepStorage() { tb_js_ask_to_keep_storage(); }

// The file the player picked, on its way in from the page (tb_web_file_buffer), and who hears of it.
std::string g_pickedBytes;
UserFiles::Done g_pickDone;

void OfferFile(const std::string& name, const std::string& bytes, const UserFiles::Done& done) {
  UserFileOutcome out;
  out.where = name;
  if (tb_js_offer_file(name.c_str(), bytes.data(), static_cast<int>(bytes.size())) != 0) {
    out.kind = UserFileOutcome::kDone;
  } else {
    out.error = "the page could not offer the file as a download";
  }
  if (done) done(out);
}

// Opens the browser's file picker; a pick still open is forgotten (the page answers only the last).
void PickFile(std::size_t maxBytes, UserFiles::Done done) {
  g_pickDone = std::move(done);
  tb_js_pick_file(static_cast<double>(maxBytes));
}

void EndLoop() {
  g_running = false;
  emscripten_cancel_main_loop();
  if (g_finish) g_finish();
  tb_js_loop_ended();
}

void Tick() {
  if (!g_running) return;
  const double start = emscripten_get_now();
  g_pace.inFrame = true;
  const bool more = g_frame();
  const bool drawn = !DrawList::items().empty();
  tb_js_frame_done(emscripten_get_now() - start, drawn ? 1 : 0);  // may wake (a canvas resized)
  g_pace.inFrame = false;
  if (!more) {
    EndLoop();
    return;
  }
  PaceNextFrame(emscripten_get_now());
}

}  // namespace

void InstallPageHooks() {
  DataFolder::SetWriteHook(&PersistDataFolder);
  DataFolder::SetKeepHook(&AskToKeepStorage);
  UserFiles::SetBackend({&OfferFile, &PickFile});
  Resources::SetPackageGate([](const std::string& package) { return tb_js_package_ready(package.c_str()) != 0; });
  Resources::SetArrivingCheck([](const std::string& path) { return tb_js_resource_arriving(path.c_str()) != 0; });
  Resources::SetQuietChecks([](const std::string& package) { return tb_js_package_in(package.c_str()) != 0; },
                            [](const std::string& path) { return tb_js_resource_on_its_way(path.c_str()) != 0; },
                            [] { return tb_js_all_content_in() != 0; });
  tb_js_install_page_hooks();
}

void SetAudioOpener(std::function<void()> open) { g_openAudio = std::move(open); }

void SetPresentedCounter(std::function<long()> count) { g_presented = std::move(count); }

HeapUse CurrentHeap() {
  return {emscripten_get_heap_size(), emmalloc_dynamic_heap_size() - emmalloc_free_dynamic_memory()};
}

void ReportStartFailure(const char* message) { tb_js_start_failed(message); }

bool GraphicsLost() { return g_graphicsLost; }

bool TakeGraphicsRestored() { return std::exchange(g_graphicsRestored, false); }

void ReportGraphicsFailed() { tb_js_graphics_failed(); }

void KeepCanvasHandlers(bool keep) { tb_js_keep_canvas_handlers(keep ? 1 : 0); }

void RunMainLoop(std::function<bool()> frame, std::function<void()> finish) {
  g_frame = std::move(frame);
  g_finish = std::move(finish);
  g_running = true;
  // Registered after the backend's own visibility handler, so its "hidden" event is queued first.
  tb_js_watch_visibility();
  // 0 fps: one call per requestAnimationFrame; main returns and the runtime stays alive.
  emscripten_set_main_loop(&Tick, 0, 0);
}

}  // namespace tb::web

// Called from the page's JavaScript.
extern "C" {

EMSCRIPTEN_KEEPALIVE void tb_web_set_online(int online) { tb::Network::SetBrowserOnline(online != 0); }

// The page was hidden: the browser stops animation frames now, so run one frame for the game
// to see the focus loss (pause, save) while it still can.
EMSCRIPTEN_KEEPALIVE void tb_web_page_hidden() {
  const bool wasIdle = tb::web::g_pace.idle;
  tb::web::Tick();
  // Hidden, the loop waits for animation frames; an idle timer set before would still run one.
  if (wasIdle && tb::web::g_running) tb::web::RestartLoop();
}

// The player touched, clicked or typed, or the page changed (shown, resized, content arrived):
// the frame loop goes back to the display's rate at once.
EMSCRIPTEN_KEEPALIVE void tb_web_wake() { tb::web::Wake(); }

// The player's first gesture: open the sound device now, while the browser allows it to play.
EMSCRIPTEN_KEEPALIVE void tb_web_open_audio() {
  if (tb::web::g_openAudio) tb::web::g_openAudio();
}

// The canvas lost its WebGL context, or got it back.
EMSCRIPTEN_KEEPALIVE void tb_web_graphics_lost() {
  tb::web::g_graphicsLost = true;
  tb::web::g_graphicsRestored = false;
}
EMSCRIPTEN_KEEPALIVE void tb_web_graphics_restored() {
  tb::web::g_graphicsLost = false;
  tb::web::g_graphicsRestored = true;
}

// The size the game lays out for, in pixels (for the page's tests).
EMSCRIPTEN_KEEPALIVE int tb_web_screen_width() { return tb::Screen::width(); }
EMSCRIPTEN_KEEPALIVE int tb_web_screen_height() { return tb::Screen::height(); }

EMSCRIPTEN_KEEPALIVE double tb_web_presented_frames() {
  return tb::web::g_presented ? static_cast<double>(tb::web::g_presented()) : 0.0;
}

EMSCRIPTEN_KEEPALIVE int tb_web_has_focus() { return tb::Platform::hasFocus() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE int tb_web_network_reachable() { return tb::Network::IsReachable() ? 1 : 0; }

// Room for the bytes of the file the player picked (`size` bytes), filled by the page.
EMSCRIPTEN_KEEPALIVE char* tb_web_file_buffer(int size) {
  tb::web::g_pickedBytes.assign(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  return tb::web::g_pickedBytes.data();
}

// The page's answer to a pick: 0 the file is in tb_web_file_buffer, 1 the player closed the picker,
// 2 the file is larger than asked for, 3 it could not be read. Its name is in tb_web_name_buffer.
EMSCRIPTEN_KEEPALIVE void tb_web_file_picked(int kind);

// Where the page's tests touch: the JavaScript writes a name into this buffer (NUL-terminated).
EMSCRIPTEN_KEEPALIVE char* tb_web_name_buffer() {
  static char buffer[256];
  return buffer;
}

// Centre of the `index`-th active object named or tagged as in tb_web_name_buffer, in screen
// pixels (origin bottom left): a UI control's rectangle centre or a world object's position.
// Null when there is none.
EMSCRIPTEN_KEEPALIVE const float* tb_web_locate(int index) {
  static float xy[2];
  const std::string name(tb_web_name_buffer());
  int seen = 0;
  for (tb::SceneObject* o : tb::World::objects()) {
    if (!o->activeInHierarchy() || (o->name() != name && o->tag() != name)) continue;
    if (seen++ != index) continue;
    if (o->GetComponent<tb::UIRect>()) {
      const tb::Vec2 c = tb::Ui::RectOf(o).center();
      xy[0] = c.x;
      xy[1] = c.y;
    } else {
      const tb::Vec3 s = tb::Camera::WorldToScreenPoint(o->position());
      xy[0] = s.x;
      xy[1] = s.y;
    }
    return xy;
  }
  return nullptr;
}

void tb_web_file_picked(int kind) {
  tb::UserFiles::Done done = std::exchange(tb::web::g_pickDone, nullptr);
  if (!done) return;
  tb::UserFileOutcome out;
  out.where = tb_web_name_buffer();
  switch (kind) {
    case 0:
      out.kind = tb::UserFileOutcome::kDone;
      out.bytes = std::move(tb::web::g_pickedBytes);
      break;
    case 1:
      out.kind = tb::UserFileOutcome::kCancelled;
      break;
    case 2:
      out.kind = tb::UserFileOutcome::kTooLarge;
      out.error = "larger than the game takes";
      break;
    default:
      out.kind = tb::UserFileOutcome::kFailed;
      out.error = "the browser could not read it";
      break;
  }
  tb::web::g_pickedBytes.clear();
  // Called from the page's event, outside any frame: nothing may escape into the browser.
  try {
    done(out);
  } catch (const std::exception& e) {
    tb::Log::Error(std::string("the picked file could not be taken: ") + e.what());
  }
}

// The text of the `index`-th active object named as in tb_web_name_buffer that shows one (for the
// page's tests: the star total on the selection screen, a message); null when there is none.
EMSCRIPTEN_KEEPALIVE const char* tb_web_text(int index) {
  static std::string text;
  const std::string name(tb_web_name_buffer());
  int seen = 0;
  for (tb::SceneObject* o : tb::World::objects()) {
    if (!o->activeInHierarchy() || o->name() != name) continue;
    const auto* t = o->GetComponent<tb::Text>();
    if (!t || seen++ != index) continue;
    text = t->text;
    return text.c_str();
  }
  return nullptr;
}

}  // extern "C"

#endif  // __EMSCRIPTEN__
