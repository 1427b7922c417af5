// Diagnostic log with info, warning and error levels.
// Lines go to stderr and to every installed sink; tests install a sink to read what was logged.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tb {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  static void Write(LogLevel level, std::string_view text);

  // Lines below this level are not printed to stderr (sinks still see them). Default: Info.
  static void SetStderrLevel(LogLevel level);
  // Keeps every line in memory for tests; Clear empties it.
  static const std::vector<LogLine>& Captured();
  static void ClearCaptured();
  static int CountAtLeast(LogLevel level);
};

}  // namespace tb
