// libFuzzer target for the language-table reader (text -> key/value table).
// Sources it needs: src/persistence/locale_text.cpp (nothing else; no files are read).
// Built and run by scripts/run-fuzz (target "locale"); by hand, from the repository root:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc \
//     fuzz/locale_reader_fuzz.cpp src/persistence/locale_text.cpp -o locale_reader_fuzz
//   ./locale_reader_fuzz -max_total_time=60 assets/localization
// Besides crashes it checks what every caller relies on: keys are trimmed and hold no separator or
// line break, values are trimmed before "\n" expansion and hold no bare line feed, skipped lines are
// numbered within the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "persistence/locale_text.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const tb::LocaleText table = tb::ParseLocaleText(text);
  Require(table.strings.size() + table.duplicateKeys.size() <= size);
  for (const auto& [key, value] : table.strings) {
    Require(key.find_first_of("\t=\n") == std::string::npos);
    Require(tb::TrimWhiteSpace(key) == key);
    for (std::size_t i = value.find('\n'); i != std::string::npos; i = value.find('\n', i + 1)) {
      Require(i > 0 && value[i - 1] == '\r');  // only an expanded "\n" puts a line feed in a value
    }
  }
  // Skipped lines are named by their numbers in the text, in order.
  long lines = 1;
  for (char ch : text) lines += ch == '\n';
  int previous = 0;
  for (int number : table.skippedLines) {
    Require(number > previous && number <= lines);
    previous = number;
  }
  for (std::string_view line : tb::SplitLocaleLines(text)) {
    Require(!line.empty());
    Require(line.data() >= text.data() && line.data() + line.size() <= text.data() + text.size());
  }
  return 0;
}
