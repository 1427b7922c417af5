// The balance tool `tarrowby simulate`: plays levels headless many times with a scripted player and
// prints how the scores and stars of those runs spread, so content authors can tune a level's
// LevelLimittedTime and LeveTargetScore.
//   simulate --level SCENE:LEVEL [--level ...] [--runs N] [--accuracy P] [--shot-interval S]
//            [--frame-time S] [--seed N] [--assets DIR] [--csv FILE] [--jobs N]
//   simulate --curve [--accuracies P,P,...] [--runs N] [--shot-interval S] [--frame-time S] [--seed N]
//            [--assets DIR] [--csv FILE] [--jobs N]
// SCENE is a scene's Id or its 1-based number, LEVEL the level's Id. The scripted player plays as a
// person does (simulated_player.h): reaction, drag or joystick time, aim error and lead by skill P
// (default 0.5; 0.3 weak, 0.8 skilled), one or two thumbs on a two-gun level (--hands); --shot-interval
// adds a pause of at least S after each shot (default 0).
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

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace tb {

// Starts the game's services afresh for one headless run, as a new process would have them: the
// seed, a data folder of the run's own, sprites read for their sizes only, the network up, local
// ads that are always ready and the ad service started (a run skips the logo that starts it).
void StartHeadlessRun(const std::string& assets, const std::filesystem::path& data, unsigned long long seed);

// `args` are the words after "simulate".
int RunSimulateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tb
