#include "engine/scene/handle.h"

namespace tb {
namespace {
struct Slot {
  std::uint32_t gen = 0;
  bool alive = false;
};
// Never freed: objects may outlive every other static during process exit.
std::vector<Slot>& Slots() {
  static auto* slots = new std::vector<Slot>();
  return *slots;
}
std::vector<std::uint32_t>& FreeSlots() {
  static auto* free = new std::vector<std::uint32_t>();
  return *free;
}
}  // namespace

Tracked::Tracked() {
  auto& slots = Slots();
  auto& free = FreeSlots();
  std::uint32_t slot;
  if (!free.empty()) {
    slot = free.back();
    free.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(slots.size());
    slots.push_back({});
  }
  Slot& s = slots[slot];
  s.gen += 1;
  if (s.gen == 0) s.gen = 1;
  s.alive = true;
  id_ = {slot, s.gen};
}

Tracked::~Tracked() {
  auto& slots = Slots();
  if (id_.slot < slots.size() && slots[id_.slot].gen == id_.gen) {
    slots[id_.slot].alive = false;
    FreeSlots().push_back(id_.slot);
  }
}

bool Tracked::IsAlive(TrackedId id) {
  auto& slots = Slots();
  return id.gen != 0 && id.slot < slots.size() && slots[id.slot].gen == id.gen && slots[id.slot].alive;
}

}  // namespace tb
