// Files the player keeps outside the game on the desktop: which folder they go to, and that only a
// plain file name is taken, and that the latest copy is read back. (HOME and XDG_CONFIG_HOME point into the test's
// sandbox.)
#include "engine/platform/user_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/reset.h"

namespace tb {
namespace {

namespace fs = std::filesystem;

class UserFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGlobalState();
    home_ = std::getenv("HOME");
    config_ = std::getenv("XDG_CONFIG_HOME");
    Clean();
  }
  void TearDown() override {
    Clean();
    ResetAllGlobalState();
  }
  void Clean() {
    ::unsetenv("XDG_DOWNLOAD_DIR");
    std::error_code ec;
    fs::remove(config_ / "user-dirs.dirs", ec);
    for (const char* d : {"Downloads", "Fichiers", "elsewhere"}) fs::remove_all(home_ / d, ec);
  }
  void NameInUserDirs(const std::string& value) {
    std::ofstream(config_ / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                              << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                              << "XDG_DOWNLOAD_DIR=\"" << value << "\"\n";
  }
  fs::path home_, config_;
};

TEST_F(UserFilesTest, TheFolderIsTheNamedDownloadFolderElseDownloadsElseHome) {
  EXPECT_EQ(UserFiles::Folder(), home_) << "nothing else there";
  fs::create_directories(home_ / "Downloads");
  EXPECT_EQ(UserFiles::Folder(), home_ / "Downloads");
  NameInUserDirs("$HOME/Fichiers");
  EXPECT_EQ(UserFiles::Folder(), home_ / "Downloads") << "a named folder that does not exist is passed over";
  fs::create_directories(home_ / "Fichiers");
  EXPECT_EQ(UserFiles::Folder(), home_ / "Fichiers");
  NameInUserDirs((home_ / "elsewhere").string());
  fs::create_directories(home_ / "elsewhere");
  EXPECT_EQ(UserFiles::Folder(), home_ / "elsewhere") << "an absolute path";
  ::setenv("XDG_DOWNLOAD_DIR", (home_ / "Fichiers").c_str(), 1);
  EXPECT_EQ(UserFiles::Folder(), home_ / "Fichiers") << "the environment comes first";
}

TEST_F(UserFilesTest, OnlyAPlainFileNameIsWrittenOrRead) {
  fs::create_directories(home_ / "Downloads");
  for (const char* name : {"../escape.json", "a/b.json", "/tmp/x.json", "..", ""}) {
    SCOPED_TRACE(name);
    UserFileOutcome offered, picked;
    UserFiles::Offer(name, "{}", [&](const UserFileOutcome& o) { offered = o; });
    UserFiles::Pick(name, 100, [&](const UserFileOutcome& o) { picked = o; });
    EXPECT_EQ(offered.kind, UserFileOutcome::kFailed);
    EXPECT_EQ(picked.kind, UserFileOutcome::kFailed);
  }
  EXPECT_FALSE(fs::exists(home_ / "escape.json"));
  EXPECT_TRUE(fs::is_empty(home_ / "Downloads"));

  // A plain name is written, read back, and a second one never replaces it; one too large is not read.
  UserFileOutcome out;
  UserFiles::Offer("p.json", "first", [&](const UserFileOutcome& o) { out = o; });
  ASSERT_EQ(out.kind, UserFileOutcome::kDone) << out.error;
  EXPECT_EQ(out.where, (home_ / "Downloads" / "p.json").string());
  UserFiles::Offer("p.json", "second", [&](const UserFileOutcome& o) { out = o; });
  EXPECT_EQ(out.where, (home_ / "Downloads" / "p-2.json").string());
  // Reading takes the copy written last: an import brings back the latest export.
  UserFiles::Pick("p.json", 100, [&](const UserFileOutcome& o) { out = o; });
  EXPECT_EQ(out.kind, UserFileOutcome::kDone);
  EXPECT_EQ(out.bytes, "second");
  EXPECT_EQ(out.where, (home_ / "Downloads" / "p-2.json").string());
  fs::last_write_time(home_ / "Downloads" / "p-2.json",
                      fs::last_write_time(home_ / "Downloads" / "p.json") - std::chrono::hours(1));
  UserFiles::Pick("p.json", 100, [&](const UserFileOutcome& o) { out = o; });
  EXPECT_EQ(out.bytes, "first") << "the plain name was written later";
  UserFiles::Pick("p.json", 4, [&](const UserFileOutcome& o) { out = o; });
  EXPECT_EQ(out.kind, UserFileOutcome::kTooLarge);
  // A link standing at the temporary name is not written through: the file it points at stays.
  std::ofstream(home_ / "keep.txt") << "mine";
  fs::create_symlink(home_ / "keep.txt", home_ / "Downloads" / ".q.json.tmp");
  UserFiles::Offer("q.json", "progress", [&](const UserFileOutcome& o) { out = o; });
  EXPECT_EQ(out.kind, UserFileOutcome::kDone) << out.error;
  std::ifstream kept(home_ / "keep.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "mine");
  fs::remove(home_ / "keep.txt");
  UserFiles::Pick("missing.json", 100, [&](const UserFileOutcome& o) { out = o; });
  EXPECT_EQ(out.kind, UserFileOutcome::kMissing);
  EXPECT_EQ(out.where, (home_ / "Downloads" / "missing.json").string());
}

}  // namespace
}  // namespace tb
