// The browser page around the game (web build only): the data folder kept in IndexedDB, the
// browser's online state, page visibility, audio kept running from the player's touches, a lost
// graphics context, and the frame loop driven by the browser (slowed while the picture stands
// still). The page's pre-run (web_pre.js) has mounted kDataFolder and made kTraceDevice before main
// starts; InstallPageHooks must run before the game boots.
#pragma once

#ifdef __EMSCRIPTEN__

#include <cstddef>
#include <functional>

namespace tb::web {

// Folder of the save file and the preference store, filled from IndexedDB before main.
inline constexpr const char* kDataFolder = "/data";
// Character device whose lines the page collects in window.tarrowby.trace (one JSON event a line).
inline constexpr const char* kTraceDevice = "/dev/tarrowby-trace";
// Where the content packages unpack the assets (the font goes to /DejaVuSans.ttf).
inline constexpr const char* kAssetFolder = "/assets";

// Syncs the data folder to IndexedDB after every write, follows navigator.onLine and the
// online/offline events, resumes audio on the first touchstart (or other gesture), and lets the
// game ask whether a content package has arrived (Resources::PackageReady). Also connects the
// page's ways of keeping progress: DataFolder::AskToKeep asks the browser for persistent storage,
// and UserFiles hands a file out as a download and reads one the player picks.
void InstallPageHooks();

// What the page calls on the player's first touch (or click, or key), inside the gesture, before
// it resumes the sound: SdlBackend::OpenAudio, so the sound device starts allowed to play.
void SetAudioOpener(std::function<void()> open);

// How many frames the backend has presented (SdlBackend::presentedFrames), for the page's tests:
// a screen where nothing changes presents none.
void SetPresentedCounter(std::function<long()> count);

// The wasm memory's size now (it only grows) and how much of it the allocator holds, in bytes.
struct HeapUse {
  std::size_t memory = 0;
  std::size_t inUse = 0;
};
HeapUse CurrentHeap();

// Shows `message` on the page in place of the game (the game could not start).
void ReportStartFailure(const char* message);

// The page's WebGL context. A phone may take it away (memory pressure, an app switch); the page
// keeps the right to have it back. While it is lost nothing can be drawn; once it is back, the
// renderer must be made again and every texture uploaded anew (TakeGraphicsRestored is true once).
bool GraphicsLost();
bool TakeGraphicsRestored();
// Drawing could not be brought back: the page shows "Tap to continue", which starts the game again
// from the logo once the save is in IndexedDB.
void ReportGraphicsFailed();
// While `keep` is true, deleting the GL context leaves the canvas's input handlers in place. (The
// runtime removes every handler on the canvas along with its context, and SDL registers its touch
// and mouse handlers only when the window is made.)
void KeepCanvasHandlers(bool keep);

// Calls `frame` once per animation frame (so a hidden tab runs no frames) until it returns false,
// then `finish` once. While the picture stands still and the game allows a wait
// (Engine::SecondsUntilNeeded), frames come from a timer a few times a second instead, until the
// picture changes, the game needs every frame, or the page sees input or a change (tb_web_wake).
// When the page is hidden, one frame runs at once so the game sees the focus loss before the
// browser stops the loop. Returns immediately; call it once, after the backend's Init.
void RunMainLoop(std::function<bool()> frame, std::function<void()> finish);

}  // namespace tb::web

#endif  // __EMSCRIPTEN__
