/*
 * Appends events as JSON lines to one open file, flushing after each so that earlier events
 * survive an abort. Open closes any previous file first, and while no file is open Emit does
 * nothing.
 */
#include "engine/core/trace.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace tb {

bool Trace::Open(const std::string& file) {
  Close();
  s_file = std::fopen(file.c_str(), "w");
  if (!s_file) {
    Log::Error("cannot write trace file '" + file + "'");
    return false;
  }
  return true;
}

void Trace::Close() {
  if (s_file) std::fclose(s_file);
  s_file = nullptr;
}

void Trace::Emit(std::string_view ev, const nlohmann::ordered_json& fields) {
  if (!s_file) return;
  nlohmann::ordered_json line;
  line["frame"] = Time::frameCount();
  line["t"] = std::round(Time::timeAsDouble() * 1000.0) / 1000.0;
  line["ev"] = ev;
  // A field named frame, t or ev replaces the value set above.
  if (fields.is_object())
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
  const std::string text = line.dump();
  std::fputs(text.c_str(), s_file);
  std::fputc('\n', s_file);
  std::fflush(s_file);
}

}  // namespace tb
