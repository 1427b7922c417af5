// Base of all behaviour attached to a scene object. The engine calls the hooks:
//   Awake        when the component is added (its object may still be inactive); inside a scene
//                builder or template factory, once that returns, so it sees the references set there
//   Start        once, before the first Update, in the first frame the component is active
//   Update       once per frame while the component is enabled and its object active in the hierarchy
//   OnTriggerEnter2D  after the physics step, when this object's collider starts touching a trigger (or is one)
//   OnApplicationFocus when the app loses (false) or gains (true) focus
//   OnDestroy    when the component or its object is destroyed (at the end of the frame)
// Components are owned by their object; hold other components through Ref<T>.
#pragma once

#include <functional>
#include <string>
#include <typeinfo>

#include "engine/scene/handle.h"
#include "engine/scene/routine.h"

namespace tb {

class SceneObject;
class Collider2D;

class Component : public Tracked {
 public:
  ~Component() override;

  SceneObject* object() const { return object_; }
  SceneObject* gameObject() const { return object_; }
  bool enabled() const { return enabled_; }
  void set_enabled(bool on);
  bool isActiveAndEnabled() const;
  // Destroyed this frame or earlier (its object may still be alive until the end of the frame).
  bool destroyed() const { return destroyed_; }
  // Name of the concrete type, for logs.
  std::string TypeName() const;

  virtual void Awake() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnTriggerEnter2D(Collider2D* /*other*/) {}
  virtual void OnApplicationFocus(bool /*hasFocus*/) {}
  virtual void OnApplicationQuit() {}
  virtual void OnDestroy() {}

  // Starts a routine owned by this component; it runs until its first wait right away.
  void StartRoutine(Routine routine);
  void StopAllRoutines();
  // Calls `fn` after `delay` seconds (in the first frame whose clock time reaches it); with
  // `repeatRate` > 0 it keeps calling every `repeatRate` seconds until cancelled.
  void Invoke(std::function<void()> fn, float delay, float repeatRate = 0.f);
  void CancelInvoke();

  template <class T>
  T* GetComponent() const;

 private:
  friend class SceneObject;
  friend class World;
  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool started_ = false;
  bool destroyed_ = false;
};

}  // namespace tb
