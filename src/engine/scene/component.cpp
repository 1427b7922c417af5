/*
 * Ties a component to the World that runs it. Routines and delayed calls are handed to the World
 * with this component as their owner, so stopping or cancelling reaches only its own. Being active
 * depends on its own flags and on its object's place in the hierarchy.
 */
#include "engine/scene/component.h"

#include "engine/core/time.h"
#include "engine/scene/world.h"

namespace tb {

Component::~Component() = default;

void Component::set_enabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  World::NoteActivityChange();
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && object_ && object_->activeInHierarchy();
}

std::string Component::TypeName() const {
  std::string n = typeid(*this).name();
  // Itanium mangling of tb::Name is N2tb4NameE; keep the readable tail.
  auto pos = n.find("tb");
  if (pos != std::string::npos) {
    std::size_t i = pos + 2;
    // For N2tb4NameE the digits give len 4 and leave i on the N, so Name is returned.
    std::size_t len = 0;
    while (i < n.size() && n[i] >= '0' && n[i] <= '9') len = len * 10 + static_cast<std::size_t>(n[i++] - '0');
    if (len > 0 && i + len <= n.size()) return n.substr(i, len);
  }
  return n;
}

void Component::StartRoutine(Routine routine) { World::Get().StartRoutine(this, std::move(routine)); }
void Component::StopAllRoutines() { World::Get().StopRoutines(this); }

void Component::Invoke(std::function<void()> fn, float delay, float repeatRate) {
  World::InvokeEntry e;
  e.owner = this;
  e.fn = std::move(fn);
  e.due = Time::timeAsDouble() + delay;
  e.repeat = repeatRate;
  e.scheduledFrame = Time::frameCount();
  World::Get().invokes_.push_back(std::move(e));
}

void Component::CancelInvoke() {
  // Entries are flagged rather than erased, so the list keeps its size and order here.
  for (auto& e : World::Get().invokes_)
    if (e.owner.get() == this) e.cancelled = true;
}

}  // namespace tb
