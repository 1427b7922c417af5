// Checks of caller misuse: a rule of an engine or game interface that the calling code broke
// (bad content and files are not misuse; they are reported as errors naming their path).
// TB_ASSERT(condition, message) evaluates to the condition. When it is false:
//   Debug builds (the test build): the message is logged with file and line, then the program
//     aborts, so the fault stops the run where it happens;
//   Release builds (NDEBUG): the same line is logged as an error and the caller takes its safe path:
//     if (!TB_ASSERT(depth > 0, "EndDeferAwake without a BeginDeferAwake")) return;
#pragma once

#include <string_view>

namespace tb::detail {

// Logs the failed check; aborts unless NDEBUG. Returns false (for the release path).
bool AssertFailed(const char* condition, std::string_view message, const char* file, int line);

}  // namespace tb::detail

#define TB_ASSERT(condition, message) \
  (static_cast<bool>(condition) ? true : ::tb::detail::AssertFailed(#condition, (message), __FILE__, __LINE__))
