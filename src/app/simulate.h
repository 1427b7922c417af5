// The balance tool `tarrowby simulate`: plays levels headless many times with a scripted player and
// prints how the scores and stars of those runs spread, so content authors can tune a level's
// LevelLimittedTime and LeveTargetScore.
//   simulate --level SCENE:LEVEL [--level ...] [--runs N] [--accuracy P] [--shot-interval S]
//            [--frame-time S] [--seed N] [--assets DIR] [--csv FILE] [--jobs N]
//   simulate --curve [--accuracies P,P,...] [--runs N] [--shot-interval S] [--frame-time S] [--seed N]
//            [--assets DIR] [--csv FILE] [--jobs N]
// SCENE is a scene's Id or its 1-based number, LEVEL the level's Id. The player shoots whenever
// its gun is free and at least S seconds (default 1.2: a grab, a pull and a release) have passed; a shot is
// aimed to meet the nearest enemy with probability P (default 0.5), else off by 10 to 35 degrees.
// Frames last --frame-time seconds (default 1/60), so a level can be played as a 30 or 120 Hz phone
// plays it.
// --curve plays every level of the game at each accuracy (default 0.3, 0.5, 0.8; 50 runs unless
// --runs says otherwise) and prints the
// difficulty curve: win, three-star, median score against the target, and the share of narrow losses
// and near-misses (where the continue offers come); --csv then writes that table as CSV (otherwise
// one row per run). Run k of a level always has seed + k, so figures do not depend on which levels or
// how many worker processes (--jobs, default half the cores up to 8) take part.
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
