// libFuzzer target for the script reader (text -> timed input commands).
// Sources it needs: src/app/script_parse.cpp, src/app/number_text.cpp, src/flow/game_state.cpp,
// src/engine/core/text.cpp.
// Built and run by scripts/run-fuzz (target "script"); by hand, from the repository root:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc fuzz/script_reader_fuzz.cpp \
//     src/app/script_parse.cpp src/app/number_text.cpp src/flow/game_state.cpp src/engine/core/text.cpp \
//     -o script_reader_fuzz
//   ./script_reader_fuzz -max_total_time=60 fuzz/corpus/script
// Besides crashes it checks what the player relies on: a script is either refused with a message
// naming a line of the text and no commands, or read whole; every command's line is in the text and
// lines rise; fingers are 0..63; positions, deltas and durations are finite, durations not negative.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/script.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

bool Finite(tb::Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const tb::ScriptParseResult result = tb::ParseScript(text);
  long lines = 1;
  for (char ch : text) lines += ch == '\n';
  if (!result.error.empty()) {
    Require(result.commands.empty());
    Require(result.error.rfind("line ", 0) == 0);
    const long at = std::strtol(result.error.c_str() + 5, nullptr, 10);
    Require(at >= 1 && at <= lines);
    return 0;
  }
  int previous = 0;
  for (const tb::ScriptCommand& c : result.commands) {
    Require(c.line > previous && c.line <= lines);
    previous = c.line;
    Require(c.finger >= 0 && c.finger <= 63);
    Require(Finite(c.a) && Finite(c.b));
    Require(std::isfinite(c.seconds) && c.seconds >= 0);
    Require(c.count >= 0);
  }
  return 0;
}
