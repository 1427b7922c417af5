#include "app/simulate.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>

#include "ads/ads_manager.h"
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
#include "engine/platform/file_read.h"
#include "engine/platform/platform.h"
#include "engine/resources/resources.h"
#include "engine/scene/world.h"
#include "flow/game_loader.h"
#include "flow/game_state_manager.h"
#include "flow/names.h"
#include "guns/gun_manager.h"
#include "guns/ibot.h"
#include "play/game_manager.h"
#include "scenes/play_scene.h"
#include "scoring/result_screen.h"
#include "scoring/score_board.h"
#include "scoring/star_manager.h"
#include "screens/message_box.h"

namespace tb {

void StartHeadlessRun(const std::string& assets, const std::filesystem::path& data, unsigned long long seed) {
  ResetAllGlobalState();  // every run starts as a new process would
  Log::SetStderrLevel(LogLevel::Error);
  Random::Seed(seed);
  DataFolder::SetPath(data);
  Resources::SetRoot(assets);
  Resources::SetDecodePixels(false);
  Resources::SetKeepAcrossResets(true);
  Network::SetOverride(true);
  Ads::SetService(std::make_unique<LocalAdsProvider>(LocalAdsMode::Ready));
  WireServices(Options{});
  // The game starts its ad service with the logo, which a run skips: ads can be offered as in play.
  if (AdsManager* ads = AdsManager::Instance()) ads->InitAdSDK(false);
}

namespace {

constexpr double kFrame = 1.0 / 60.0;  // default seconds per simulated frame
constexpr double kAfterFinish = 3.0;   // seconds of LEVEL_FINISH for gifts in flight to land

struct LevelChoice {
  std::string text;  // as given, for the report
  int scene = 0;     // index in Game_Scenes
  int level = 0;     // index in GameLevels
};

struct Settings {
  std::vector<std::string> levels;
  bool curve = false;  // every level of the game at each of `accuracies`
  bool help = false;
  std::vector<double> accuracies{0.3, 0.5, 0.8};
  int jobs = 0;    // worker processes; 0 picks from the machine's cores
  int runs = 100;  // 50 for --curve unless given
  bool runsGiven = false;
  double accuracy = 0.5;
  double shotInterval = 0;    // extra pause between shots; 0 plays at the player's own pace
  int hands = 2;              // a two-gun level with both thumbs, or with one moving between the guns
  double frameTime = kFrame;  // seconds per frame: a phone's display rate (1/120, 1/30) plays as it would
  unsigned long long seed = 1;
  std::string assets;
  std::string csv;
};

struct RunResult {
  int score = 0;    // the player's points
  int compare = 0;  // the target score, or the bot's points in a level against the bot
  int stars = 0;    // RateStars of score against compare, as the result screen shows them
  int shots = 0;
  int errors = 0;          // error lines logged during the run
  bool bot = false;        // played against the bot
  bool completed = false;  // the game's own verdict at the end of the level
  float starEarned = 0;    // the star economy's rating (a win against the bot is 3)
  bool offer = false;      // the end of the level made a continue offer (star or ad)
  double simulated = 0;    // seconds of play simulated, countdown and after-time included
};

// One play to make: which level, how well the player aims and which seed.
struct Job {
  int choice = 0;  // index in the resolved levels
  double accuracy = 0.5;
  int hands = 2;
  int run = 0;  // 0-based within its level and accuracy
  unsigned long long seed = 0;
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
    "usage: tarrowby simulate --level SCENE:LEVEL [--level ...] [--runs N] [--accuracy P] [--hands 1|2]\n"
    "                         [--shot-interval SECONDS] [--frame-time SECONDS] [--seed N] [--assets DIR]\n"
    "                         [--csv FILE] [--jobs N]\n"
    "       tarrowby simulate --curve [--accuracies P,P,...] [--runs N] [--shot-interval SECONDS]\n"
    "                         [--frame-time SECONDS] [--seed N] [--assets DIR] [--csv FILE] [--jobs N]\n";

bool ParseSettings(const std::vector<std::string>& args, Settings& s, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--curve") {  // takes no value
      s.curve = true;
      continue;
    }
    if (a == "--help" || a == "-h") {
      s.help = true;
      continue;
    }
    if (i + 1 >= args.size()) {
      error = a + " expects a value";
      return false;
    }
    const std::string& v = args[++i];
    long long n = 0;
    double d = 0;
    if (a == "--level") {
      s.levels.push_back(v);
    } else if (a == "--accuracies") {
      s.accuracies.clear();
      std::stringstream list(v);
      std::string item;
      while (std::getline(list, item, ','))
        if (!ParseFiniteDouble(item, d) || d < 0 || d > 1)
          return error = "--accuracies expects shares in [0, 1] separated by commas, got '" + v + "'", false;
        else
          s.accuracies.push_back(d);
      if (s.accuracies.empty()) return error = "--accuracies expects at least one share", false;
    } else if (a == "--jobs") {
      if (!ParseInt(v, 1, 256, n)) return error = "--jobs expects a count from 1 to 256, got '" + v + "'", false;
      s.jobs = static_cast<int>(n);
    } else if (a == "--runs") {
      if (!ParseInt(v, 1, 1000000, n)) return error = "--runs expects a count from 1, got '" + v + "'", false;
      s.runs = static_cast<int>(n);
      s.runsGiven = true;
    } else if (a == "--accuracy") {
      if (!ParseFiniteDouble(v, d) || d < 0 || d > 1)
        return error = "--accuracy expects a share in [0, 1], got '" + v + "'", false;
      s.accuracy = d;
    } else if (a == "--hands") {
      if (!ParseInt(v, 1, 2, n)) return error = "--hands expects 1 or 2, got '" + v + "'", false;
      s.hands = static_cast<int>(n);
    } else if (a == "--shot-interval") {
      if (!ParseFiniteDouble(v, d) || d < 0 || d > 60)
        return error = "--shot-interval expects seconds in [0, 60], got '" + v + "'", false;
      s.shotInterval = d;
    } else if (a == "--frame-time") {
      if (!ParseFiniteDouble(v, d) || d < 0.001 || d > 0.25)
        return error = "--frame-time expects seconds in [0.001, 0.25], got '" + v + "'", false;
      s.frameTime = d;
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
  if (s.help) return true;
  if (s.levels.empty() && !s.curve) {
    error = "--level SCENE:LEVEL or --curve is required";
    return false;
  }
  if (s.curve && !s.runsGiven) s.runs = 50;
  if (!s.levels.empty() && s.curve) {
    error = "--curve plays every level; give it without --level";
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

// The configuration as the first run read it: later runs get a copy instead of reading, checking
// and ordering the file again. Content does not change during a simulation.
std::unique_ptr<const GameConfiguration>& LoadedConfiguration() {
  static std::unique_ptr<const GameConfiguration> loaded;
  return loaded;
}

// Resets the run-wide state and connects the services as a start of the game does, in `data`.
// The asset cache and the configuration survive from run to run (nothing changes them), and
// sprites are read for their sizes only, since nothing is drawn.
bool FreshGame(const Settings& s, const std::filesystem::path& data, unsigned long long seed, std::string& error) {
  StartHeadlessRun(s.assets, data, seed);
  GameConfigurations& configurations = GameConfigurations::Instance();
  if (LoadedConfiguration()) {
    configurations.game_config = std::make_unique<const GameConfiguration>(*LoadedConfiguration());
    return true;
  }
  configurations.Init("Json/Game_configuration");
  if (!configurations.game_config) {
    error = "the configuration in " + s.assets + " does not load (run check-config on it)";
    return false;
  }
  LoadedConfiguration() = std::make_unique<const GameConfiguration>(*configurations.game_config);
  return true;
}

// Leaves the process as a fresh one: no kept assets, no kept configuration.
void ForgetContent() {
  Resources::SetKeepAcrossResets(false);
  LoadedConfiguration().reset();
  ResetAllGlobalState();
}

// One play of the level, from the scene load to a few seconds after its end.
bool PlayOnce(const Settings& s, const LevelChoice& choice, const std::filesystem::path& data, const Job& job,
              RunResult& result, std::string& error) {
  const unsigned long long seed = job.seed;
  if (!FreshGame(s, data, seed, error)) return false;
  Log::ClearCaptured();
  GameLoader::Instance()->m_selectedSceneIdx = choice.scene;
  GameLoader::Instance()->m_selectedLevel = choice.level;
  GameStateManager::Instance()->set_m_gameState(WAITING_FOR_LOAD_GAME);
  World::RegisterScene(kPlaySceneName, BuildPlayScene);
  World::LoadSceneAsync(kPlaySceneName);
  Engine::Step(s.frameTime);

  std::mt19937_64 random(seed * 7919 + 17);
  const std::vector<SimulatedPlayer*> players =
      SimulatedPlayer::AttachToPlayerGuns(job.accuracy, s.shotInterval, random, job.hands);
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
  bool offered = false;
  // Frames are counted, and the time made from the count, so that no rounding piles up over a level.
  for (long frame = 1; t < longest; ++frame) {
    Engine::Step(s.frameTime);
    if (finished < 0 && GameStateManager::Instance()->m_gameState() == LEVEL_FINISH) {
      finished = t;
      // The end of the level has just decided: an offer shows the message box in this frame.
      const MessageBox* box = GameManager::Instance()->m_messageBox.get();
      offered = box && box->isShown();
    }
    if (finished >= 0 && t - finished >= kAfterFinish) break;
    t = static_cast<double>(frame) * s.frameTime;
  }
  result.simulated = t;
  if (finished < 0) {
    error = "level " + choice.text + " did not end within " + std::to_string(static_cast<int>(longest)) + " s";
    return false;
  }
  ScoreBoard* board = World::FindObjectOfType<ScoreBoard>();
  if (!board) {
    error = "level " + choice.text + " has no score board";
    return false;
  }
  GameManager* manager = GameManager::Instance();
  result.score = board->GetPlayerScore();
  result.bot = manager->m_isPlayWithBot;
  result.compare = result.bot ? board->GetBotScore() : level.LeveTargetScore;
  result.stars = ResultScreen::RateStars(result.score, result.compare);
  result.completed = manager->m_isLevelCompleted;
  result.starEarned = StarManager::Instance().GetStarInfo().starEarned;
  result.offer = offered;
  result.shots = 0;
  for (SimulatedPlayer* p : players) result.shots += p->shots;
  result.errors = Log::CountAtLeast(LogLevel::Error);
  return true;
}

// Results travel from a worker process to the parent as one text line per run.
void WriteResult(std::ostream& out, std::size_t index, const RunResult& r) {
  out << "R " << index << ' ' << r.score << ' ' << r.compare << ' ' << r.stars << ' ' << r.shots << ' ' << r.errors
      << ' ' << r.bot << ' ' << r.completed << ' ' << std::setprecision(9) << r.starEarned << ' ' << r.offer << ' '
      << std::setprecision(17) << r.simulated << '\n';
}

bool ReadResult(const std::string& line, std::size_t& index, RunResult& r) {
  std::istringstream in(line);
  std::string tag;
  in >> tag >> index >> r.score >> r.compare >> r.stars >> r.shots >> r.errors >> r.bot >> r.completed >>
      r.starEarned >> r.offer >> r.simulated;
  return tag == "R" && !in.fail();
}

// Plays every job, in `workers` processes forked from this one (each with its own data folder), and
// returns the results in job order. Each run starts from a reset with its own seed, so which process
// plays it changes nothing. False with `error` naming the first job that failed.
bool PlayAll(const Settings& s, const std::vector<LevelChoice>& choices, const std::vector<Job>& jobs,
             const std::filesystem::path& data, int workers, std::vector<RunResult>& results, std::string& error) {
  results.assign(jobs.size(), RunResult{});
  workers = std::clamp(workers, 1, static_cast<int>(std::max<std::size_t>(1, jobs.size())));
  if (workers == 1) {
    for (std::size_t i = 0; i < jobs.size(); ++i)
      if (!PlayOnce(s, choices[static_cast<std::size_t>(jobs[i].choice)], data, jobs[i], results[i], error))
        return false;
    return true;
  }
  std::cout.flush();
  std::cerr.flush();
  std::vector<pid_t> pids;
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (int w = 0; w < workers; ++w) {
    const std::filesystem::path folder = data / ("worker-" + std::to_string(w));
    std::filesystem::create_directories(folder, ec);
    files.push_back(folder / "results.txt");
    const pid_t pid = ::fork();
    if (pid < 0) {
      error = "cannot start a worker process";
      for (pid_t p : pids) ::waitpid(p, nullptr, 0);
      return false;
    }
    if (pid == 0) {
      // Interleaved shares keep the workers' loads even when levels differ in length.
      std::ofstream out(files.back());
      for (std::size_t i = static_cast<std::size_t>(w); i < jobs.size(); i += static_cast<std::size_t>(workers)) {
        RunResult r;
        std::string failure;
        if (!PlayOnce(s, choices[static_cast<std::size_t>(jobs[i].choice)], folder, jobs[i], r, failure)) {
          out << "E " << i << ' ' << failure << '\n';
          break;
        }
        WriteResult(out, i, r);
      }
      out.flush();
      ::_exit(out ? 0 : 1);  // no destructors or buffered output of the parent in the child
    }
    pids.push_back(pid);
  }
  bool ok = true;
  for (pid_t p : pids) {
    int status = 0;
    if (::waitpid(p, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
  }
  std::vector<bool> seen(jobs.size(), false);
  std::size_t firstFailed = jobs.size();
  for (const auto& file : files) {
    constexpr std::size_t kMaxResultBytes = 256u << 20;
    std::string text, why;
    ReadWholeFile(file, kMaxResultBytes, text, why);  // a file not read leaves its runs unseen: an error below
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      std::size_t index = 0;
      RunResult r;
      if (ReadResult(line, index, r) && index < jobs.size()) {
        results[index] = r;
        seen[index] = true;
      } else if (line.rfind("E ", 0) == 0) {
        std::istringstream head(line.substr(2));
        head >> index;
        if (index < firstFailed) {
          firstFailed = index;
          std::getline(head >> std::ws, error);
        }
      }
    }
  }
  if (firstFailed < jobs.size()) return false;
  if (!ok || std::find(seen.begin(), seen.end(), false) != seen.end()) {
    error = "a worker process ended before its runs were done";
    return false;
  }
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

// The median of `values` (the upper one of the middle two), 0 for none.
int Median(std::vector<int> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Figures of one level at one accuracy, for the whole-game curve.
struct CurveCell {
  int runs = 0, wins = 0, threeStars = 0, narrowLosses = 0, nearMisses = 0;
  int medianScore = 0, medianCompare = 0;
  double win() const { return Share(wins, runs); }
  double threeStar() const { return Share(threeStars, runs); }
  double close() const { return Share(narrowLosses + nearMisses, runs); }
};

// A narrow loss: lost, but a continue was offered (or, against the bot, which offers none, lost by at
// most two points). A near-miss: won, and offered extra time for the next star.
CurveCell Summarise(const std::vector<const RunResult*>& runs) {
  CurveCell c;
  std::vector<int> scores, compares;
  for (const RunResult* r : runs) {
    ++c.runs;
    if (r->completed) ++c.wins;
    if (r->starEarned >= 3.f) ++c.threeStars;
    const bool closeToBot = r->bot && !r->completed && r->compare - r->score <= 2;
    if (!r->completed && (r->offer || closeToBot)) ++c.narrowLosses;
    if (r->completed && r->offer) ++c.nearMisses;
    scores.push_back(r->score);
    compares.push_back(r->compare);
  }
  c.medianScore = Median(scores);
  c.medianCompare = Median(compares);
  return c;
}

// The level's guns for the table: "sling", "sling+bow", "rocket+bot sling".
std::string GunNames(const GameLevel& level) {
  std::string out;
  for (const GunInLevel& g : level.GunInLevels) {
    if (!out.empty()) out += "+";
    out += g.Gun_Tag == "Bot_gun" ? "bot " + g.GunId : g.GunId;
  }
  return out;
}

// Two guns for the player (a level for two thumbs, or one thumb moving between them).
bool TwoPlayerGuns(const GameLevel& level) {
  int guns = 0;
  for (const GunInLevel& g : level.GunInLevels) guns += g.Gun_Tag == kPlayerGunTag || g.Gun_Tag == kPlayer2GunTag;
  return guns > 1;
}

void PrintCurve(std::ostream& out, std::ostream& csv, const GameConfiguration& cfg, const Settings& s,
                const std::vector<LevelChoice>& choices, const std::vector<Job>& jobs,
                const std::vector<RunResult>& results) {
  out << "Difficulty curve: " << s.runs << " runs per level and accuracy, seed " << s.seed;
  if (s.shotInterval > 0) out << ", at least " << std::setprecision(2) << s.shotInterval << " s between shots";
  out << "\nplayers react, drag and aim as people do; accuracy 0.3 / 0.5 / 0.8 is a weak, average and skilled\n"
         "player; two-gun levels have a row for two thumbs (2h) and one for a single thumb (1h)\n";
  out << "win = level completed (against the bot: more points than the bot), 3* = three stars,\n"
         "score = median score / target (against the bot: / the bot's median), close = narrow losses\n"
         "(a continue offer, or lost to the bot by 2 points at most) plus near-misses (won, offered time\n"
         "for the next star)\n\n";
  out << std::left << std::setw(14) << "scene" << std::setw(4) << "lvl" << std::setw(5) << "time" << std::setw(7)
      << "target" << std::setw(18) << "guns" << std::right;
  for (double a : s.accuracies) {
    std::ostringstream head;
    head << "accuracy " << std::setprecision(2) << a;
    out << " | " << std::left << std::setw(26) << head.str() << std::right;
  }
  out << "\n" << std::left << std::setw(48) << "" << std::right;
  for (std::size_t k = 0; k < s.accuracies.size(); ++k)
    out << " | "
        << " win%   3*%  score  close%";
  out << "\n";
  csv << std::fixed;
  csv << "scene,level,time,target,bot,hands,accuracy,runs,win_pct,three_star_pct,median_score,median_compare,"
         "narrow_loss_pct,near_miss_pct\n";
  int lastScene = -1;
  for (std::size_t c = 0; c < choices.size(); ++c) {
    const LevelChoice& choice = choices[c];
    const GameScene& scene = cfg.Game_Scenes[static_cast<std::size_t>(choice.scene)];
    const GameLevel& level = scene.GameLevels[static_cast<std::size_t>(choice.level)];
    if (choice.scene != lastScene && lastScene >= 0) out << "\n";
    lastScene = choice.scene;
    const bool twoGuns = TwoPlayerGuns(level);
    for (int hands : twoGuns ? std::vector<int>{2, 1} : std::vector<int>{2}) {
      const std::string guns = GunNames(level) + (twoGuns ? (hands == 2 ? " 2h" : " 1h") : "");
      out << std::left << std::setw(14) << scene.Id << std::setw(4) << level.Id << std::setw(5)
          << level.LevelLimittedTime << std::setw(7) << level.LeveTargetScore << std::setw(18) << guns << std::right;
      for (double a : s.accuracies) {
        std::vector<const RunResult*> runs;
        for (std::size_t j = 0; j < jobs.size(); ++j)
          if (jobs[j].choice == static_cast<int>(c) && jobs[j].accuracy == a && jobs[j].hands == hands)
            runs.push_back(&results[j]);
        const CurveCell cell = Summarise(runs);
        const bool bot = !runs.empty() && runs.front()->bot;
        std::ostringstream score;
        score << cell.medianScore << "/" << cell.medianCompare;
        out << " | " << std::fixed << std::setprecision(0) << std::setw(5) << cell.win() << std::setw(6)
            << cell.threeStar() << std::setw(7) << score.str() << std::setw(8) << cell.close();
        csv << scene.Id << "," << level.Id << "," << level.LevelLimittedTime << "," << level.LeveTargetScore << ","
            << (bot ? 1 : 0) << "," << hands << "," << std::setprecision(2) << a << "," << cell.runs << ","
            << std::setprecision(1) << cell.win() << "," << cell.threeStar() << "," << cell.medianScore << ","
            << cell.medianCompare << "," << Share(cell.narrowLosses, cell.runs) << ","
            << Share(cell.nearMisses, cell.runs) << "\n";
      }
      out << "\n";
    }
  }
}

}  // namespace

int RunSimulateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Settings s;
  std::string error;
  if (!ParseSettings(args, s, error)) {
    err << "simulate: " << error << "\n" << kUsage;
    return 2;
  }
  if (s.help) {
    out << kUsage;
    return 0;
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
  struct Forget {
    std::filesystem::path data;
    ~Forget() {
      ForgetContent();
      std::error_code ignored;
      std::filesystem::remove_all(data, ignored);
    }
  } forget{data};

  std::vector<LevelChoice> choices;
  if (!FreshGame(s, data, s.seed, error)) {
    err << "simulate: " << error << "\n";
    return 1;
  }
  const GameConfiguration& cfg = *LoadedConfiguration();  // kept while the runs reset everything else
  if (s.curve) {
    for (std::size_t sc = 0; sc < cfg.Game_Scenes.size(); ++sc)
      for (std::size_t lv = 0; lv < cfg.Game_Scenes[sc].GameLevels.size(); ++lv)
        choices.push_back({cfg.Game_Scenes[sc].Id + ":" + std::to_string(cfg.Game_Scenes[sc].GameLevels[lv].Id),
                           static_cast<int>(sc), static_cast<int>(lv)});
  }
  for (const std::string& text : s.levels) {
    LevelChoice c;
    if (!ResolveLevel(cfg, text, c, error)) {
      err << "simulate: " << error << "\n";
      return 2;
    }
    choices.push_back(c);
  }

  std::ofstream perRun;
  if (!s.csv.empty()) {
    perRun.open(s.csv);
    if (!perRun) {
      err << "simulate: cannot write '" << s.csv << "'\n";
      return 1;
    }
  }
  // Seeds follow the run number only, so a level gives the same runs alone or in the whole curve.
  std::vector<Job> jobs;
  const std::vector<double> accuracies = s.curve ? s.accuracies : std::vector<double>{s.accuracy};
  for (std::size_t c = 0; c < choices.size(); ++c) {
    const GameLevel& level = cfg.Game_Scenes[static_cast<std::size_t>(choices[c].scene)]
                                 .GameLevels[static_cast<std::size_t>(choices[c].level)];
    // The curve plays a two-gun level with two thumbs and with one.
    const std::vector<int> hands =
        s.curve && TwoPlayerGuns(level) ? std::vector<int>{2, 1} : std::vector<int>{s.curve ? 2 : s.hands};
    for (int h : hands)
      for (double a : accuracies)
        for (int run = 0; run < s.runs; ++run)
          jobs.push_back({static_cast<int>(c), a, h, run, s.seed + static_cast<unsigned long long>(run)});
  }
  int workers = s.jobs;
  if (workers <= 0) {
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    workers = static_cast<int>(std::clamp(cores / 2, 1L, 8L));
  }

  const auto start = std::chrono::steady_clock::now();
  std::vector<RunResult> results;
  if (!PlayAll(s, choices, jobs, data, workers, results, error)) {
    err << "simulate: " << error << "\n";
    return 1;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double simulated = 0;
  int errors = 0;
  for (const RunResult& r : results) {
    simulated += r.simulated;
    errors += r.errors;
  }

  std::ostringstream csv;
  if (s.curve) {
    PrintCurve(out, csv, cfg, s, choices, jobs, results);
    if (perRun) perRun << csv.str();
    out << "\n";
  } else {
    csv << "level,kind,value,runs,share\n";
    if (perRun) perRun << "level,run,seed,score,compare,stars,shots\n";
    for (std::size_t c = 0; c < choices.size(); ++c) {
      std::vector<RunResult> runs;
      for (std::size_t j = 0; j < jobs.size(); ++j)
        if (jobs[j].choice == static_cast<int>(c)) {
          const RunResult& r = results[j];
          runs.push_back(r);
          if (perRun)
            perRun << choices[c].text << "," << jobs[j].run + 1 << "," << jobs[j].seed << "," << r.score << ","
                   << r.compare << "," << r.stars << "," << r.shots << "\n";
        }
      const GameLevel& level = cfg.Game_Scenes[static_cast<std::size_t>(choices[c].scene)]
                                   .GameLevels[static_cast<std::size_t>(choices[c].level)];
      PrintLevel(out, csv, choices[c], level, !runs.empty() && runs.front().bot, runs);
      out << "\n";
    }
    out << csv.str() << "\n";
  }
  const std::size_t processes =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(1, workers)), std::max<std::size_t>(1, jobs.size()));
  out << std::fixed << std::setprecision(1) << "simulated " << simulated << " s of play in " << wall
      << " s: " << std::setprecision(0) << (wall > 0 ? simulated / wall : 0) << " times real time (" << processes
      << (processes == 1 ? " process)\n" : " processes)\n");
  if (errors > 0)
    out << errors << " error lines were logged during the runs (run the level with --headless to see them)\n";
  return 0;
}

}  // namespace tb
