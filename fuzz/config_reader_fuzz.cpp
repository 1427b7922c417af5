// libFuzzer target for the configuration reader and the content checks that run on what it reads.
// Sources it needs: src/config/config_reader.cpp, src/config/config_validation.cpp,
// src/config/config_lint.cpp, src/engine/core/text.cpp, and for the resource path rule
// src/engine/resources/resources.cpp with src/engine/resources/audio_header.cpp, src/engine/audio/score.cpp,
// src/engine/resources/stb_image_impl.cpp, src/engine/platform/file_read.cpp, src/engine/core/log.cpp
// and src/engine/core/reset.cpp (no files are read: no asset root is given).
// Built and run by scripts/run-fuzz (target "config"); by hand, from the repository root:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc -I/usr/include/stb \
//     fuzz/config_reader_fuzz.cpp src/config/config_reader.cpp src/config/config_validation.cpp \
//     src/config/config_lint.cpp src/engine/core/text.cpp src/engine/audio/score.cpp \
//     src/engine/resources/resources.cpp src/engine/resources/audio_header.cpp src/engine/resources/stb_image_impl.cpp
//     \ src/engine/platform/file_read.cpp src/engine/core/log.cpp src/engine/core/reset.cpp -o config_reader_fuzz
//   ./config_reader_fuzz -max_total_time=60 fuzz/corpus/config assets/Json
// Besides crashes it checks the reader's promises: a configuration exactly when there is no error;
// every problem (the author checks' too) is "<json path>: <what>"; ordering by DisplayOrder keeps every enemy and is
// sorted.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/config_lint.h"
#include "config/config_reader.h"
#include "config/config_validation.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

bool NamesAPath(const std::string& problem) {
  const std::size_t colon = problem.find(": ");
  return colon != std::string::npos && colon + 2 < problem.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tb::ConfigLoadResult result = tb::ParseGameConfiguration(text);
  Require(!result.config == !result.errors.empty());
  for (const std::string& e : result.errors) Require(NamesAPath(e));
  for (const std::string& w : result.warnings) Require(NamesAPath(w));
  const std::vector<std::string> lint = tb::LintConfigurationText(text);
  Require(lint.size() <= tb::kConfigLintListed + 1);
  for (const std::string& p : lint) Require(NamesAPath(p) || p.starts_with("and "));
  if (!result.config) return 0;

  for (const std::string& p : tb::ValidateConfiguration(*result.config, {})) Require(NamesAPath(p));
  std::size_t enemies = 0;
  for (const auto& scene : result.config->Game_Scenes) enemies += scene.Enemies.size();
  tb::OrderEnemiesForDisplay(*result.config);
  std::size_t after = 0;
  for (const auto& scene : result.config->Game_Scenes) {
    after += scene.Enemies.size();
    Require(std::is_sorted(scene.Enemies.begin(), scene.Enemies.end(),
                           [](const auto& a, const auto& b) { return a.DisplayOrder < b.DisplayOrder; }));
  }
  Require(after == enemies);
  return 0;
}
