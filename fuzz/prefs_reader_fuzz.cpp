// libFuzzer target for the preference-store reader (JSON text -> table of ints, floats, strings).
// Sources it needs: src/engine/platform/prefs_json.cpp, src/engine/core/text.cpp, and nlohmann/json (header-only; on
// Debian in /usr/include). No files are read. Built and run by scripts/run-fuzz (target "prefs"); by hand, from the
// repository root:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc \
//     fuzz/prefs_reader_fuzz.cpp src/engine/platform/prefs_json.cpp src/engine/core/text.cpp -o prefs_reader_fuzz
//   ./prefs_reader_fuzz -max_total_time=60
// Besides crashes it checks that every table the reader accepts is written back so that reading
// the written text gives the same table, kinds and float bits included.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/platform/prefs_json.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

bool SameBits(const tb::PrefsTable& a, const tb::PrefsTable& b) {
  if (a.size() != b.size()) return false;
  for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
    if (ia->first != ib->first || ia->second.index() != ib->second.index()) return false;
    if (const float* fa = std::get_if<float>(&ia->second)) {
      const float fb = std::get<float>(ib->second);
      if (std::memcmp(fa, &fb, sizeof fb) != 0) return false;
    } else if (ia->second != ib->second) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto table = tb::ParsePrefsJson(text, &error);
  if (!table) {
    Require(!error.empty());
    return 0;
  }
  const std::string written = tb::SerializePrefs(*table);
  const auto again = tb::ParsePrefsJson(written, &error);
  Require(again.has_value());
  Require(SameBits(*table, *again));
  return 0;
}
