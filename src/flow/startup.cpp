/*
 * Keeps one process-wide callback; setting another replaces it, and an empty one is skipped.
 */
#include "flow/startup.h"

namespace tb {
namespace {
std::function<void()> g_hook;
}
void Startup::SetLogoStartHook(std::function<void()> hook) { g_hook = std::move(hook); }
void Startup::OnLogoStart() {
  if (g_hook) g_hook();
}
}  // namespace tb
