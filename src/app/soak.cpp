#include "app/soak.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <random>

#include "app/game_app.h"
#include "app/number_text.h"
#include "app/options.h"
#include "app/simulated_player.h"
#include "engine/backends/headless/headless_backend.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/platform/input.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"
#include "flow/game_state_manager.h"

namespace tb {
namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kSettle = 1.0;          // seconds a screen is shown before the player taps it
constexpr double kStuckSeconds = 120.0;  // a level that has not ended after this long is stuck
constexpr int kTapFinger = 9;
constexpr int kErrorsShown = 5;

struct Settings {
  long levels = 1000;
  unsigned long long seed = 1;
  std::string assets;
  double maxGrowthMb = 24;
  double accuracy = 0.6;
  bool help = false;
};

const char* kUsage =
    "usage: tarrowby soak [LEVELS | --levels N] [--seed N] [--assets DIR] [--max-growth-mb M] [--accuracy P]\n";

bool ParseSettings(const std::vector<std::string>& args, Settings& s, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      s.help = true;
      continue;
    }
    // A bare first argument is the level count, as scripts/soak takes it.
    const bool bareCount = i == 0 && !a.empty() && a[0] != '-';
    if (!bareCount && i + 1 >= args.size()) return error = a + " expects a value", false;
    const std::string& v = bareCount ? a : args[++i];
    double d = 0;
    const bool number = ParseFiniteDouble(v, d);
    if (bareCount || a == "--levels") {
      if (!number || d != std::floor(d) || d < 1 || d > 1e7)
        return error = "--levels expects a count from 1, got '" + v + "'", false;
      s.levels = static_cast<long>(d);
    } else if (a == "--seed") {
      if (!number || d != std::floor(d) || d < 0 || d > 0x1p52)
        return error = "--seed expects a whole number, got '" + v + "'", false;
      s.seed = static_cast<unsigned long long>(d);
    } else if (a == "--assets") {
      s.assets = v;
    } else if (a == "--max-growth-mb") {
      if (!number || d < 0) return error = "--max-growth-mb expects megabytes, got '" + v + "'", false;
      s.maxGrowthMb = d;
    } else if (a == "--accuracy") {
      if (!number || d < 0 || d > 1) return error = "--accuracy expects a share in [0, 1], got '" + v + "'", false;
      s.accuracy = d;
    } else {
      return error = "unknown option '" + a + "'", false;
    }
  }
  return true;
}

// Resident memory of this process in megabytes (0 where /proc is not there).
double ResidentMb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The centre of the first active object named `name`, when one is shown.
bool VisibleCenter(const char* name, Vec2& at) {
  SceneObject* o = World::Find(name);
  if (!o) return false;
  at = Ui::RectOf(o).center();
  return true;
}

// One soak: the player's taps through the flow, level counting, error counting and the memory
// samples, and the verdict at the end.
class SoakRun {
 public:
  SoakRun(const Settings& s, std::ostream& out, std::ostream& err)
      : s_(s),
        out_(out),
        err_(err),
        random_(s.seed * 31 + 7),
        warmup_(std::max(2L, s.levels / 10)),
        sampleEvery_(std::max(1L, s.levels / 50)) {}

  // Plays frames until enough levels have ended, a level is stuck or the game stops.
  void Play(Options& o, HeadlessBackend& backend, int& code) {
    out_ << std::fixed << std::setprecision(1);
    const double start = ResidentMb();
    out_ << "soak: " << s_.levels << " levels; resident memory " << start << " MB at start\n";
    while (finished_ < s_.levels) {
      const double now = Time::timeAsDouble();
      const GAME_STATE state = GameStateManager::Instance()->m_gameState();
      if (state != lastState_) NoteNewState(state, now);
      if (now - lastFinish_ > kStuckSeconds) {
        why_ = "no level ended for " + std::to_string(static_cast<int>(kStuckSeconds)) + " s (state " +
               std::string(GameStateName(state)) + ")";
        break;
      }
      if (tapUp_) {
        Input::FeedTouchUp(kTapFinger, tapAt_);
        tapUp_ = false;
      } else if (now - stateSince_ >= kSettle && now - lastTap_ >= kSettle) {
        TapWhatIsShown(state);
      }
      if (state == GAME_PLAY) SimulatedPlayer::AttachToPlayerGuns(s_.accuracy, 1.2, random_);
      if (!GameApp::Frame(o, backend, code)) {
        why_ = "the game stopped (exit code " + std::to_string(code) + ")";
        break;
      }
    }
  }

  // Counts (and shows the first few of) the errors logged since the last count, then forgets the
  // lines, so the log's own memory does not count as the game's.
  void CountErrors() {
    for (const auto& line : Log::Captured()) {
      if (line.level != LogLevel::Error) continue;
      ++errors_;
      if (shown_++ < kErrorsShown) err_ << "soak: level " << finished_ << ": " << line.text << "\n";
    }
    Log::ClearCaptured();
  }

  // The summary line and the verdict: the command's exit code.
  int Report() {
    const double growth = last_ - baseline_;
    out_ << "soak: " << finished_ << " levels in " << std::setprecision(0) << Time::timeAsDouble()
         << " s of play; resident " << std::setprecision(1) << baseline_ << " MB after " << warmup_ << " levels, peak "
         << peak_ << " MB, end " << last_ << " MB (growth " << growth << " MB, bound " << s_.maxGrowthMb << " MB); "
         << errors_ << " errors logged\n";
    if (why_.empty() && errors_ > 0) why_ = std::to_string(errors_) + " errors were logged";
    if (why_.empty() && finished_ >= warmup_ && growth > s_.maxGrowthMb)
      why_ = "resident memory grew by " + std::to_string(growth) + " MB";
    if (!why_.empty()) {
      err_ << "soak: failed: " << why_ << "\n";
      return 1;
    }
    out_ << "soak: passed\n";
    return 0;
  }

 private:
  // A level that has just ended is counted, its errors too, and memory is sampled.
  void NoteNewState(GAME_STATE state, double now) {
    if (state == LEVEL_FINISH) {
      ++finished_;
      lastFinish_ = now;
      resultAnswered_ = false;
      CountErrors();
      const double rss = ResidentMb();
      peak_ = std::max(peak_, rss);
      last_ = rss;
      if (finished_ == warmup_) baseline_ = rss;
      if (finished_ % sampleEvery_ == 0 || finished_ == s_.levels)
        out_ << "soak: level " << finished_ << " at " << std::setprecision(0) << now << " s, resident "
             << std::setprecision(1) << rss << " MB" << std::endl;  // progress shows as it goes
    }
    lastState_ = state;
    stateSince_ = now;
  }

  // The player's answer to the screen that has been shown for a while.
  void TapWhatIsShown(GAME_STATE state) {
    Vec2 at{};
    if (state == WATING_FOR_GAME_INTRO && VisibleCenter("SkipButton", at)) {
      Tap(at);
    } else if (state == WAITNG_FOR_SELECTING_SCENE_AND_LEVEL) {
      const std::vector<SceneObject*> open = World::FindObjectsWithTag("LevelButton");
      if (!open.empty()) {
        std::uniform_int_distribution<std::size_t> pick(0, open.size() - 1);
        Tap(Ui::RectOf(open[pick(random_)]).center());
      }
    } else if (state == LEVEL_FINISH && !resultAnswered_) {
      // A continue offer is declined; on the result screen: next level or replay, and every
      // tenth level back to the selection screen.
      if (VisibleCenter("NoButton", at)) {
        Tap(at);
      } else if (VisibleCenter(finished_ % 10 == 0 ? "MainMenuButton" : "ReplayButton", at)) {
        Tap(at);
        resultAnswered_ = true;
      }
    }
  }

  // Puts the finger down now; it lifts in the next frame.
  void Tap(Vec2 at) {
    Input::FeedTouchDown(kTapFinger, at);
    tapAt_ = at;
    tapUp_ = true;
    lastTap_ = Time::timeAsDouble();
  }

  const Settings& s_;
  std::ostream& out_;
  std::ostream& err_;
  std::mt19937_64 random_;
  const long warmup_;
  const long sampleEvery_;
  long finished_ = 0, errors_ = 0;
  double baseline_ = 0, peak_ = 0, last_ = 0, lastFinish_ = 0, stateSince_ = 0, lastTap_ = -1;  // MB; s
  GAME_STATE lastState_ = GAME_LOGO;
  bool tapUp_ = false, resultAnswered_ = true;
  Vec2 tapAt_{};
  std::string why_;  // why the soak failed; empty while it has not
  int shown_ = 0;    // errors shown so far
};

}  // namespace

int RunSoakCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Settings s;
  std::string error;
  if (!ParseSettings(args, s, error)) {
    err << "soak: " << error << "\n" << kUsage;
    return 2;
  }
  if (s.help) {
    out << kUsage;
    return 0;
  }
  const auto data = std::filesystem::temp_directory_path() / ("tarrowby-soak-" + std::to_string(::getpid()));
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  std::filesystem::create_directories(data, ec);

  Options o;
  o.headless = true;
  o.cheat = true;  // 10 s levels
  o.seedGiven = true;
  o.seed = s.seed;
  o.dataDir = data.string();
  o.assetsDir = s.assets;
  if (!GameApp::Boot(o, error)) {
    err << "soak: " << error << "\n";
    return 1;
  }
  Log::SetStderrLevel(LogLevel::Error);
  HeadlessBackend backend(kFrame);
  BackendConfig config;
  config.width = 1920;
  config.height = 1080;
  backend.Init(config);

  SoakRun run(s, out, err);
  int code = 0;
  run.Play(o, backend, code);
  GameApp::Finish(o, backend, code);
  run.CountErrors();
  std::filesystem::remove_all(data, ec);
  return run.Report();
}

}  // namespace tb
