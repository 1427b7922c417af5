// One place that returns all run-wide static state (services, caches, static fields, the scene
// world) to its start values, so the next run inside the same process starts as a fresh start of
// the program would. Callers: the tests (before and after each test) and `tarrowby simulate`
// (before each of its runs and at the end); the game itself never calls it while it plays.
// Owners register a reset function once, e.g. from a static initializer or on first use.
#pragma once

#include <functional>

namespace tb {

// Phase 0 runs first (the scene world, so destroy hooks run before services forget their state).
void RegisterStaticReset(std::function<void()> reset, int phase = 1);
void ResetAllGlobalState();

// Registers `fn` the first time a given call site runs; use in a function-local static:
//   static const bool registered = RegisterOnce([] { _instance.reset(); });
bool RegisterOnce(std::function<void()> reset, int phase = 1);

}  // namespace tb
