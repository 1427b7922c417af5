// The long-run check `tarrowby soak`: the whole game, headless, through its real flow and taps
// (intro skipped, a level picked on the selection screen, played by the scripted player, continue
// offers declined, then the result screen's next-level-or-replay button, and every tenth level back
// to the selection screen), level after level, with the resident memory sampled.
//   soak [LEVELS | --levels N] [--seed N] [--assets DIR] [--max-growth-mb M] [--accuracy P]
// Levels last 10 s (the --cheat length). Memory is measured after every level; the growth from
// the end of the warm-up (the first tenth of the levels, at least 2) to the end must stay within M
// (default 24) MB. Prints one line per sample and a summary. Exit 0 when every level ended, no
// error was logged and memory stayed within the bound; 1 otherwise (the summary says why); 2 on
// bad usage; --help prints the usage. Run it in an AddressSanitizer build to have leaks reported at exit.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tb {

int RunSoakCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tb
