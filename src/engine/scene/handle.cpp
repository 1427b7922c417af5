/*
 * Gives each tracked object a slot and a generation, which together form its id. Destruction marks
 * the slot dead and offers it for reuse; the next holder raises the generation, so ids of the
 * earlier one stop matching.
 */
#include "engine/scene/handle.h"

namespace tb {

// Never freed: objects may outlive every other static during process exit.
std::vector<Tracked::Slot>& Tracked::TrackedSlots() {
  static auto* slots = new std::vector<Slot>();
  return *slots;
}

namespace {
std::vector<std::uint32_t>& FreeTrackedSlots() {
  static auto* free = new std::vector<std::uint32_t>();
  return *free;
}
}  // namespace

Tracked::Tracked() {
  auto& slots = TrackedSlots();
  auto& free = FreeTrackedSlots();
  std::uint32_t slot;
  if (!free.empty()) {
    slot = free.back();
    free.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(slots.size());
    slots.push_back({});
    // Growth can move the storage, so the pointer that IsAlive reads must be renewed.
    slotTable_ = slots.data();
    slotCount_ = slots.size();
  }
  Slot& s = slots[slot];
  s.gen += 1;
  if (s.gen == 0) s.gen = 1;
  s.alive = true;
  id_ = {slot, s.gen};
}

Tracked::~Tracked() {
  auto& slots = TrackedSlots();
  if (id_.slot < slots.size() && slots[id_.slot].gen == id_.gen) {
    slots[id_.slot].alive = false;
    FreeTrackedSlots().push_back(id_.slot);
  }
}

}  // namespace tb
