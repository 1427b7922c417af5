// The run's event trace (--trace FILE): one JSON object per line, each starting with the frame
// number and clock time, e.g. {"frame":181,"t":3.017,"ev":"state","state":"LOAD_GAME_CONFIG"}.
// Cheap when off: check enabled() before building an event.
#pragma once

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tb {

class Trace {
 public:
  static bool Open(const std::string& file);  // false (and a logged error) when it cannot be written
  static void Close();
  static bool enabled() { return s_file != nullptr; }
  // Writes {"frame":..,"t":..,"ev":ev, ...fields}. `fields` must be an object (or null).
  static void Emit(std::string_view ev, const nlohmann::ordered_json& fields = nullptr);

 private:
  static inline std::FILE* s_file = nullptr;
};

}  // namespace tb
