#include "app/simulate.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <memory>
#include <random>
#include <sstream>

#include "app/game_app.h"
#include "app/number_text.h"
#include "app/options.h"
#include "app/simulated_player.h"
#include "app/wiring.h"
#include "config/game_configurations.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/reset.h"
#include "engine/core/time.h"
#include "engine/engine.h"
#include "engine/physics/physics.h"
#include "engine/platform/ads.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/platform.h"
#include "engine/resources/resources.h"
#include "engine/scene/world.h"
#include "flow/game_loader.h"
#include "flow/game_state_manager.h"
#include "guns/gun_manager.h"
#include "guns/ibot.h"
#include "play/game_manager.h"
#include "scenes/play_scene.h"
#include "scoring/result_screen.h"
#include "scoring/score_board.h"

namespace tb {
namespace {

constexpr double kFrame = 1.0 / 60.0;  // seconds per simulated frame
constexpr double kAfterFinish = 3.0;   // seconds of LEVEL_FINISH for gifts in flight to land

struct LevelChoice {
  std::string text;  // as given, for the report
  int scene = 0;     // index in Game_Scenes
  int level = 0;     // index in GameLevels
};

struct Settings {
  std::vector<std::string> levels;
  int runs = 100;
  double accuracy = 0.5;
  double shotInterval = 1.2;
  unsigned long long seed = 1;
  std::string assets;
  std::string csv;
};

struct RunResult {
  int score = 0;    // the player's points
  int compare = 0;  // the target score, or the bot's points in a level against the bot
  int stars = 0;
  int shots = 0;
  int errors = 0;  // error lines logged during the run
};

bool ParseInt(const std::string& text, long long low, long long high, long long& out) {
  double d = 0;
  if (!ParseFiniteDouble(text, d) || d != std::floor(d) || d < static_cast<double>(low) ||
      d > static_cast<double>(high))
    return false;
  out = static_cast<long long>(d);
  return true;
}

const char* kUsage =
    "usage: tarrowby simulate --level SCENE:LEVEL [--level ...] [--runs N] [--accuracy P]\n"
    "                         [--shot-interval SECONDS] [--seed N] [--assets DIR] [--csv FILE]\n";

bool ParseSettings(const std::vector<std::string>& args, Settings& s, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (i + 1 >= args.size()) {
      error = a + " expects a value";
      return false;
    }
    const std::string& v = args[++i];
    long long n = 0;
    double d = 0;
    if (a == "--level") {
      s.levels.push_back(v);
    } else if (a == "--runs") {
      if (!ParseInt(v, 1, 1000000, n)) return error = "--runs expects a count from 1, got '" + v + "'", false;
      s.runs = static_cast<int>(n);
    } else if (a == "--accuracy") {
      if (!ParseFiniteDouble(v, d) || d < 0 || d > 1)
        return error = "--accuracy expects a share in [0, 1], got '" + v + "'", false;
      s.accuracy = d;
    } else if (a == "--shot-interval") {
      if (!ParseFiniteDouble(v, d) || d < 0 || d > 60)
        return error = "--shot-interval expects seconds in [0, 60], got '" + v + "'", false;
      s.shotInterval = d;
    } else if (a == "--seed") {
      if (!ParseInt(v, 0, 1LL << 52, n)) return error = "--seed expects a whole number, got '" + v + "'", false;
      s.seed = static_cast<unsigned long long>(n);
    } else if (a == "--assets") {
      s.assets = v;
    } else if (a == "--csv") {
      s.csv = v;
    } else {
      error = "unknown option '" + a + "'";
      return false;
    }
  }
  if (s.levels.empty()) {
    error = "--level SCENE:LEVEL is required";
    return false;
  }
  return true;
}

// Finds SCENE:LEVEL in the configuration; false with `error` naming what is missing.
bool ResolveLevel(const GameConfiguration& cfg, const std::string& text, LevelChoice& out, std::string& error) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
    error = "--level expects SCENE:LEVEL, got '" + text + "'";
    return false;
  }
  const std::string sceneText = text.substr(0, colon);
  const std::string levelText = text.substr(colon + 1);
  int scene = -1;
  for (std::size_t i = 0; i < cfg.Game_Scenes.size(); ++i)
    if (cfg.Game_Scenes[i].Id == sceneText) scene = static_cast<int>(i);
  long long number = 0;
  if (scene < 0 && ParseInt(sceneText, 1, static_cast<long long>(cfg.Game_Scenes.size()), number))
    scene = static_cast<int>(number) - 1;
  if (scene < 0) {
    error = "no scene '" + sceneText + "' (give its Id or its number from 1 to " +
            std::to_string(cfg.Game_Scenes.size()) + ")";
    return false;
  }
  const auto& levels = cfg.Game_Scenes[static_cast<std::size_t>(scene)].GameLevels;
  long long id = 0;
  if (!ParseInt(levelText, 0, 1LL << 30, id)) {
    error = "level '" + levelText + "' is not a level Id";
    return false;
  }
  for (std::size_t i = 0; i < levels.size(); ++i)
    if (levels[i].Id == id) {
      out = {text, scene, static_cast<int>(i)};
      return true;
    }
  error = "scene '" + cfg.Game_Scenes[static_cast<std::size_t>(scene)].Id + "' has no level " + levelText;
  return false;
}

// Resets the run-wide state and connects the services as a start of the game does, in `data`.
bool FreshGame(const Settings& s, const std::filesystem::path& data, unsigned long long seed, std::string& error) {
  ResetAllGlobalState();  // every run starts as a new process would
  Log::SetStderrLevel(LogLevel::Error);
  Random::Seed(seed);
  DataFolder::SetPath(data);
  Resources::SetRoot(s.assets);
  Network::SetOverride(true);
  Ads::SetService(std::make_unique<LocalAdsProvider>(LocalAdsMode::Ready));
  WireServices(Options{});
  GameConfigurations::Instance().Init("Json/Game_configuration");
  if (!GameConfigurations::Instance().game_config) {
    error = "the configuration in " + s.assets + " does not load (run check-config on it)";
    return false;
  }
  return true;
}

// One play of the level, from the scene load to a few seconds after its end.
bool PlayOnce(const Settings& s, const LevelChoice& choice, const std::filesystem::path& data, unsigned long long seed,
              RunResult& result, double& simulatedSeconds, std::string& error) {
  if (!FreshGame(s, data, seed, error)) return false;
  Log::ClearCaptured();
  GameLoader::Instance()->m_selectedSceneIdx = choice.scene;
  GameLoader::Instance()->m_selectedLevel = choice.level;
  GameStateManager::Instance()->set_m_gameState(WAITING_FOR_LOAD_GAME);
  World::RegisterScene("Experiment", BuildPlayScene);
  World::LoadSceneAsync("Experiment");
  Engine::Step(kFrame);

  std::mt19937_64 random(seed * 7919 + 17);
  const std::vector<SimulatedPlayer*> players = SimulatedPlayer::AttachToPlayerGuns(s.accuracy, s.shotInterval, random);
  if (players.empty()) {
    error = "level " + choice.text + " has no player gun";
    return false;
  }

  const GameLevel& level = GameConfigurations::Instance()
                               .game_config->Game_Scenes[static_cast<std::size_t>(choice.scene)]
                               .GameLevels[static_cast<std::size_t>(choice.level)];
  const double longest = 10.0 + std::max(0, level.LevelLimittedTime) + kAfterFinish;
  double finished = -1;
  double t = 0;
  for (; t < longest; t += kFrame) {
    Engine::Step(kFrame);
    if (finished < 0 && GameStateManager::Instance()->m_gameState() == LEVEL_FINISH) finished = t;
    if (finished >= 0 && t - finished >= kAfterFinish) break;
  }
  simulatedSeconds += t;
  if (finished < 0) {
    error = "level " + choice.text + " did not end within " + std::to_string(static_cast<int>(longest)) + " s";
    return false;
  }
  ScoreBoard* board = World::FindObjectOfType<ScoreBoard>();
  if (!board) {
    error = "level " + choice.text + " has no score board";
    return false;
  }
  result.score = board->GetPlayerScore();
  result.compare = GameManager::Instance()->m_isPlayWithBot ? board->GetBotScore() : level.LeveTargetScore;
  result.stars = ResultScreen::RateStars(result.score, result.compare);
  result.shots = 0;
  for (SimulatedPlayer* p : players) result.shots += p->shots;
  result.errors = Log::CountAtLeast(LogLevel::Error);
  return true;
}

double Share(int part, int whole) { return whole > 0 ? 100.0 * part / whole : 0.0; }

void PrintLevel(std::ostream& out, std::ostream& csv, const LevelChoice& choice, const GameLevel& level, bool bot,
                const std::vector<RunResult>& runs) {
  std::map<int, int> scores;
  int stars[4] = {};
  long sum = 0, shots = 0;
  std::vector<int> sorted;
  for (const RunResult& r : runs) {
    ++scores[r.score];
    ++stars[std::clamp(r.stars, 0, 3)];
    sum += r.score;
    shots += r.shots;
    sorted.push_back(r.score);
  }
  std::sort(sorted.begin(), sorted.end());
  const int n = static_cast<int>(runs.size());
  out << "level " << choice.text << ": " << level.LevelLimittedTime << " s, target " << level.LeveTargetScore
      << (bot ? ", against the bot (stars compare with its score)" : "") << "\n";
  out << std::fixed << std::setprecision(1);
  out << "  " << n << " runs, score mean " << static_cast<double>(sum) / n << ", median " << sorted[sorted.size() / 2]
      << ", min " << sorted.front() << ", max " << sorted.back() << ", shots per run " << static_cast<double>(shots) / n
      << "\n";
  out << "  score   runs   share\n";
  const int widest =
      std::max_element(scores.begin(), scores.end(), [](auto& a, auto& b) { return a.second < b.second; })->second;
  for (const auto& [score, count] : scores)
    out << "  " << std::setw(5) << score << "  " << std::setw(5) << count << "  " << std::setw(5) << Share(count, n)
        << "%  " << std::string(static_cast<std::size_t>(std::lround(40.0 * count / widest)), '#') << "\n";
  out << "  stars   runs   share\n";
  for (int k = 0; k <= 3; ++k)
    out << "  " << std::setw(5) << k << "  " << std::setw(5) << stars[k] << "  " << std::setw(5) << Share(stars[k], n)
        << "%\n";
  csv << std::fixed << std::setprecision(2);
  for (const auto& [score, count] : scores)
    csv << choice.text << ",score," << score << "," << count << "," << Share(count, n) << "\n";
  for (int k = 0; k <= 3; ++k)
    csv << choice.text << ",stars," << k << "," << stars[k] << "," << Share(stars[k], n) << "\n";
}

}  // namespace

int RunSimulateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Settings s;
  std::string error;
  if (!ParseSettings(args, s, error)) {
    err << "simulate: " << error << "\n" << kUsage;
    return 2;
  }
  if (s.assets.empty()) s.assets = GameApp::DefaultAssetRoot();
  std::error_code ec;
  if (!std::filesystem::is_directory(s.assets, ec)) {
    err << "simulate: asset folder '" << s.assets << "' does not exist (use --assets DIR)\n";
    return 1;
  }
  const auto data = std::filesystem::temp_directory_path() / ("tarrowby-simulate-" + std::to_string(::getpid()));
  std::filesystem::remove_all(data, ec);
  std::filesystem::create_directories(data, ec);

  std::vector<LevelChoice> choices;
  if (!FreshGame(s, data, s.seed, error)) {
    err << "simulate: " << error << "\n";
    return 1;
  }
  for (const std::string& text : s.levels) {
    LevelChoice c;
    if (!ResolveLevel(*GameConfigurations::Instance().game_config, text, c, error)) {
      err << "simulate: " << error << "\n";
      return 2;
    }
    choices.push_back(c);
  }

  std::ostringstream csv;
  csv << "level,kind,value,runs,share\n";
  std::ofstream perRun;
  if (!s.csv.empty()) {
    perRun.open(s.csv);
    if (!perRun) {
      err << "simulate: cannot write '" << s.csv << "'\n";
      return 1;
    }
    perRun << "level,run,seed,score,compare,stars,shots\n";
  }
  const auto start = std::chrono::steady_clock::now();
  double simulated = 0;
  int errors = 0;
  for (const LevelChoice& c : choices) {
    std::vector<RunResult> runs;
    bool bot = false;
    GameLevel level;
    for (int run = 0; run < s.runs; ++run) {
      const unsigned long long seed = s.seed + static_cast<unsigned long long>(run);
      RunResult r;
      if (!PlayOnce(s, c, data, seed, r, simulated, error)) {
        err << "simulate: " << error << "\n";
        std::filesystem::remove_all(data, ec);
        return 1;
      }
      bot = GameManager::Instance()->m_isPlayWithBot;
      level = *GameManager::Instance()->m_currentLevel;
      errors += r.errors;
      runs.push_back(r);
      if (perRun)
        perRun << c.text << "," << run + 1 << "," << seed << "," << r.score << "," << r.compare << "," << r.stars << ","
               << r.shots << "\n";
    }
    PrintLevel(out, csv, c, level, bot, runs);
    out << "\n";
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out << csv.str() << "\n";
  out << std::fixed << std::setprecision(1) << "simulated " << simulated << " s of play in " << wall
      << " s: " << std::setprecision(0) << (wall > 0 ? simulated / wall : 0) << " times real time\n";
  if (errors > 0)
    out << errors << " error lines were logged during the runs (run the level with --headless to see them)\n";
  ResetAllGlobalState();
  std::filesystem::remove_all(data, ec);
  return 0;
}

}  // namespace tb
