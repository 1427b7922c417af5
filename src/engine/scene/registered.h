// Every live instance of a component type in construction order, for the few engine parts that
// walk all of one kind each frame (sprite and line displays, canvases, audio sources) and would
// otherwise search every component of every object. A type opts in by also deriving from
// Registered<Itself>; its constructor adds it, its destructor removes it. Main thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tb {

// Construction order across every registered type.
inline std::uint64_t NextRegisteredSerial() {
  static std::uint64_t next = 1;
  return next++;
}

template <class T>
class Registered {
 public:
  // In construction order; includes instances not attached yet or already destroyed (check first).
  static const std::vector<Registered*>& Instances() { return List(); }
  // The instance itself; only for a fully constructed one, as every instance in the list is once
  // the engine reads it.
  T* self() { return static_cast<T*>(this); }
  // A component attached to an object later than another has the larger number.
  std::uint64_t constructionSerial() const { return serial_; }

  Registered(const Registered&) = delete;
  Registered& operator=(const Registered&) = delete;

 protected:
  Registered() : serial_(NextRegisteredSerial()) { List().push_back(this); }
  ~Registered() {
    auto& list = List();
    list.erase(std::find(list.begin(), list.end(), this));
  }

 private:
  static std::vector<Registered*>& List() {
    // Never destroyed: components that outlive static destruction still leave the list safely.
    static auto* list = new std::vector<Registered*>();
    return *list;
  }
  std::uint64_t serial_;
};

}  // namespace tb
