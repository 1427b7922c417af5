#include "engine/backends/sdl/web_page.h"

#ifdef __EMSCRIPTEN__

#include <emscripten/emscripten.h>

#include <utility>

#include "engine/platform/data_folder.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"

// The JavaScript halves live in web_pre.js (object `tarrowbyWeb`, in the module's scope).
// NOLINTBEGIN
EM_JS(void, tb_js_install_page_hooks, (), { tarrowbyWeb.installPageHooks(); });
EM_JS(void, tb_js_persist_data_folder, (), { tarrowbyWeb.persistDataFolder(); });
EM_JS(void, tb_js_watch_visibility, (), { tarrowbyWeb.watchVisibility(); });
EM_JS(void, tb_js_frame_done, (double workMs, int drawn), { tarrowbyWeb.frameDone(workMs, drawn); });
EM_JS(void, tb_js_loop_ended, (), { tarrowbyWeb.loopEnded(); });
// NOLINTEND

namespace tb::web {
namespace {

std::function<bool()> g_frame;
std::function<void()> g_finish;
bool g_running = false;

void PersistDataFolder() { tb_js_persist_data_folder(); }

void EndLoop() {
  g_running = false;
  emscripten_cancel_main_loop();
  if (g_finish) g_finish();
  tb_js_loop_ended();
}

void Tick() {
  if (!g_running) return;
  const double start = emscripten_get_now();
  const bool more = g_frame();
  const bool drawn = !DrawList::items().empty();
  tb_js_frame_done(emscripten_get_now() - start, drawn ? 1 : 0);
  if (!more) EndLoop();
}

}  // namespace

void InstallPageHooks() {
  DataFolder::SetWriteHook(&PersistDataFolder);
  tb_js_install_page_hooks();
}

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
EMSCRIPTEN_KEEPALIVE void tb_web_page_hidden() { tb::web::Tick(); }

EMSCRIPTEN_KEEPALIVE int tb_web_has_focus() { return tb::Platform::hasFocus() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE int tb_web_network_reachable() { return tb::Network::IsReachable() ? 1 : 0; }

}  // extern "C"

#endif  // __EMSCRIPTEN__
