/*
 * Supplies the parts of a routine that need the World, the log or the heap. Awaiting a wait stores
 * the suspended handle and its wake conditions in the World's current entry, and control goes back
 * to whoever resumed the routine. Frames of finished routines are kept in pools by size.
 */
#include "engine/scene/routine.h"

#include <vector>

#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/world.h"

namespace tb {

void Routine::promise_type::unhandled_exception() {
  try {
    // Rethrown only to reach its message. The error ends here, so a routine awaiting this one
    // continues as if it had finished normally.
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("routine failed: ") + e.what());
  } catch (...) {
    Log::Error("routine failed");
  }
}

namespace {
// Freed routine frames by size class (multiples of kFrameClass bytes up to kPooledFrameBytes).
// AddressSanitizer builds allocate every frame anew, so a routine used after its end is caught.
constexpr std::size_t kFrameClass = 64;
constexpr std::size_t kPooledFrameBytes = 2048;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolFrames = false;
#else
constexpr bool kPoolFrames = true;
#endif
std::vector<void*>& FramePool(std::size_t size) {
  static std::vector<void*> pools[kPooledFrameBytes / kFrameClass];
  // Sizes 1 to 64 share pool 0, 65 goes to pool 1, and 2048 to pool 31, the last.
  return pools[(size - 1) / kFrameClass];
}
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  if (kPoolFrames && size > 0 && size <= kPooledFrameBytes) {
    auto& pool = FramePool(size);
    if (!pool.empty()) {
      void* frame = pool.back();
      pool.pop_back();
      return frame;
    }
    // Rounded up to the whole class (65 becomes 128), since the block may later serve any size of
    // that class.
    return ::operator new((size - 1) / kFrameClass * kFrameClass + kFrameClass);
  }
  return ::operator new(size);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  if (kPoolFrames && size > 0 && size <= kPooledFrameBytes) {
    try {
      FramePool(size).push_back(frame);
      return;
    } catch (...) {
      // No room to keep it: give it back.
    }
  }
  ::operator delete(frame);
}

void WaitSeconds::await_suspend(std::coroutine_handle<> h) const noexcept {
  World::RoutineEntry* e = World::Get().current_;
  if (!TB_ASSERT(e, "Wait awaited outside a started routine")) return;
  // Inside nested routines this is the innermost handle; its end passes control to the awaiting
  // one.
  e->resume = h;
  e->wakeTime = Time::timeAsDouble() + seconds;
  e->wakeFrame = Time::frameCount() + 1;
}

void WaitNextFrame::await_suspend(std::coroutine_handle<> h) const noexcept {
  World::RoutineEntry* e = World::Get().current_;
  if (!TB_ASSERT(e, "NextFrame awaited outside a started routine")) return;
  e->resume = h;
  e->wakeTime = 0;
  e->wakeFrame = Time::frameCount() + 1;
}

}  // namespace tb
