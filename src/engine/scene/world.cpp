#include "engine/scene/world.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/core/time.h"
#include "engine/scene/hook_guard.h"

namespace tb {

namespace {
constexpr double kTimeEpsilon = 1e-6;  // seconds; absorbs float drift of summed frame times

// The clock a wait is judged by this frame. Frame times come from a clock, rounded: a phone's
// 30 Hz frames measured as 0.033333 s add up to a hair less than 0.5 s after 15 frames, and a wait
// of 0.5 s (the gun's reset) would end a whole frame late, every time. A wait that ends within a
// hundredth of this frame (at most half a millisecond, so a loop that sleeps until the next wait
// is never early by more) ends now.
double WaitClock() {
  const double slack = std::min(static_cast<double>(Time::deltaTime()) / 100.0, 5e-4);
  return Time::timeAsDouble() + std::max(kTimeEpsilon, slack);
}
}  // namespace

World& World::Get() {
  // Never destroyed: tearing the scene down during process exit would run game code against
  // services that are already gone. The OS reclaims it.
  static World* world = new World();
  return *world;
}

void World::Register(SceneObject* o) {
  o->serial_ = nextSerial_++;
  order_.push_back(o);
}

void World::RegisterComponent(Component* c, bool updates) {
  components_.push_back(c);
  if (updates) updaters_.push_back(c);
  toStart_.push_back(c);
  NoteActivityChange();
}

void World::QueueDestroy(SceneObject* o) {
  o->destroyed_ = true;
  NoteActivityChange();
  destroyQueue_.push_back(o);
  for (auto* c : o->children_)
    if (!c->destroyed_) QueueDestroy(c);
  for (auto& c : o->components_) c->destroyed_ = true;
  ++o->componentsVersion_;
}

void World::RegisterScene(const std::string& name, SceneBuilder builder) { Get().scenes_[name] = std::move(builder); }
bool World::HasScene(const std::string& name) { return Get().scenes_.count(name) > 0; }

void World::LoadSceneAsync(const std::string& name) {
  World& w = Get();
  w.pendingScene_ = name;
  w.pending_ = true;
}

const std::string& World::currentSceneName() { return Get().currentScene_; }
bool World::sceneLoadPending() { return Get().pending_; }
void World::SetSceneLoadedHook(std::function<void(const std::string&)> hook) {
  Get().sceneLoadedHook_ = std::move(hook);
}

void World::BeginDeferAwake() { ++Get().deferAwake_; }

void World::EndDeferAwake() {
  World& w = Get();
  if (!TB_ASSERT(w.deferAwake_ > 0, "EndDeferAwake without a BeginDeferAwake")) return;
  if (--w.deferAwake_ > 0) return;
  // Awake may create more components; those wake at once (deferral is over).
  auto pending = std::move(w.pendingAwake_);
  w.pendingAwake_.clear();
  for (auto& ref : pending)
    if (Component* c = ref.get(); c && !c->destroyed_) Guarded(c, "Awake", [&] { c->Awake(); });
}

bool World::ApplyPendingSceneLoad() {
  World& w = Get();
  if (!w.pending_) return false;
  w.pending_ = false;
  std::string name = w.pendingScene_;
  auto it = w.scenes_.find(name);
  if (it == w.scenes_.end()) {
    Log::Error("Scene '" + name + "' couldn't be loaded because it is not part of the build");
    return false;
  }
  for (auto* o : w.order_)
    if (!o->parent_ && !o->dontDestroy_ && !o->destroyed_) w.QueueDestroy(o);
  FlushDestroyed();
  w.currentScene_ = name;
  BeginDeferAwake();
  try {
    it->second();
  } catch (const std::exception& e) {
    Log::Error("building scene '" + name + "' failed: " + e.what());
  }
  EndDeferAwake();
  if (w.sceneLoadedHook_) w.sceneLoadedHook_(name);
  return true;
}

void World::StartNewComponents() {
  World& w = Get();
  // Every waiting component was inactive when last looked at, and nothing has changed since.
  if (w.startCheckedEpoch_ == SceneObject::activityEpoch_) return;
  // Starting may create more components; keep going until every active one has started.
  for (int guard = 0; guard < 64; ++guard) {
    bool any = false;
    std::vector<Component*>& pending = w.startPass_;
    pending.clear();
    pending.swap(w.toStart_);  // toStart_ takes the empty buffer and collects what waits
    for (auto* c : pending) {
      if (c->destroyed_) continue;
      if (!c->isActiveAndEnabled()) {
        w.toStart_.push_back(c);
        continue;
      }
      c->started_ = true;
      any = true;
      Guarded(c, "Start", [&] { c->Start(); });
    }
    if (!any) {
      w.startCheckedEpoch_ = SceneObject::activityEpoch_;  // this pass ran no game code, so nothing changed in it
      break;
    }
  }
}

void World::UpdateComponents() {
  World& w = Get();
  const std::size_t n = w.updaters_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = w.updaters_[i];
    if (!c->started_ || !c->isActiveAndEnabled()) continue;
    Guarded(c, "Update", [&] { c->Update(); });
  }
}

void World::DispatchFocus(bool hasFocus) {
  World& w = Get();
  const std::size_t n = w.components_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = w.components_[i];
    if (!c->isActiveAndEnabled()) continue;
    Guarded(c, "OnApplicationFocus", [&] { c->OnApplicationFocus(hasFocus); });
  }
}

void World::DispatchQuit() {
  World& w = Get();
  const std::size_t n = w.components_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = w.components_[i];
    if (c->destroyed_) continue;
    Guarded(c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
  }
}

void World::StartRoutine(Component* owner, Routine r) {
  auto handle = r.Release();
  if (!handle) return;
  std::unique_ptr<RoutineEntry> entry;
  if (spareRoutines_.empty()) {
    entry = std::make_unique<RoutineEntry>();
  } else {
    entry = std::move(spareRoutines_.back());
    spareRoutines_.pop_back();
    *entry = RoutineEntry{};
  }
  entry->root = handle;
  entry->resume = handle;
  entry->owner = owner;
  RoutineEntry* raw = entry.get();
  routines_.push_back(std::move(entry));
  ResumeEntry(raw);
}

void World::ResumeEntry(RoutineEntry* e) {
  RoutineEntry* prev = current_;
  current_ = e;
  e->wakeFrame = 0;
  e->wakeTime = 0;
  auto h = e->resume;
  h.resume();
  current_ = prev;
  if (e->root.done()) DestroyRoutineEntry(*e);
}

void World::DestroyRoutineEntry(RoutineEntry& e) {
  if (e.done) return;
  e.done = true;
  if (e.root) e.root.destroy();
  e.root = {};
}

void World::RecycleDoneRoutines() {
  auto keep = routines_.begin();
  for (auto it = routines_.begin(); it != routines_.end(); ++it) {
    if ((*it)->done) {
      spareRoutines_.push_back(std::move(*it));
    } else {
      if (keep != it) *keep = std::move(*it);
      ++keep;
    }
  }
  routines_.erase(keep, routines_.end());
}

void World::StopRoutines(Component* owner) {
  for (auto& e : routines_)
    if (!e->done && (e->owner.get() == owner || !e->owner)) {
      if (e.get() == current_) continue;  // a routine cannot end itself mid-step; it ends on return
      DestroyRoutineEntry(*e);
    }
}

void World::RunRoutinesAndInvokes() {
  World& w = Get();
  const double now = WaitClock();
  const std::int64_t frame = Time::frameCount();
  const std::size_t n = w.routines_.size();
  for (std::size_t i = 0; i < n; ++i) {
    RoutineEntry* e = w.routines_[i].get();
    if (e->done) continue;
    if (!e->owner) {
      w.DestroyRoutineEntry(*e);
      continue;
    }
    if (e->wakeFrame == 0 || frame < e->wakeFrame || now < e->wakeTime) continue;
    w.ResumeEntry(e);
  }
  w.RecycleDoneRoutines();

  const std::size_t m = w.invokes_.size();
  for (std::size_t i = 0; i < m; ++i) {
    InvokeEntry& e = w.invokes_[i];
    if (e.cancelled || !e.owner) {
      e.cancelled = true;
      continue;
    }
    if (frame <= e.scheduledFrame || now < e.due) continue;
    auto fn = e.fn;  // the call may add invokes and move the vector
    Component* owner = e.owner.get();
    if (w.invokes_[i].repeat > 0) {
      w.invokes_[i].due += w.invokes_[i].repeat;
    } else {
      w.invokes_[i].cancelled = true;
    }
    Guarded(owner, "Invoke", [&] { fn(); });
  }
  std::erase_if(w.invokes_, [](const InvokeEntry& e) { return e.cancelled; });
}

double World::SecondsUntilNextWake() {
  const World& w = Get();
  const double now = Time::timeAsDouble() + kTimeEpsilon;
  double soonest = std::numeric_limits<double>::infinity();
  for (const auto& e : w.routines_)
    if (!e->done && e->owner && e->wakeFrame != 0) soonest = std::min(soonest, e->wakeTime - now);
  for (const InvokeEntry& e : w.invokes_)
    if (!e.cancelled && e.owner) soonest = std::min(soonest, e.due - now);
  return std::max(0.0, soonest);
}

void World::DestroyNow(SceneObject* o) {
  ++o->componentsVersion_;
  for (auto& c : o->components_) {
    c->destroyed_ = true;
    Component* raw = c.get();
    Guarded(raw, "OnDestroy", [&] { raw->OnDestroy(); });
    StopRoutines(raw);
  }
}

void World::FlushDestroyed() {
  World& w = Get();
  for (int guard = 0; guard < 64 && (!w.destroyQueue_.empty() || !w.componentDestroyQueue_.empty()); ++guard) {
    std::vector<SceneObject*> objs;
    objs.swap(w.destroyQueue_);
    std::vector<Component*> comps;
    comps.swap(w.componentDestroyQueue_);
    for (auto* c : comps) {
      if (c->object_->destroyed_) continue;  // goes with its object below
      Guarded(c, "OnDestroy", [&] { c->OnDestroy(); });
      w.StopRoutines(c);
    }
    for (auto* o : objs) w.DestroyNow(o);
    // Detach destroyed objects from surviving parents.
    for (auto* o : objs)
      if (o->parent_ && !o->parent_->destroyed_) {
        auto& sib = o->parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
      }
    auto isDead = [](Component* c) { return c->destroyed_; };
    std::erase_if(w.components_, isDead);
    std::erase_if(w.updaters_, isDead);
    std::erase_if(w.toStart_, isDead);
    for (auto* c : comps) {
      if (c->object_->destroyed_) continue;
      auto& list = c->object_->components_;
      std::erase_if(list, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    }
    std::erase_if(w.order_, [](SceneObject* o) { return o->destroyed_; });
    std::erase_if(w.owned_, [](const std::unique_ptr<SceneObject>& o) { return o->destroyed_; });
  }
  w.RecycleDoneRoutines();
}

void World::Clear(bool forgetScenes) {
  World& w = Get();
  for (auto* o : w.order_)
    if (!o->parent_ && !o->destroyed_) w.QueueDestroy(o);
  FlushDestroyed();
  for (auto& e : w.routines_) w.DestroyRoutineEntry(*e);
  w.routines_.clear();
  w.invokes_.clear();
  w.pending_ = false;
  w.pendingScene_.clear();
  w.currentScene_.clear();
  if (forgetScenes) {
    w.scenes_.clear();
    w.sceneLoadedHook_ = nullptr;
  }
}

SceneObject* World::FindWithTag(std::string_view tag) {
  for (auto* o : Get().order_)
    if (o->tag_ == tag && o->activeInHierarchy()) return o;
  return nullptr;
}

std::vector<SceneObject*> World::FindObjectsWithTag(std::string_view tag) {
  std::vector<SceneObject*> out;
  for (auto* o : Get().order_)
    if (o->tag_ == tag && o->activeInHierarchy()) out.push_back(o);
  return out;
}

SceneObject* World::Find(std::string_view name) {
  for (auto* o : Get().order_)
    if (o->name_ == name && o->activeInHierarchy()) return o;
  return nullptr;
}

static const bool kWorldReset = RegisterOnce([] { World::Clear(false); }, 0);

}  // namespace tb
