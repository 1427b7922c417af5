// A throw-away asset folder for whole-game runs: the shipped assets (linked, not copied) with a
// configuration of the test's own, for a shorter level, a lower target or a planted fault.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "support/fresh_run.h"

namespace tb::test {

// `where`/Json/Game_configuration.json holds `configText`; every other entry links to the shipped one.
inline std::filesystem::path AssetsWithConfig(const std::filesystem::path& where, const std::string& configText) {
  namespace fs = std::filesystem;
  const fs::path shipped = SourceDir() / "assets";
  fs::create_directories(where / "Json");
  for (const auto& entry : fs::directory_iterator(shipped))
    if (entry.path().filename() != "Json") fs::create_directory_symlink(entry.path(), where / entry.path().filename());
  std::ofstream(where / "Json" / "Game_configuration.json") << configText;
  return where;
}

// The same with the shipped configuration as changed by `edit`.
inline std::filesystem::path AssetsWithEditedConfig(const std::filesystem::path& where,
                                                    const std::function<void(nlohmann::json&)>& edit) {
  std::ifstream in(SourceDir() / "assets" / "Json" / "Game_configuration.json");
  nlohmann::json config = nlohmann::json::parse(in);
  edit(config);
  return AssetsWithConfig(where, config.dump(2));
}

}  // namespace tb::test
