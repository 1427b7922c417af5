#include "engine/platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tb {

FileRead ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& bytes,
                       std::string& error) {
  bytes.clear();
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int e = errno;
    error = std::strerror(e);
    if (e == ENOENT) return FileRead::kMissing;
    if (e == EISDIR) return FileRead::kNotAFile;
    return FileRead::kUnreadable;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return FileRead::kUnreadable;
  }
  if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file";
    ::close(fd);
    return FileRead::kNotAFile;
  }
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
  for (;;) {
    if (got == bytes.size()) {
      if (bytes.size() > maxBytes) break;
      bytes.resize(std::min(maxBytes + 1, bytes.size() + 4096));
    }
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      ::close(fd);
      bytes.clear();
      return FileRead::kUnreadable;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got > maxBytes) {
    bytes.clear();
    error = "larger than " + std::to_string(maxBytes) + " bytes";
    return FileRead::kTooLarge;
  }
  bytes.resize(got);
  return FileRead::kOk;
}

}  // namespace tb
