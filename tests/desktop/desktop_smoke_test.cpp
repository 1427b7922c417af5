// The real game binary in a real window: under Xvfb, on SDL's offscreen driver, and stopped by a
// quit request. Each run plays from the logo into the intro, saves a screenshot to
// <build>/artifacts/ (look at them), and must exit 0 with a picture that is not blank.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    if (::access((dirs.substr(start, end - start) + "/" + tool).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

class DesktopSmokeTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef TARROWBY_HAS_SDL
    GTEST_SKIP() << "built without the SDL backend";
#endif
    binary_ = fs::path(TB_BINARY_DIR) / "tarrowby";
    ASSERT_TRUE(fs::exists(binary_)) << binary_ << " is not built";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("tarrowby-desktop-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    artifacts_ = fs::path(TB_BINARY_DIR) / "artifacts";
    fs::create_directories(artifacts_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Starts `argv` with its output in log(); `env` entries are added to (or replace) ours.
  pid_t Start(const std::vector<std::string>& argv, std::vector<std::string> env) {
    // The GL drivers (Mesa, EGL) and libdbus leave allocations behind at exit after their modules
    // are unloaded, so the leak checker cannot name or suppress them; the in-process backend
    // tests check our own code for leaks on SDL's dummy drivers.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
    std::vector<std::string> all = env;
    for (char** e = environ; *e; ++e) {
      const std::string s = *e;
      const std::string key = s.substr(0, s.find('=') + 1);
      bool replaced = false;
      for (const auto& mine : env) replaced |= mine.rfind(key, 0) == 0;
      if (!replaced) all.push_back(s);
    }
    std::vector<char*> envp, args;
    for (auto& s : all) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argvCopy = argv;
    for (auto& s : argvCopy) args.push_back(s.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (dir_ / "output.txt").string();
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
  }

  // Exit code of `pid`, or -1 when it did not end within `seconds` (it is then killed) or died
  // from a signal.
  static int Wait(pid_t pid, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string log() const { return ReadFile(dir_ / "output.txt"); }

  std::vector<std::string> GameArgs(const fs::path& shot, const std::vector<std::string>& extra) const {
    std::vector<std::string> a = {
        binary_.string(), "--data-dir", (dir_ / "data").string(), "--trace", (dir_ / "trace.jsonl").string(),
        "--screenshot",   shot.string()};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }

  bool ReachedIntro() const { return ReadFile(dir_ / "trace.jsonl").find("\"GameIntro\"") != std::string::npos; }

  // Decodes the PNG and checks its size and that it shows more than one colour.
  void ExpectPicture(const fs::path& file, int width, int height) const {
    const std::string bytes = ReadFile(file);
    ASSERT_FALSE(bytes.empty()) << file << " was not written";
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                              static_cast<int>(bytes.size()), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr) << file << " is not a PNG";
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    std::unordered_set<std::uint32_t> colours;
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h && colours.size() < 64; ++i) {
      const unsigned char* p = px + i * 4;
      colours.insert(static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]);
    }
    stbi_image_free(px);
    EXPECT_GT(colours.size(), 1u) << file << " is blank";
  }

  fs::path binary_, dir_, artifacts_;
};

constexpr double kRunLimit = 60;  // seconds; a hung window fails the test instead of stalling it

TEST_F(DesktopSmokeTest, PlaysIntoTheIntroInAnXvfbWindow) {
  if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (scripts/install-deps)";
  const fs::path shot = artifacts_ / "desktop_xvfb_1280x720.png";
  fs::remove(shot);
  std::vector<std::string> argv = {"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24"};
  for (auto& a : GameArgs(shot, {"--frames", "420", "--fixed-dt", "0.0166667"})) argv.push_back(a);
  const pid_t pid = Start(argv, {});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(Wait(pid, kRunLimit), 0) << log();
  EXPECT_EQ(log().find("[error]"), std::string::npos) << log();
  EXPECT_NE(log().find("window: x11"), std::string::npos) << log();
  EXPECT_TRUE(ReachedIntro()) << log();
  ExpectPicture(shot, 1280, 720);
}

TEST_F(DesktopSmokeTest, RunsOnTheOffscreenDriverWithTheDummySoundDriver) {
  const fs::path shot = artifacts_ / "desktop_offscreen_2560x1080.png";
  fs::remove(shot);
  const pid_t pid = Start(GameArgs(shot, {"--frames", "420", "--fixed-dt", "0.0166667", "--window", "2560x1080"}),
                          {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(Wait(pid, kRunLimit), 0) << log();
  EXPECT_EQ(log().find("[error]"), std::string::npos) << log();
  EXPECT_NE(log().find("window: offscreen"), std::string::npos) << log();
  EXPECT_NE(log().find("audio: SDL2_mixer on 'dummy'"), std::string::npos) << log();
  EXPECT_TRUE(ReachedIntro()) << log();
  ExpectPicture(shot, 2560, 1080);
}

TEST_F(DesktopSmokeTest, StaysAliveUntilAskedToQuitAndThenExitsCleanly) {
  // Real frame times, no frame limit: only a quit ends this run. SDL turns SIGTERM into its quit
  // event, the same one closing the window sends.
  const fs::path shot = artifacts_ / "desktop_quit_1920x1080.png";
  fs::remove(shot);
  const pid_t pid =
      Start(GameArgs(shot, {"--window", "1920x1080"}), {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"});
  ASSERT_GT(pid, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  while (!ReachedIntro() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  int status = 0;
  const bool alive = ::waitpid(pid, &status, WNOHANG) == 0;
  EXPECT_TRUE(alive) << log();
  EXPECT_TRUE(ReachedIntro()) << log();
  if (alive) {
    ::kill(pid, SIGTERM);
    EXPECT_EQ(Wait(pid, kRunLimit), 0) << log();
  }
  EXPECT_EQ(log().find("[error]"), std::string::npos) << log();
  ExpectPicture(shot, 1920, 1080);
}

}  // namespace
