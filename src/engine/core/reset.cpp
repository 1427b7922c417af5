#include "engine/core/reset.h"

#include <vector>

namespace tb {
namespace {
struct Entry {
  int phase;
  std::function<void()> fn;
};
std::vector<Entry>& Resets() {
  static std::vector<Entry> resets;
  return resets;
}
}  // namespace

void RegisterStaticReset(std::function<void()> reset, int phase) { Resets().push_back({phase, std::move(reset)}); }

bool RegisterOnce(std::function<void()> reset, int phase) {
  RegisterStaticReset(std::move(reset), phase);
  return true;
}

void ResetAllGlobalState() {
  // Later registrations may depend on earlier ones (a service built on another), so undo in reverse.
  // Copy: a reset may register further resets.
  auto resets = Resets();
  for (int phase = 0; phase <= 1; ++phase)
    for (auto it = resets.rbegin(); it != resets.rend(); ++it)
      if (it->phase == phase) it->fn();
}

}  // namespace tb
