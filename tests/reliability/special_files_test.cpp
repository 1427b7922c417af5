// Something other than a file where the game reads one: a FIFO (named pipe) at the save file, the
// preference store, a file given to `save dump` or `check-config`, or a `--script`. Opening a FIFO
// to read waits for a writer, forever; the game must refuse it at once with a message that says what
// stands there, and go on where it can. Each run has a time limit, so a wait shows as a failure.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/run_binary.h"

namespace tb {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFifo = "is a FIFO (named pipe), not a regular file";
// `timeout` exits with 124 when the run had to be stopped.
constexpr const char* kTimeLimit = "timeout 60";

using SpecialFilesTest = test::FreshRun;

TEST_F(SpecialFilesTest, AFifoWhereTheGameReadsAFileIsRefusedAtOnce) {
  const fs::path data = dataDir() / "data";
  fs::create_directories(data);
  struct Case {
    const char* name;
    fs::path fifo;
    std::vector<std::string> args;
    int exitCode;
    std::string said;  // in the output
  };
  const Case cases[] = {
      {"the save file",
       data / "save_file.save",
       {"--headless", "--frames", "120", "--data-dir", data.string()},
       0,
       "save file " + (data / "save_file.save").string() + " cannot be read (" + kFifo + ")"},
      {"the preference store",
       data / "prefs.json",
       {"--headless", "--frames", "120", "--data-dir", data.string()},
       0,
       (data / "prefs.json").string()},
      {"a script",
       dataDir() / "script.txt",
       {"--headless", "--frames", "10", "--script", (dataDir() / "script.txt").string(), "--data-dir", data.string()},
       2,
       "cannot read script '" + (dataDir() / "script.txt").string() + "': " + kFifo},
      {"a file to dump",
       dataDir() / "dump.save",
       {"save", "dump", (dataDir() / "dump.save").string()},
       1,
       "save dump: " + (dataDir() / "dump.save").string() + ": " + kFifo},
      {"a configuration to check",
       dataDir() / "config.json",
       {"check-config", (dataDir() / "config.json").string()},
       1,
       "cannot read " + (dataDir() / "config.json").string() + ": " + kFifo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(::mkfifo(c.fifo.c_str(), 0600), 0);
    const auto run = test::RunTarrowby(c.args, kTimeLimit);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(kFifo), std::string::npos) << run.output;
    fs::remove(c.fifo);
  }
}

}  // namespace
}  // namespace tb
