/*
 * Maintains a tree of objects whose transforms are stored relative to their parent; world values
 * are worked out on request by walking the parent links. The World owns the objects, each object
 * owns its components, and links between parent and child own nothing. Changes to active flags,
 * parents or destroyed components are reported to the World, because activity depends on the whole
 * chain above an object.
 */
#include "engine/scene/scene_object.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/hook_guard.h"
#include "engine/scene/world.h"

namespace tb {

SceneObject* SceneObject::Create(std::string name, SceneObject* parent) {
  auto obj = std::unique_ptr<SceneObject>(new SceneObject());
  SceneObject* raw = obj.get();
  raw->name_ = std::move(name);
  World& w = World::Get();
  w.owned_.push_back(std::move(obj));
  w.Register(raw);
  // With keepWorld false the fresh local transform stays as it is, so the object starts at its
  // parent's origin rather than the world's.
  if (parent) raw->SetParent(parent, false);
  return raw;
}

SceneObject::~SceneObject() = default;

void SceneObject::Destroy(SceneObject* object) {
  if (object && !object->destroyed_) World::Get().QueueDestroy(object);
}

void SceneObject::Destroy(Component* component) {
  if (!component || component->destroyed_) return;
  // Flagged at once, so it stops counting as active and a second Destroy returns early, while the
  // object itself waits in the queue.
  component->destroyed_ = true;
  World::NoteActivityChange();
  if (component->object_) ++component->object_->componentsVersion_;
  World::Get().componentDestroyQueue_.push_back(component);
}

void SceneObject::DontDestroyOnLoad(SceneObject* object) {
  if (!object) return;
  // Only a root survives; a child is carried by its root.
  SceneObject* root = object;
  while (root->parent_) root = root->parent_;
  root->dontDestroy_ = true;
}

// Asks the present root, so a marked object later placed under an unmarked root no longer
// survives.
bool SceneObject::survivesSceneLoad() const {
  const SceneObject* root = this;
  while (root->parent_) root = root->parent_;
  return root->dontDestroy_;
}

void SceneObject::SetActive(bool on) {
  if (active_ == on) return;
  active_ = on;
  World::NoteActivityChange();
}

bool SceneObject::ComputeActiveInHierarchy() const {
  bool active = true;
  for (const SceneObject* o = this; o && active; o = o->parent_)
    if (!o->active_ || o->destroyed_) active = false;
  activeCached_ = active;
  // Stored with the answer so that it can be recognised as outdated once the epoch moves on.
  activeEpoch_ = activityEpoch_;
  return active;
}

void SceneObject::Attach(std::unique_ptr<Component> c, bool updates) {
  Component* raw = c.get();
  raw->object_ = this;
  components_.push_back(std::move(c));
  ++componentsVersion_;
  World& w = World::Get();
  w.RegisterComponent(raw, updates);
  // While Awake is deferred the component is already attached and registered, but its hook waits
  // in the pending list.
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
    // Scale, then rotate, then move, level by level up to the root. Local (1, 0) with scale 2,
    // rotation 180 and position (5, 0) becomes (2, 0), then (-2, 0), then (3, 0).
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
    // The steps of TransformPoint in reverse order: world (3, 0) in its example gives (-2, 0),
    // then (2, 0), then (1, 0).
    Vec2 d{p.x - o->localPos_.x, p.y - o->localPos_.y};
    Vec2 r = math::Rotate(d, -o->localRot_);
    // A zero scale flattens an axis and cannot be undone; 0 is used instead of an infinite or NaN
    // coordinate.
    auto safeDiv = [](float a, float b) { return b == 0.f ? 0.f : a / b; };
    p = Vec3{safeDiv(r.x, o->localScale_.x), safeDiv(r.y, o->localScale_.y),
             safeDiv(p.z - o->localPos_.z, o->localScale_.z)};
  }
  return p;
}

Vec3 SceneObject::position() const { return parent_ ? parent_->TransformPoint(localPos_) : localPos_; }

// Local position lives in the parent's space, so the parent does the conversion, not this object.
void SceneObject::set_position(Vec3 p) { localPos_ = parent_ ? parent_->InverseTransformPoint(p) : p; }

void SceneObject::set_rotation(float deg) { localRot_ = parent_ ? deg - parent_->rotation() : deg; }

Vec2 SceneObject::up() const { return math::UpFromRotation(rotation()); }
void SceneObject::set_up(Vec2 dir) { set_rotation(math::RotationFromUp(dir)); }
Vec2 SceneObject::right() const { return math::Rotate(Vec2{1, 0}, rotation()); }

void SceneObject::SetParent(SceneObject* newParent, bool keepWorld) {
  if (newParent == parent_) return;
  // The walk starts at newParent itself, so parenting an object to itself is refused too. A cycle
  // would make every walk up the parents endless.
  for (SceneObject* p = newParent; p; p = p->parent_)
    if (p == this) {
      Log::Error("SetParent: '" + name_ + "' cannot become a child of its own descendant");
      return;
    }
  // World values must be read before parent_ changes, as they are computed through the old chain.
  Vec3 wp = position();
  float wr = rotation();
  Vec3 ws = lossyScale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = newParent;
  World::NoteActivityChange();
  if (parent_) parent_->children_.push_back(this);
  if (keepWorld) {
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
    auto safeDiv = [](float a, float b) { return b == 0.f ? 0.f : a / b; };
    // A world scale of 2 under a parent of scale 4 becomes 0.5; a parent scale of 0 gives 0.
    localScale_ = {safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)};
    set_rotation(wr);
    set_position(wp);
  }
}

SceneObject* SceneObject::GetChild(int i) const {
  // Children flagged destroyed still count here, unlike in the searches below.
  return i >= 0 && i < static_cast<int>(children_.size()) ? children_[static_cast<std::size_t>(i)] : nullptr;
}

// Follows one name per level and takes the first match without trying a sibling of the same name
// later. An empty path gives nullptr, and "A/" gives the same as "A".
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

// Searches depth first, so a match deep under an earlier child wins over a later direct child. A
// destroyed child is skipped with everything below it.
SceneObject* SceneObject::FindDescendant(std::string_view name) const {
  for (auto* c : children_) {
    if (c->destroyed_) continue;
    if (c->name_ == name) return c;
    if (auto* d = c->FindDescendant(name)) return d;
  }
  return nullptr;
}

}  // namespace tb
