// The balance tool `tarrowby simulate`: plays levels headless many times with a scripted player and
// prints how the scores and stars of those runs spread, so content authors can tune a level's
// LevelLimittedTime and LeveTargetScore.
//   simulate --level SCENE:LEVEL [--level ...] [--runs N] [--accuracy P] [--shot-interval S]
//            [--seed N] [--assets DIR] [--csv FILE]
// SCENE is a scene's Id or its 1-based number, LEVEL the level's Id. The player shoots whenever
// its gun is free and at least S seconds (default 1.2: a grab, a pull and a release) have passed; a shot is
// aimed to meet the nearest enemy with probability P (default 0.5), else off by 10 to 35 degrees.
// Runs use a throw-away data folder (nothing of the player's is read or written) and decline every
// continue offer. Returns 0, 1 when the game cannot be set up, 2 on bad usage (one line on `err`).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tb {

// `args` are the words after "simulate".
int RunSimulateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tb
