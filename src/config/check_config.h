// `tarrowby check-config FILE [--assets DIR]`: reads a configuration file as the game would and
// runs the content checks on it, so an author sees every problem, each with its JSON path.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace tb {

// Checks `file`. Problems (reading errors, ignored miscased keys, content checks) go to `err`, one
// per line as "FILE: <json path>: <what>", followed by a count; returns 1. A file that cannot be
// read gives one line on `err` and 1. Otherwise one summary line on `out`, e.g.
// "ok: 4 scenes, 30 levels, 5 guns, 25 enemies", and 0. An empty `assetRoot` skips the checks of
// resource files, and the summary says so.
int RunCheckConfig(const std::string& file, const std::filesystem::path& assetRoot, std::ostream& out,
                   std::ostream& err);

// The asset root of a configuration at <root>/Json/<name>.json is <root>; for a file anywhere else
// the result is empty.
std::filesystem::path DefaultAssetRoot(const std::filesystem::path& file);

// The command's arguments after "check-config": FILE, optionally "--assets DIR" (before or after
// FILE). Without --assets the root is DefaultAssetRoot(FILE). Returns the exit code; 2 for a usage
// error.
int RunCheckConfigCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tb
