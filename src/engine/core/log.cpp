/*
 * Info, Warning and Error all go through Write, which stores the line in a list and then prints it
 * to stderr if its level is high enough. The stderr level does not filter the list, so Captured
 * and CountAtLeast also cover lines that were not printed.
 */
#include "engine/core/log.h"

#include <cstdio>

namespace tb {
namespace {
LogLevel g_stderrLevel = LogLevel::Info;
std::vector<LogLine> g_captured;
const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}
}  // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
  // Past 100000 lines nothing more is stored until ClearCaptured; printing goes on.
  if (g_captured.size() < 100000) g_captured.push_back({level, std::string(text)});
  if (level >= g_stderrLevel) {
    std::fprintf(stderr, "[%s] %.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
  }
}

void Log::SetStderrLevel(LogLevel level) { g_stderrLevel = level; }
const std::vector<LogLine>& Log::Captured() { return g_captured; }
void Log::ClearCaptured() { g_captured.clear(); }
int Log::CountAtLeast(LogLevel level) {
  int n = 0;
  for (const auto& l : g_captured) n += l.level >= level ? 1 : 0;
  return n;
}

}  // namespace tb
