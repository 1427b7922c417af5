// One place that returns all run-wide static state (services, caches, static fields) to its start
// values. Only tests call ResetAllForTests(), so each test starts as a fresh run of the program.
// Owners register a reset function once, e.g. from a static initializer or on first use.
#pragma once

#include <functional>

namespace tb {

// Phase 0 runs first (the scene world, so destroy hooks run before services forget their state).
void RegisterStaticReset(std::function<void()> reset, int phase = 1);
void ResetAllForTests();

// Registers `fn` the first time a given call site runs; use in a function-local static:
//   static const bool registered = RegisterOnce([] { _instance.reset(); });
bool RegisterOnce(std::function<void()> reset, int phase = 1);

}  // namespace tb
