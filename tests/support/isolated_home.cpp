// Linked into every test binary: before any test code runs, HOME and the XDG folders point into a
// temporary folder of this process, so a test (or a game binary a test starts) that sets no data
// folder of its own lands there and never in the user's real one, where an earlier run of the game
// may have left settings such as a skipped intro. The folder goes at exit.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

std::filesystem::path MakeSandbox() {
  std::error_code ec;
  auto dir = std::filesystem::temp_directory_path(ec);
  if (ec) dir = "/tmp";
  dir = dir / "tarrowby-tests" / ("home-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir / "data", ec);
  std::filesystem::create_directories(dir / "config", ec);
  std::filesystem::create_directories(dir / "cache", ec);
  ::setenv("HOME", dir.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
  return dir;
}

struct Sandbox {
  std::filesystem::path dir = MakeSandbox();
  pid_t owner = ::getpid();
  ~Sandbox() {
    if (::getpid() != owner) return;  // a forked child leaves the parent's folder alone
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

const Sandbox kSandbox;

}  // namespace
