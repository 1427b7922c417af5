// Loading a language: the text resource read from the asset folder and turned into the key table,
// as the flow does at start-up and the settings panel does when the language changes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "alloc_count.h"
#include "app/options.h"
#include "app/wiring.h"
#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/resources/resources.h"
#include "persistence/locale_manager.h"
#include "persistence/locale_text.h"

namespace {

std::filesystem::path AssetRoot() { return std::filesystem::path(__FILE__).parent_path().parent_path() / "assets"; }

void BM_ParseShippedLanguage(benchmark::State& state) {
  std::ifstream in(AssetRoot() / "localization" / "English.txt", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (text.empty()) {
    state.SkipWithError("assets/localization/English.txt not found");
    return;
  }
  const long long before = tb::bench::Allocations();
  for (auto _ : state) benchmark::DoNotOptimize(tb::ParseLocaleText(text).strings.size());
  tb::bench::ReportAllocations(state, before);
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseShippedLanguage)->Unit(benchmark::kMicrosecond);

void BM_LoadLanguage(benchmark::State& state) {
  tb::ResetAllGlobalState();
  tb::Log::SetStderrLevel(tb::LogLevel::Error);
  tb::Resources::SetRoot(AssetRoot());
  tb::WireServices(tb::Options{});
  tb::LocaleManager::Init();
  const long long before = tb::bench::Allocations();
  for (auto _ : state) {
    tb::Resources::Unload("localization/English");  // read from the file each time, as a first load is
    tb::LocaleManager::CurrentLanguage(std::string("English"));
  }
  tb::bench::ReportAllocations(state, before);
  if (tb::LocaleManager::Strings().empty()) state.SkipWithError("the language did not load");
  state.counters["keys"] = static_cast<double>(tb::LocaleManager::Strings().size());
  tb::ResetAllGlobalState();
}
BENCHMARK(BM_LoadLanguage)->Unit(benchmark::kMicrosecond);

}  // namespace
