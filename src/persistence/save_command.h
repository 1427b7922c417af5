// The support subcommand `tarrowby save ...`: prints a save file as JSON, or writes one from JSON.
//   save dump FILE          the tree of FILE as JSON on `out`
//   save write JSON FILE    JSON is a file path, or the JSON text itself when it starts with '{'
// Returns 0 on success, 1 when a file cannot be read, parsed or written (one line on `err`), 2 on bad usage.
#pragma once

#include <ostream>

namespace tb {

// argv[0] is the word "save"; argv[1] the action.
int RunSaveCommand(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace tb
