// Base of a component that must exist once and survive scene loads. Instance() finds the active
// component of type T in the loaded scenes or creates one on a new object "T (Singleton)".
// Once the app quits or the component is destroyed, Instance() returns nullptr (with a warning) for
// the rest of the run. Derive as `class AdsManager : public Singleton<AdsManager>`.
#pragma once

#include <mutex>
#include <string>
#include <typeinfo>

#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace tb {

// "AdsManager" for tb::AdsManager.
std::string ShortTypeName(const std::type_info& type);

template <class T>
class Singleton : public Component {
 public:
  static T* Instance() {
    static const bool registered = RegisterOnce([] {
      m_ShuttingDown = false;
      m_Instance.reset();
    });
    (void)registered;
    if (m_ShuttingDown) {
      Log::Warning("[Singleton] Instance '" + ShortTypeName(typeid(T)) + "' already destroyed. Returning null.");
      return nullptr;
    }
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!m_Instance) m_Instance = World::FindObjectOfType<T>();
    if (!m_Instance) {
      SceneObject* host = SceneObject::Create(ShortTypeName(typeid(T)) + " (Singleton)");
      m_Instance = host->AddComponent<T>();
      SceneObject::DontDestroyOnLoad(host);
    }
    return m_Instance.get();
  }

  void OnApplicationQuit() override { m_ShuttingDown = true; }
  void OnDestroy() override { m_ShuttingDown = true; }

 protected:
  static inline bool m_ShuttingDown = false;
  static inline std::recursive_mutex m_Lock;
  static inline Ref<T> m_Instance;
};

}  // namespace tb
