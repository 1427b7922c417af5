// The names the game, the scenes and the runner share are written once, in src/flow/names.h: a
// second spelling of a tag or scene name elsewhere in src/ (comments aside) is one that can drift.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/fresh_run.h"

namespace tb::test {
namespace {

namespace fs = std::filesystem;

TEST(NamesTest, SharedTagsAndSceneNamesAreSpeltOnlyInTheNamesHeader) {
  const std::vector<std::string> names = {"\"EnemyObject\"",    "\"Player_gun_bullet\"", "\"Player2_gun_bullet\"",
                                          "\"Bot_gun_bullet\"", "\"Experiment\"",        "\"SelectScene_multiple\""};
  const fs::path src = SourceDir() / "src";
  std::string found;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    const std::string rel = entry.path().lexically_relative(src).generic_string();
    if (rel == "flow/names.h") continue;
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      const std::string code = line.substr(0, line.find("//"));
      for (const std::string& name : names)
        if (code.find(name) != std::string::npos)
          found += "src/" + rel + ":" + std::to_string(number) + ": " + name + "\n";
    }
  }
  EXPECT_TRUE(found.empty()) << "spelt outside src/flow/names.h (use its constant):\n" << found;
}

}  // namespace
}  // namespace tb::test
