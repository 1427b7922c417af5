#include "engine/core/assert.h"

#include <cstdlib>
#include <string>

#include "engine/core/log.h"

namespace tb::detail {

bool AssertFailed(const char* condition, std::string_view message, const char* file, int line) {
  // The path from the source root, so the line reads the same from every build folder.
  std::string_view where(file);
  if (const auto src = where.rfind("/src/"); src != std::string_view::npos) where.remove_prefix(src + 1);
  Log::Error(std::string(message) + " (assertion " + condition + " failed at " + std::string(where) + ":" +
             std::to_string(line) + ")");
#ifndef NDEBUG
  std::abort();
#endif
  return false;
}

}  // namespace tb::detail
