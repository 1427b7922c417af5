// The trace's events as the code writes them and as docs/ARCHITECTURE.md lists them agree: a new
// event needs its row in the table, and a row outlives no event. A trace is read by whoever files
// or answers a bug report, so the table is its only description.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/fresh_run.h"

namespace tb::test {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every event kind that src/ writes, with the first file that writes it. A Trace::Emit whose kind is
// not a string literal is listed as "?" with its file, since no one could tell what it writes.
std::map<std::string, std::string> EmittedEvents(const fs::path& srcRoot) {
  static const std::regex kEmit(R"re(Trace::Emit\(\s*("([^"]*)")?)re");
  std::map<std::string, std::string> events;
  for (const auto& entry : fs::recursive_directory_iterator(srcRoot)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
    const std::string rel = entry.path().lexically_relative(srcRoot).generic_string();
    if (rel == "engine/core/trace.cpp") continue;  // the writer itself
    const std::string text = ReadAll(entry.path());
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kEmit); it != std::sregex_iterator(); ++it) {
      const std::string kind = (*it)[1].matched ? (*it)[2].str() : "? (kind not a literal) in " + rel;
      events.emplace(kind, rel);
    }
  }
  return events;
}

// The events of the table rows `| `a`, `b` | ... |` in the trace section of the design record.
std::set<std::string> DocumentedEvents(const std::string& doc) {
  static const std::regex kRow(R"(^\s*\|\s*(`[a-z_]+`(\s*,\s*`[a-z_]+`)*)\s*\|)");
  static const std::regex kName("`([a-z_]+)`");
  std::set<std::string> events;
  std::istringstream lines(doc.substr(doc.find("**Trace**")));
  std::string line;
  while (std::getline(lines, line) && line.rfind("- **", 0) != 0) {
    std::smatch row;
    if (!std::regex_search(line, row, kRow)) continue;
    const std::string names = row[1].str();
    for (auto it = std::sregex_iterator(names.begin(), names.end(), kName); it != std::sregex_iterator(); ++it)
      events.insert((*it)[1].str());
  }
  return events;
}

TEST(TraceEventsDocTest, EveryEventTheCodeWritesHasItsRowAndEveryRowAnEvent) {
  const std::string doc = ReadAll(SourceDir() / "docs" / "ARCHITECTURE.md");
  ASSERT_NE(doc.find("**Trace**"), std::string::npos) << "docs/ARCHITECTURE.md has no trace section";
  const std::map<std::string, std::string> emitted = EmittedEvents(SourceDir() / "src");
  const std::set<std::string> documented = DocumentedEvents(doc);
  ASSERT_FALSE(emitted.empty());
  for (const auto& [kind, file] : emitted)
    EXPECT_TRUE(documented.count(kind)) << "src/" << file << " writes the trace event '" << kind
                                        << "', which the table in docs/ARCHITECTURE.md lacks";
  for (const std::string& kind : documented)
    EXPECT_TRUE(emitted.count(kind)) << "docs/ARCHITECTURE.md lists the trace event '" << kind
                                     << "', which no file of src/ writes";
}

}  // namespace
}  // namespace tb::test
