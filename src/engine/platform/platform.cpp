/*
 * Holds the pending focus change until the frame loop takes it, and answers whether a network path
 * exists. Reachability comes from the forced value, then the browser's state, then a cached look
 * at the system's interfaces.
 */
#include "engine/platform/platform.h"

#include "engine/core/reset.h"
#include "engine/core/time.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#endif

namespace tb {

void Platform::FeedFocus(bool hasFocus) { s_pendingFocus = hasFocus; }

// Only the latest fed value counts: focus lost and regained between two calls equals s_focus and
// reports no change. Use `hasFocus` only when the result is true, as it may be written otherwise
// too.
bool Platform::TakeFocusChange(bool& hasFocus) {
  if (!s_pendingFocus) return false;
  hasFocus = *s_pendingFocus;
  s_pendingFocus.reset();
  if (hasFocus == s_focus) return false;
  s_focus = hasFocus;
  return true;
}

void Platform::Reset() {
  s_focus = true;
  s_quit = false;
  s_idle = false;
  s_clock = false;
  s_pendingFocus.reset();
}

namespace {
std::optional<bool> g_override;
std::optional<bool> g_browser;
bool g_cached = true;
double g_checkedAt = -1e9;
bool g_everChecked = false;

bool OsCheck() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    // An interface entry can have a null address, so that is tested before the family is read.
    if (!a->ifa_addr || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
    int fam = a->ifa_addr->sa_family;
    if (fam == AF_INET || fam == AF_INET6) {
      found = true;
      break;
    }
  }
  freeifaddrs(list);
  return found;
#else
  return true;
#endif
}
}  // namespace

bool Network::IsReachable() {
  if (g_override) return *g_override;
  if (g_browser) return *g_browser;
  const double now = Time::timeAsDouble();
  // After a check at 10.0, a call at 10.9 gets the cached answer and one at 11.0 checks again.
  if (!g_everChecked || now - g_checkedAt >= 1.0) {
    g_cached = OsCheck();
    g_checkedAt = now;
    g_everChecked = true;
  }
  return g_cached;
}

void Network::SetOverride(std::optional<bool> reachable) { g_override = reachable; }
void Network::SetBrowserOnline(std::optional<bool> online) { g_browser = online; }

void Network::Reset() {
  g_override.reset();
  g_browser.reset();
  // Forces a fresh check on the next call, whatever g_checkedAt still holds.
  g_everChecked = false;
}

static const bool kPlatformReset = RegisterOnce([] {
  Platform::Reset();
  Network::Reset();
});

}  // namespace tb
