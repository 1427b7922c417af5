#include "app/soak.h"

#include <unistd.h>

#include <algorithm>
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
};

bool ParseSettings(const std::vector<std::string>& args, Settings& s, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (i + 1 >= args.size()) return error = a + " expects a value", false;
    const std::string& v = args[++i];
    double d = 0;
    const bool number = ParseFiniteDouble(v, d);
    if (a == "--levels") {
      if (!number || d != static_cast<long>(d) || d < 1 || d > 1e7)
        return error = "--levels expects a count from 1, got '" + v + "'", false;
      s.levels = static_cast<long>(d);
    } else if (a == "--seed") {
      if (!number || d != static_cast<long>(d) || d < 0)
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

}  // namespace

int RunSoakCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Settings s;
  std::string error;
  if (!ParseSettings(args, s, error)) {
    err << "soak: " << error << "\n"
        << "usage: tarrowby soak [--levels N] [--seed N] [--assets DIR] [--max-growth-mb M] [--accuracy P]\n";
    return 2;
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

  std::mt19937_64 random(s.seed * 31 + 7);
  const long warmup = std::max(2L, s.levels / 10);
  const long sampleEvery = std::max(1L, s.levels / 50);
  long finished = 0, errors = 0;
  double baseline = 0, peak = 0, last = 0, lastFinish = 0, stateSince = 0, lastTap = -1;
  GAME_STATE lastState = GAME_LOGO;
  bool tapUp = false, resultAnswered = true;
  Vec2 tapAt{};
  std::string why;
  int code = 0;
  out << std::fixed << std::setprecision(1);
  const double start = ResidentMb();
  out << "soak: " << s.levels << " levels; resident memory " << start << " MB at start\n";

  // Counts (and shows the first few of) the errors logged since the last count, then forgets the
  // lines, so the log's own memory does not count as the game's.
  int shown = 0;
  auto countErrors = [&] {
    for (const auto& line : Log::Captured()) {
      if (line.level != LogLevel::Error) continue;
      ++errors;
      if (shown++ < kErrorsShown) err << "soak: level " << finished << ": " << line.text << "\n";
    }
    Log::ClearCaptured();
  };
  auto tap = [&](Vec2 at) {
    Input::FeedTouchDown(kTapFinger, at);
    tapAt = at;
    tapUp = true;
    lastTap = Time::timeAsDouble();
  };
  while (finished < s.levels) {
    const double now = Time::timeAsDouble();
    const GAME_STATE state = GameStateManager::Instance()->m_gameState();
    if (state != lastState) {
      if (state == LEVEL_FINISH) {
        ++finished;
        lastFinish = now;
        resultAnswered = false;
        countErrors();
        const double rss = ResidentMb();
        peak = std::max(peak, rss);
        last = rss;
        if (finished == warmup) baseline = rss;
        if (finished % sampleEvery == 0 || finished == s.levels)
          out << "soak: level " << finished << " at " << std::setprecision(0) << now << " s, resident "
              << std::setprecision(1) << rss << " MB" << std::endl;  // progress shows as it goes
      }
      lastState = state;
      stateSince = now;
    }
    if (now - lastFinish > kStuckSeconds) {
      why = "no level ended for " + std::to_string(static_cast<int>(kStuckSeconds)) + " s (state " +
            std::string(GameStateName(state)) + ")";
      break;
    }
    if (tapUp) {
      Input::FeedTouchUp(kTapFinger, tapAt);
      tapUp = false;
    } else if (now - stateSince >= kSettle && now - lastTap >= kSettle) {
      Vec2 at{};
      if (state == WATING_FOR_GAME_INTRO && VisibleCenter("SkipButton", at)) {
        tap(at);
      } else if (state == WAITNG_FOR_SELECTING_SCENE_AND_LEVEL) {
        const std::vector<SceneObject*> open = World::FindObjectsWithTag("LevelButton");
        if (!open.empty()) {
          std::uniform_int_distribution<std::size_t> pick(0, open.size() - 1);
          tap(Ui::RectOf(open[pick(random)]).center());
        }
      } else if (state == LEVEL_FINISH && !resultAnswered) {
        // A continue offer is declined; on the result screen: next level or replay, and every
        // tenth level back to the selection screen.
        if (VisibleCenter("NoButton", at)) {
          tap(at);
        } else if (VisibleCenter(finished % 10 == 0 ? "MainMenuButton" : "ReplayButton", at)) {
          tap(at);
          resultAnswered = true;
        }
      }
    }
    if (state == GAME_PLAY) SimulatedPlayer::AttachToPlayerGuns(s.accuracy, 1.2, random);
    if (!GameApp::Frame(o, backend, code)) {
      why = "the game stopped (exit code " + std::to_string(code) + ")";
      break;
    }
  }
  GameApp::Finish(o, backend, code);
  countErrors();
  std::filesystem::remove_all(data, ec);

  const double growth = last - baseline;
  out << "soak: " << finished << " levels in " << std::setprecision(0) << Time::timeAsDouble()
      << " s of play; resident " << std::setprecision(1) << baseline << " MB after " << warmup << " levels, peak "
      << peak << " MB, end " << last << " MB (growth " << growth << " MB, bound " << s.maxGrowthMb << " MB); " << errors
      << " errors logged\n";
  if (why.empty() && errors > 0) why = std::to_string(errors) + " errors were logged";
  if (why.empty() && finished >= warmup && growth > s.maxGrowthMb)
    why = "resident memory grew by " + std::to_string(growth) + " MB";
  if (!why.empty()) {
    err << "soak: failed: " << why << "\n";
    return 1;
  }
  out << "soak: passed\n";
  return 0;
}

}  // namespace tb
