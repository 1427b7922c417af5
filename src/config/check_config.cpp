/*
 * Checks a configuration file for its author and turns the findings into text and an exit code.
 * RunCheckConfigCommand sorts the arguments and settles the asset root, then RunCheckConfig reads
 * and parses the file and gathers the findings of four sources in one list. The content, path and
 * lint checks need a parsed configuration, so a file with reading errors shows just the reader's
 * findings until those are gone. An empty list at the end is what makes the run succeed.
 */
#include "config/check_config.h"

#include <filesystem>

#include "config/config_lint.h"
#include "config/config_reader.h"
#include "config/config_validation.h"
#include "config/enemy_paths.h"
#include "engine/platform/file_read.h"

namespace tb {
namespace {

std::string Counted(std::size_t n, const char* singular, const char* plural) {
  return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

// The whole file as bytes; false with a reason when it cannot be read. Read with plain system calls,
// so a failing disk gives a reason instead of an exception.
bool ReadFile(const std::string& file, std::string& text, std::string& reason) {
  // A missing file gets a fixed reason and a folder its own; other failures keep whatever
  // ReadWholeFile left in reason.
  switch (ReadWholeFile(file, kMaxContentFileBytes, text, reason)) {
    case FileRead::kOk:
      return true;
    case FileRead::kMissing:
      reason = "no such file";
      return false;
    case FileRead::kNotAFile:
      if (std::filesystem::is_directory(file)) reason = "is a folder";
      return false;
    default:
      return false;
  }
}

}  // namespace

int RunCheckConfig(const std::string& file, const std::filesystem::path& assetRoot, std::ostream& out,
                   std::ostream& err) {
  std::string text;
  std::string reason;
  if (!ReadFile(file, text, reason)) {
    err << "cannot read " << file << ": " << reason << "\n";
    return 1;
  }

  ConfigLoadResult result = ParseGameConfiguration(text);
  std::vector<std::string> problems = std::move(result.errors);
  problems.insert(problems.end(), result.warnings.begin(), result.warnings.end());
  if (result.config) {
    std::vector<std::string> content = ValidateConfiguration(*result.config, assetRoot, FileCheck::kExistAndRead);
    problems.insert(problems.end(), content.begin(), content.end());
    std::vector<std::string> paths = CheckEnemyPaths(*result.config, assetRoot);
    problems.insert(problems.end(), paths.begin(), paths.end());
    // Lint gets the raw text, because a key given twice has already collapsed to one in the parsed
    // configuration.
    std::vector<std::string> lint = LintConfigurationText(text);
    problems.insert(problems.end(), lint.begin(), lint.end());
  }

  // Reader warnings are in the list too, so a single miscased key is enough for exit code 1.
  if (!problems.empty()) {
    for (const std::string& problem : problems) err << file << ": " << problem << "\n";
    err << file << ": " << Counted(problems.size(), "problem", "problems") << "\n";
    return 1;
  }

  // The pointer is set here: the reader withholds the configuration only together with at least
  // one error, which would have returned above.
  const GameConfiguration& config = *result.config;
  std::size_t levels = 0;
  std::size_t enemies = 0;
  for (const GameScene& scene : config.Game_Scenes) {
    levels += scene.GameLevels.size();
    enemies += scene.Enemies.size();
  }
  out << "ok: " << Counted(config.Game_Scenes.size(), "scene", "scenes") << ", " << Counted(levels, "level", "levels")
      << ", " << Counted(config.Guns.size(), "gun", "guns") << ", " << Counted(enemies, "enemy", "enemies");
  if (assetRoot.empty()) out << " (resource files not checked: no asset root)";
  out << "\n";
  return 0;
}

std::filesystem::path DefaultAssetRoot(const std::filesystem::path& file) {
  // Made absolute first, so that game.json given from inside /data/Json still has a folder to look
  // at: /data/Json/game.json gives /data. The name Json is compared with exact case.
  const std::filesystem::path absolute = std::filesystem::absolute(file).lexically_normal();
  const std::filesystem::path folder = absolute.parent_path();
  if (folder.filename() != "Json") return {};
  return folder.parent_path();
}

int RunCheckConfigCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string file;
  std::filesystem::path assets;
  bool assetsGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--assets") {
      if (i + 1 >= args.size()) {
        err << "check-config: --assets needs a folder\n";
        return 2;
      }
      assets = args[++i];
      assetsGiven = true;
    } else if (file.empty()) {
      file = args[i];
    } else {
      err << "check-config: unexpected argument " << args[i] << "\n";
      return 2;
    }
  }
  if (file.empty()) {
    err << "usage: tarrowby check-config FILE [--assets DIR]\n";
    return 2;
  }
  // The flag, not an empty path, decides: an explicit empty folder stays empty and no default is
  // derived.
  if (!assetsGiven) assets = DefaultAssetRoot(file);
  return RunCheckConfig(file, assets, out, err);
}

}  // namespace tb
