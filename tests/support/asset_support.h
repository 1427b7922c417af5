// A throw-away asset folder for whole-game runs: every shipped folder linked in, and the
// configuration rewritten by the test (e.g. an easier target) so a scripted player can win.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "support/fresh_run.h"

namespace tb::test {

inline std::filesystem::path MakeAssets(const std::filesystem::path& dir,
                                        const std::function<void(nlohmann::json&)>& edit) {
  namespace fs = std::filesystem;
  const fs::path shipped = SourceDir() / "assets";
  fs::remove_all(dir);
  fs::create_directories(dir / "Json");
  for (const auto& e : fs::directory_iterator(shipped))
    if (e.path().filename() != "Json") fs::create_directory_symlink(e.path(), dir / e.path().filename());
  std::ifstream in(shipped / "Json" / "Game_configuration.json");
  nlohmann::json config = nlohmann::json::parse(in);
  edit(config);
  std::ofstream(dir / "Json" / "Game_configuration.json") << config.dump(2);
  return dir;
}

}  // namespace tb::test
