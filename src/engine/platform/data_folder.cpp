/*
 * Resolves the writable data folder and replaces files in it so that a target holds either its old
 * bytes or its new ones. WriteFileAtomically opens a temporary file beside the target and hands
 * the descriptor to WriteAllAndClose. It then renames the result into place, syncs the folder and
 * notifies the write hook. The path, both hooks and the asked-once flag are globals here; the
 * reset callback at the end clears the path and the flag but leaves the hooks installed.
 */
#include "engine/platform/data_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/log.h"
#include "engine/core/reset.h"

namespace tb {
namespace {
std::filesystem::path g_path;
void (*g_writeHook)() = nullptr;
void (*g_keepHook)() = nullptr;
bool g_askedToKeep = false;

// A variable that is set but empty counts as unset. XDG_DATA_HOME=/x gives /x/tarrowby; with
// neither variable the folder is relative to the working directory.
std::filesystem::path DefaultPath() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "tarrowby";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "tarrowby";
  return std::filesystem::path("tarrowby-data");
}
}  // namespace

const std::filesystem::path& DataFolder::Path() {
  if (g_path.empty()) g_path = DefaultPath();
  // Creation is attempted on each call, and its error is dropped: the path is returned either way,
  // so a failure shows up when a file in it is opened.
  std::error_code ec;
  std::filesystem::create_directories(g_path, ec);
  return g_path;
}

void DataFolder::SetPath(std::filesystem::path path) { g_path = std::move(path); }
void DataFolder::NotifyWritten() {
  if (g_writeHook) g_writeHook();
}
void DataFolder::SetWriteHook(void (*hook)()) { g_writeHook = hook; }
void DataFolder::AskToKeep() {
  if (g_askedToKeep) return;
  g_askedToKeep = true;
  if (g_keepHook) g_keepHook();
}
void DataFolder::SetKeepHook(void (*hook)()) { g_keepHook = hook; }
bool DataFolder::askedToKeep() { return g_askedToKeep; }

bool WriteAllAndClose(int fd, const std::filesystem::path& path, const void* bytes, std::size_t size,
                      std::string& error) {
  const char* p = static_cast<const char*>(bytes);
  std::size_t left = size;
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so a full disk is reported in its place.
      error = "cannot write " + path.string() + ": " + std::strerror(n < 0 ? errno : ENOSPC);
      ::close(fd);
      return false;
    }
    // Short writes are normal: if 4 of 10 bytes are taken, p moves on by 4 and 6 are left for the
    // next round.
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // The descriptor is closed whatever fsync says; the first failure is the one reported.
  const int synced = ::fsync(fd);
  // close may overwrite errno, so the value from fsync is saved first.
  const int syncErrno = errno;
  const int closed = ::close(fd);
  if (synced != 0 || closed != 0) {
    error = "cannot flush " + path.string() + ": " + std::strerror(synced != 0 ? syncErrno : errno);
    return false;
  }
  return true;
}

bool WriteFileAtomically(const std::filesystem::path& target, const void* bytes, std::size_t size) {
  // The temporary file shares the target's folder because rename is atomic only within one file
  // system.
  const std::string tmp = target.string() + ".tmp";
  // O_NONBLOCK: a FIFO left at the temporary path fails the open instead of waiting for a reader.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0) {
    Log::Error("cannot write " + tmp + ": " + std::strerror(errno));
    return false;
  }
  struct stat st {};
  // Checking the open descriptor rather than the path means the file checked is the very one
  // written to.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Log::Error("cannot write " + tmp + ": something other than a regular file stands there");
    ::close(fd);
    return false;
  }
  if (std::string error; !WriteAllAndClose(fd, tmp, bytes, size, error)) {
    Log::Error(error);
    ::unlink(tmp.c_str());
    return false;
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    Log::Error("cannot replace " + target.string() + ": " + std::strerror(errno));
    ::unlink(tmp.c_str());
    return false;
  }
  // Make the rename itself durable.
  int dir = ::open(target.parent_path().empty() ? "." : target.parent_path().c_str(), O_RDONLY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  DataFolder::NotifyWritten();
  return true;
}

static const bool kDataFolderReset = RegisterOnce([] {
  g_path.clear();
  g_askedToKeep = false;
});

}  // namespace tb
