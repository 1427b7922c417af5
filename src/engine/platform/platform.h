// App-level platform services: focus changes, quitting, the platform identity, and network
// reachability (a real check of the OS, or of the browser on the web, overridable for tests).
#pragma once

#include <optional>

namespace tb {

class Platform {
 public:
  // The game treats the back key as on the phone platform it was made for.
  static bool IsAndroidLike() { return true; }

  static void FeedFocus(bool hasFocus);  // backend: queued, dispatched at the start of a frame
  static bool TakeFocusChange(bool& hasFocus);
  static bool hasFocus() { return s_focus; }

  // Set by the game each frame: nothing moves unless the player acts (paused, or the app has lost
  // focus). A window backend may then wait for input and skip drawing unchanged frames.
  static void SetIdleHint(bool idle) { s_idle = idle; }
  static bool idleHint() { return s_idle; }
  // Set by the game each frame: this screen counts time in its per-frame steps (a countdown, play),
  // so its frames must keep coming at the display's rate even while its picture stands still.
  static void SetClockHint(bool counting) { s_clock = counting; }
  static bool clockHint() { return s_clock; }

  static void RequestQuit() { s_quit = true; }
  static bool quitRequested() { return s_quit; }

  static void Reset();

 private:
  static inline bool s_focus = true;
  static inline bool s_quit = false;
  static inline bool s_idle = false;
  static inline bool s_clock = false;
  static inline std::optional<bool> s_pendingFocus;
};

class Network {
 public:
  // True when a network path exists: a forced value if set, otherwise the OS check
  // (a non-loopback interface that is up with an address), refreshed at most once a second.
  static bool IsReachable();
  // --offline and tests: force a value; nullopt returns to the real check.
  static void SetOverride(std::optional<bool> reachable);
  // Web backend: the browser's online state replaces the OS check.
  static void SetBrowserOnline(std::optional<bool> online);
  static void Reset();
};

}  // namespace tb
