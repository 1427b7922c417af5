/*
 * Opens and reads files without waiting on whatever stands at the path, and turns each failure
 * into an outcome plus a reason. ReadWholeFile and ReadFileStart both go through OpenRegularFile,
 * which refuses anything but a regular file, and then fill their buffer through ReadUpTo. Once the
 * open succeeds, the reading function owns the descriptor and closes it on each way out.
 */
#include "engine/platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tb {
namespace {

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "is a directory";
  if (S_ISFIFO(mode)) return "is a FIFO (named pipe), not a regular file";
  if (S_ISSOCK(mode)) return "is a socket, not a regular file";
  if (S_ISCHR(mode)) return "is a character device, not a regular file";
  if (S_ISBLK(mode)) return "is a block device, not a regular file";
  return "is not a regular file";
}

// Reads until `bytes` is full or the file ends; the number read, or -1 with errno.
ssize_t ReadUpTo(int fd, std::string& bytes, std::size_t from) {
  // The result counts the bytes already present: with `from` 100 and 50 more read, it returns 150.
  std::size_t got = from;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

}  // namespace

int OpenRegularFile(const std::filesystem::path& path, FileRead& outcome, std::string& error) {
  int fd = -1;
  do {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer, forever.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // strerror may change errno, and the code is needed again below to choose the outcome.
    const int e = errno;
    error = std::strerror(e);
    // Just ENOENT means missing. A permission error must give kUnreadable, or a caller would take
    // an existing file for a first run.
    outcome = e == ENOENT ? FileRead::kMissing : e == EISDIR ? FileRead::kNotAFile : FileRead::kUnreadable;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    outcome = FileRead::kUnreadable;
    return -1;
  }
  // A folder can be opened read-only without an error, so it is normally caught here and not by
  // EISDIR above.
  if (!S_ISREG(st.st_mode)) {
    error = KindOf(st.st_mode);
    ::close(fd);
    outcome = FileRead::kNotAFile;
    return -1;
  }
  // A regular file never blocks; reads get their ordinary meaning back all the same.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  outcome = FileRead::kOk;
  return fd;
}

FileRead ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& bytes,
                       std::string& error) {
  bytes.clear();
  FileRead outcome = FileRead::kOk;
  const int fd = OpenRegularFile(path, outcome, error);
  if (fd < 0) return outcome;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return FileRead::kUnreadable;
  }
  // The size is tested before the buffer is allocated, so a huge file costs no memory.
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    error = "larger than " + std::to_string(maxBytes) + " bytes";
    ::close(fd);
    return FileRead::kTooLarge;
  }
  try {
    bytes.resize(static_cast<std::size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    ::close(fd);
    return FileRead::kUnreadable;
  }
  // Read to the end even if the file grew since fstat, but never past the limit.
  std::size_t got = 0;
  // A full buffer may mean more data follows, so it grows and reading goes on; a partly filled one
  // means the end was reached. With a limit of 10000 and a file of 8000 bytes, the first pass
  // fills 8000, the buffer grows to 10001, and the second pass adds nothing and stops. A file
  // reporting size 0 also gets a second pass, with 4096 bytes of room.
  for (;;) {
    const ssize_t n = ReadUpTo(fd, bytes, got);
    if (n < 0) {
      error = std::strerror(errno);
      ::close(fd);
      bytes.clear();
      return FileRead::kUnreadable;
    }
    const bool full = static_cast<std::size_t>(n) == bytes.size();
    got = static_cast<std::size_t>(n);
    if (!full || bytes.size() > maxBytes) break;
    // One byte beyond the limit is enough to prove the file too large, so the buffer never grows
    // further than that.
    bytes.resize(std::min(maxBytes + 1, bytes.size() + 4096));
  }
  ::close(fd);
  if (got > maxBytes) {
    bytes.clear();
    error = "larger than " + std::to_string(maxBytes) + " bytes";
    return FileRead::kTooLarge;
  }
  // Cuts off the zero bytes that the last growth added but no read filled.
  bytes.resize(got);
  return FileRead::kOk;
}

FileRead ReadFileStart(const std::filesystem::path& path, std::size_t count, std::string& bytes, std::string& error) {
  bytes.clear();
  FileRead outcome = FileRead::kOk;
  const int fd = OpenRegularFile(path, outcome, error);
  if (fd < 0) return outcome;
  bytes.resize(count);
  const ssize_t n = ReadUpTo(fd, bytes, 0);
  // Saved before close, which may change errno.
  const int e = errno;
  ::close(fd);
  if (n < 0) {
    bytes.clear();
    error = std::strerror(e);
    return FileRead::kUnreadable;
  }
  bytes.resize(static_cast<std::size_t>(n));
  return FileRead::kOk;
}

}  // namespace tb
