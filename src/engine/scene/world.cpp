#include "engine/scene/world.h"

#include <algorithm>
#include <exception>

#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/core/time.h"
#include "engine/scene/hook_guard.h"

namespace tb {

namespace {
constexpr double kTimeEpsilon = 1e-6;  // seconds; absorbs float drift of summed frame times
}  // namespace

// ---------------------------------------------------------------- Component

Component::~Component() = default;

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && object_ && object_->activeInHierarchy();
}

std::string Component::TypeName() const {
  std::string n = typeid(*this).name();
  // Itanium mangling of tb::Name is N2tb4NameE; keep the readable tail.
  auto pos = n.find("tb");
  if (pos != std::string::npos) {
    std::size_t i = pos + 2;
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
  for (auto& e : World::Get().invokes_)
    if (e.owner.get() == this) e.cancelled = true;
}

// ---------------------------------------------------------------- Routine awaiters

void Routine::promise_type::unhandled_exception() {
  try {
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
  if (!e) {
    Log::Error("Wait awaited outside a started routine");
    return;
  }
  e->resume = h;
  e->wakeTime = Time::timeAsDouble() + seconds;
  e->wakeFrame = Time::frameCount() + 1;
}

void WaitNextFrame::await_suspend(std::coroutine_handle<> h) const noexcept {
  World::RoutineEntry* e = World::Get().current_;
  if (!e) {
    Log::Error("NextFrame awaited outside a started routine");
    return;
  }
  e->resume = h;
  e->wakeTime = 0;
  e->wakeFrame = Time::frameCount() + 1;
}

// ---------------------------------------------------------------- SceneObject

SceneObject* SceneObject::Create(std::string name, SceneObject* parent) {
  auto obj = std::unique_ptr<SceneObject>(new SceneObject());
  SceneObject* raw = obj.get();
  raw->name_ = std::move(name);
  World& w = World::Get();
  w.owned_.push_back(std::move(obj));
  w.Register(raw);
  if (parent) raw->SetParent(parent, false);
  return raw;
}

SceneObject::~SceneObject() = default;

void SceneObject::Destroy(SceneObject* object) {
  if (object && !object->destroyed_) World::Get().QueueDestroy(object);
}

void SceneObject::Destroy(Component* component) {
  if (!component || component->destroyed_) return;
  component->destroyed_ = true;
  World::Get().componentDestroyQueue_.push_back(component);
}

void SceneObject::DontDestroyOnLoad(SceneObject* object) {
  if (!object) return;
  // Only a root survives; a child is carried by its root.
  SceneObject* root = object;
  while (root->parent_) root = root->parent_;
  root->dontDestroy_ = true;
}

bool SceneObject::survivesSceneLoad() const {
  const SceneObject* root = this;
  while (root->parent_) root = root->parent_;
  return root->dontDestroy_;
}

bool SceneObject::activeInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->active_ || o->destroyed_) return false;
  return true;
}

void SceneObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->object_ = this;
  components_.push_back(std::move(c));
  World& w = World::Get();
  w.RegisterComponent(raw);
  if (w.deferAwake_ > 0) {
    w.pendingAwake_.emplace_back(raw);
    return;
  }
  Guarded(raw, "Awake", [&] { raw->Awake(); });
}

Vec3 SceneObject::lossyScale() const {
  Vec3 s = localScale_;
  for (const SceneObject* p = parent_; p; p = p->parent_) s = Vec3::Scale(s, p->localScale_);
  return s;
}

float SceneObject::rotation() const {
  float r = localRot_;
  for (const SceneObject* p = parent_; p; p = p->parent_) r += p->localRot_;
  return r;
}

Vec3 SceneObject::TransformPoint(Vec3 local) const {
  Vec3 p = local;
  for (const SceneObject* o = this; o; o = o->parent_) {
    Vec2 scaled{p.x * o->localScale_.x, p.y * o->localScale_.y};
    Vec2 r = math::Rotate(scaled, o->localRot_);
    p = Vec3{r.x + o->localPos_.x, r.y + o->localPos_.y, p.z * o->localScale_.z + o->localPos_.z};
  }
  return p;
}

Vec3 SceneObject::InverseTransformPoint(Vec3 world) const {
  // Walk from the root down, undoing each level.
  std::vector<const SceneObject*> chain;
  for (const SceneObject* o = this; o; o = o->parent_) chain.push_back(o);
  Vec3 p = world;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const SceneObject* o = *it;
    Vec2 d{p.x - o->localPos_.x, p.y - o->localPos_.y};
    Vec2 r = math::Rotate(d, -o->localRot_);
    auto safeDiv = [](float a, float b) { return b == 0.f ? 0.f : a / b; };
    p = Vec3{safeDiv(r.x, o->localScale_.x), safeDiv(r.y, o->localScale_.y),
             safeDiv(p.z - o->localPos_.z, o->localScale_.z)};
  }
  return p;
}

Vec3 SceneObject::position() const { return parent_ ? parent_->TransformPoint(localPos_) : localPos_; }

void SceneObject::set_position(Vec3 p) { localPos_ = parent_ ? parent_->InverseTransformPoint(p) : p; }

void SceneObject::set_rotation(float deg) { localRot_ = parent_ ? deg - parent_->rotation() : deg; }

Vec2 SceneObject::up() const { return math::UpFromRotation(rotation()); }
void SceneObject::set_up(Vec2 dir) { set_rotation(math::RotationFromUp(dir)); }
Vec2 SceneObject::right() const { return math::Rotate(Vec2{1, 0}, rotation()); }

void SceneObject::SetParent(SceneObject* newParent, bool keepWorld) {
  if (newParent == parent_) return;
  for (SceneObject* p = newParent; p; p = p->parent_)
    if (p == this) {
      Log::Error("SetParent: '" + name_ + "' cannot become a child of its own descendant");
      return;
    }
  Vec3 wp = position();
  float wr = rotation();
  Vec3 ws = lossyScale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = newParent;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorld) {
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
    auto safeDiv = [](float a, float b) { return b == 0.f ? 0.f : a / b; };
    localScale_ = {safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)};
    set_rotation(wr);
    set_position(wp);
  }
}

SceneObject* SceneObject::GetChild(int i) const {
  return i >= 0 && i < static_cast<int>(children_.size()) ? children_[static_cast<std::size_t>(i)] : nullptr;
}

SceneObject* SceneObject::FindChild(std::string_view path) const {
  const SceneObject* cur = this;
  while (!path.empty() && cur) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (auto* c : cur->children_)
      if (!c->destroyed_ && c->name_ == part) {
        next = c;
        break;
      }
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<SceneObject*>(cur == this ? nullptr : cur);
}

SceneObject* SceneObject::FindDescendant(std::string_view name) const {
  for (auto* c : children_) {
    if (c->destroyed_) continue;
    if (c->name_ == name) return c;
    if (auto* d = c->FindDescendant(name)) return d;
  }
  return nullptr;
}

SceneObject* Template::Instantiate(SceneObject* parent) const {
  if (!factory_) {
    Log::Error("Instantiate: empty template");
    return nullptr;
  }
  World::BeginDeferAwake();
  SceneObject* o = nullptr;
  try {
    o = factory_(parent);
  } catch (...) {
    World::EndDeferAwake();
    throw;
  }
  World::EndDeferAwake();
  return o;
}

SceneObject* Template::Instantiate(Vec3 position, float rotation, SceneObject* parent) const {
  SceneObject* o = Instantiate(parent);
  if (o) {
    o->set_position(position);
    o->set_rotation(rotation);
  }
  return o;
}

// ---------------------------------------------------------------- World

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

void World::RegisterComponent(Component* c) {
  components_.push_back(c);
  toStart_.push_back(c);
}

void World::QueueDestroy(SceneObject* o) {
  o->destroyed_ = true;
  destroyQueue_.push_back(o);
  for (auto* c : o->children_)
    if (!c->destroyed_) QueueDestroy(c);
  for (auto& c : o->components_) c->destroyed_ = true;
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
  if (--w.deferAwake_ > 0) return;
  w.deferAwake_ = 0;
  // Awake may create more components; those wake at once (deferral is over).
  auto pending = std::move(w.pendingAwake_);
  w.pendingAwake_.clear();
  for (auto& ref : pending)
    if (Component* c = ref.get(); c && !c->destroyed_) Guarded(c, "Awake", [&] { c->Awake(); });
}

void World::ApplyPendingSceneLoad() {
  World& w = Get();
  if (!w.pending_) return;
  w.pending_ = false;
  std::string name = w.pendingScene_;
  auto it = w.scenes_.find(name);
  if (it == w.scenes_.end()) {
    Log::Error("Scene '" + name + "' couldn't be loaded because it is not part of the build");
    return;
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
}

void World::StartNewComponents() {
  World& w = Get();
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
    if (!any) break;
  }
}

void World::UpdateComponents() {
  World& w = Get();
  const std::size_t n = w.components_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = w.components_[i];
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
  const double now = Time::timeAsDouble() + kTimeEpsilon;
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

void World::DestroyNow(SceneObject* o) {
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
