// Generation-checked weak references to scene objects and components.
// A Ref reads as absent once its target is destroyed; it never dangles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tb {

struct TrackedId {
  std::uint32_t slot = 0;
  std::uint32_t gen = 0;  // 0 never names a live target
  bool operator==(const TrackedId&) const = default;
};

// Base of everything a Ref can point at. Registers on construction, unregisters on destruction.
class Tracked {
 public:
  Tracked();
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  virtual ~Tracked();
  TrackedId trackedId() const { return id_; }
  // Read inline: every Ref access asks, many times a frame.
  static bool IsAlive(TrackedId id) {
    return id.gen != 0 && id.slot < slotCount_ && slotTable_[id.slot].gen == id.gen && slotTable_[id.slot].alive;
  }

 private:
  struct Slot {
    std::uint32_t gen = 0;
    bool alive = false;
  };
  static std::vector<Slot>& TrackedSlots();
  // TrackedSlots()'s storage and size as of its last growth (none before the first target).
  static inline const Slot* slotTable_ = nullptr;
  static inline std::size_t slotCount_ = 0;
  TrackedId id_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}                                                             // NOLINT
  Ref(T* target) : ptr_(target), id_(target ? target->trackedId() : TrackedId{}) {}  // NOLINT
  template <class U>
  Ref(const Ref<U>& other) : ptr_(other.get()), id_(ptr_ ? ptr_->trackedId() : TrackedId{}) {}  // NOLINT

  T* get() const { return ptr_ && Tracked::IsAlive(id_) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* o) const { return get() == o; }
  void reset() { *this = Ref(); }

 private:
  T* ptr_ = nullptr;
  TrackedId id_;
};

}  // namespace tb
