// The set of live scene objects and components, the frame phases that walk them, the routine and
// delayed-call scheduler, and scene loading by name. One world per process; the Engine drives it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/scene/scene_object.h"

namespace tb {

class World {
 public:
  using SceneBuilder = std::function<void()>;

  // Scenes.
  static void RegisterScene(const std::string& name, SceneBuilder builder);
  static bool HasScene(const std::string& name);
  // Requests `name`; it replaces the current scene at the start of a later frame. The last request wins.
  static void LoadSceneAsync(const std::string& name);
  static const std::string& currentSceneName();
  static bool sceneLoadPending();
  // Called whenever a scene has finished loading (for traces).
  static void SetSceneLoadedHook(std::function<void(const std::string&)> hook);

  // Finding.
  static SceneObject* FindWithTag(std::string_view tag);                      // first active, creation order
  static std::vector<SceneObject*> FindObjectsWithTag(std::string_view tag);  // all active, creation order
  static SceneObject* Find(std::string_view name);                            // first active by name
  template <class T>
  static T* FindObjectOfType() {
    for (auto* c : Get().components_)
      if (!c->destroyed_ && c->object_->activeInHierarchy())
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
  }
  template <class T>
  static std::vector<T*> FindObjectsOfType() {
    std::vector<T*> out;
    FindObjectsOfType(out);
    return out;
  }
  // The same into `out` (cleared first), so a caller that keeps the vector allocates nothing per frame.
  template <class T>
  static void FindObjectsOfType(std::vector<T*>& out) {
    out.clear();
    for (auto* c : Get().components_)
      if (!c->destroyed_ && c->object_->activeInHierarchy())
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
  }
  static const std::vector<SceneObject*>& objects() { return Get().order_; }
  static std::size_t objectCount() { return Get().order_.size(); }

  // Frame phases (the Engine calls these in order).
  static bool ApplyPendingSceneLoad();  // true when it built a scene
  static void StartNewComponents();
  static void UpdateComponents();
  static void RunRoutinesAndInvokes();
  // Seconds of game time until the next routine or delayed call is due (0 when one waits for the
  // next frame or is overdue; infinity when none waits).
  static double SecondsUntilNextWake();
  static void DispatchFocus(bool hasFocus);
  static void DispatchQuit();
  static void FlushDestroyed();

  // While a scene builder or a template factory runs, Awake of new components waits until it
  // returns, so Awake sees the references the builder set (as a scene file would have them).
  // Calls nest and must pair; an End without a Begin is a caller's fault (asserted).
  static void BeginDeferAwake();
  static void EndDeferAwake();

  // Marks that an object or component may have become active or inactive (shown, hidden, enabled,
  // disabled, moved to another parent, destroyed, added): what was known of activity is stale.
  static void NoteActivityChange() { ++SceneObject::activityEpoch_; }

  // Destroys every object, persistent ones too, and forgets registered scenes (tests and shutdown).
  static void Clear(bool forgetScenes);

 private:
  friend class SceneObject;
  friend class Component;
  friend struct WaitSeconds;
  friend struct WaitNextFrame;
  friend class Routine;
  static World& Get();

  struct RoutineEntry {
    std::coroutine_handle<Routine::promise_type> root;
    std::coroutine_handle<> resume;  // innermost awaiting frame
    Ref<Component> owner;
    double wakeTime = 0;
    std::int64_t wakeFrame = 0;
    bool done = false;
  };
  struct InvokeEntry {
    Ref<Component> owner;
    std::function<void()> fn;
    double due = 0;
    float repeat = 0;
    std::int64_t scheduledFrame = 0;
    bool cancelled = false;
  };

  void Register(SceneObject* o);
  void RegisterComponent(Component* c, bool updates);
  void QueueDestroy(SceneObject* o);
  void DestroyNow(SceneObject* o);
  void StartRoutine(Component* owner, Routine r);
  void ResumeEntry(RoutineEntry* e);
  void StopRoutines(Component* owner);
  void DestroyRoutineEntry(RoutineEntry& e);
  void RecycleDoneRoutines();  // moves ended entries from routines_ to spareRoutines_

  // The activity epoch (NoteActivityChange) at which the last start pass found every waiting
  // component inactive: StartNewComponents skips its pass until the epoch moves on.
  std::uint64_t startCheckedEpoch_ = 0;

  std::vector<std::unique_ptr<SceneObject>> owned_;
  std::vector<SceneObject*> order_;     // creation order, live objects
  std::vector<Component*> components_;  // creation order
  std::vector<Component*> updaters_;    // those with an Update of their own, creation order
  std::vector<Component*> toStart_;
  std::vector<Component*> startPass_;  // StartNewComponents' current pass; kept so frames allocate nothing
  std::vector<SceneObject*> destroyQueue_;
  std::vector<Component*> componentDestroyQueue_;
  std::uint64_t nextSerial_ = 1;
  int deferAwake_ = 0;
  std::vector<Ref<Component>> pendingAwake_;

  std::vector<std::unique_ptr<RoutineEntry>> routines_;
  std::vector<std::unique_ptr<RoutineEntry>> spareRoutines_;  // ended entries, reused by StartRoutine
  RoutineEntry* current_ = nullptr;                           // entry being resumed
  std::vector<InvokeEntry> invokes_;

  std::map<std::string, SceneBuilder> scenes_;
  std::string currentScene_;
  std::string pendingScene_;
  bool pending_ = false;
  std::function<void(const std::string&)> sceneLoadedHook_;
};

}  // namespace tb
