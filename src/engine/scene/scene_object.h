// A node of the scene: name, tag, active flag, transform (position, z-rotation in degrees, scale)
// with parent and children, and the components that carry its behaviour.
// Create objects with SceneObject::Create; destroy with Destroy (takes effect at the end of the frame).
// World values compose the parent chain; reparenting keeps world position, rotation and scale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"

namespace tb {

class SceneObject : public Tracked {
 public:
  static SceneObject* Create(std::string name, SceneObject* parent = nullptr);
  // Queues the object (and its children) for destruction at the end of the frame.
  static void Destroy(SceneObject* object);
  static void Destroy(Component* component);
  static void DontDestroyOnLoad(SceneObject* object);

  ~SceneObject() override;

  const std::string& name() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string t) { tag_ = std::move(t); }
  bool CompareTag(std::string_view t) const { return tag_ == t; }

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const { return activeEpoch_ == activityEpoch_ ? activeCached_ : ComputeActiveInHierarchy(); }
  void SetActive(bool on);
  bool destroyed() const { return destroyed_; }
  bool hidden() const { return hidden_; }
  void set_hidden(bool h) { hidden_ = h; }
  bool survivesSceneLoad() const;
  std::uint64_t creationSerial() const { return serial_; }

  // Transform, local values.
  Vec3 localPosition() const { return localPos_; }
  void set_localPosition(Vec3 p) { localPos_ = p; }
  float localRotation() const { return localRot_; }  // degrees about z
  void set_localRotation(float deg) { localRot_ = deg; }
  Vec3 localScale() const { return localScale_; }
  void set_localScale(Vec3 s) { localScale_ = s; }
  // Transform, world values.
  Vec3 position() const;
  void set_position(Vec3 p);
  float rotation() const;
  void set_rotation(float deg);
  Vec3 lossyScale() const;
  Vec2 up() const;  // local +y turned by the world rotation
  void set_up(Vec2 dir);
  Vec2 right() const;
  // Maps a point from this object's local space to world space, and back.
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  void Translate(Vec3 delta) { set_position(position() + delta); }
  void Rotate(float deg) { localRot_ += deg; }

  SceneObject* parent() const { return parent_; }
  // Reparents keeping world position, rotation and scale (unless keepWorld is false).
  void SetParent(SceneObject* newParent, bool keepWorld = true);
  const std::vector<SceneObject*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  SceneObject* GetChild(int i) const;
  // Direct child by name; "a/b" walks down. Inactive children are found too.
  SceneObject* FindChild(std::string_view path) const;
  // Depth-first search of all descendants by name.
  SceneObject* FindDescendant(std::string_view name) const;

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    // A type that declares no Update of its own (nor does a base between it and Component) has
    // nothing to do each frame; the frame loop then passes it by.
    constexpr bool updates = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
    Attach(std::move(c), updates);
    return raw;
  }
  // The first live component of type T (or derived from it). The answer for the last few types
  // asked is kept until the object's components change: game code asks every frame.
  template <class T>
  T* GetComponent() const {
    if (foundVersion_ != componentsVersion_) {
      foundCount_ = 0;
      foundVersion_ = componentsVersion_;
    }
    const std::type_info* type = &typeid(T);
    for (std::size_t i = 0; i < foundCount_; ++i)
      if (found_[i].type == type) return static_cast<T*>(found_[i].component);
    T* result = nullptr;
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) {
          result = t;
          break;
        }
    // The oldest answer makes way when all places are taken.
    const std::size_t slot = foundCount_ < kFoundSlots ? foundCount_++ : (foundNext_++ % kFoundSlots);
    found_[slot] = {type, result};
    return result;
  }
  template <class T>
  T* GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (auto* ch : children_)
      if (auto* t = ch->GetComponentInChildren<T>()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Changes whenever a component is added to the object or destroyed, so a caller can keep what
  // GetComponent found until the set changes.
  std::uint32_t componentsVersion() const { return componentsVersion_; }

 private:
  friend class World;
  SceneObject() = default;
  void Attach(std::unique_ptr<Component> c, bool updates);

  std::string name_;
  std::string tag_ = "Untagged";
  bool active_ = true;
  bool destroyed_ = false;
  bool hidden_ = false;
  bool dontDestroy_ = false;
  // Counts changes that may alter any object's or component's activity (World::NoteActivityChange).
  static inline std::uint64_t activityEpoch_ = 1;
  bool ComputeActiveInHierarchy() const;
  // activeInHierarchy as of the activity epoch `activeEpoch_` (0: not known).
  mutable bool activeCached_ = false;
  mutable std::uint64_t activeEpoch_ = 0;
  std::uint64_t serial_ = 0;
  Vec3 localPos_{};
  float localRot_ = 0.f;
  Vec3 localScale_{1, 1, 1};
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  std::uint32_t componentsVersion_ = 0;
  // GetComponent's answers as of `foundVersion_` of the components (a null one included).
  struct Found {
    const std::type_info* type;
    void* component;  // the T* found, as void*: a cast back to T* gives the same pointer
  };
  static constexpr std::size_t kFoundSlots = 4;
  mutable Found found_[kFoundSlots] = {};
  mutable std::size_t foundCount_ = 0;
  mutable std::size_t foundNext_ = 0;
  mutable std::uint32_t foundVersion_ = 0;
};

template <class T>
T* Component::GetComponent() const {
  return object_ ? object_->GetComponent<T>() : nullptr;
}

// A template object: a factory that builds a fresh object tree. Cloning calls the factory.
class Template {
 public:
  using Factory = std::function<SceneObject*(SceneObject* parent)>;
  Template() = default;
  explicit Template(Factory f) : factory_(std::move(f)) {}
  explicit operator bool() const { return static_cast<bool>(factory_); }
  SceneObject* Instantiate(SceneObject* parent = nullptr) const;
  SceneObject* Instantiate(Vec3 position, float rotation, SceneObject* parent = nullptr) const;

 private:
  Factory factory_;
};

}  // namespace tb
