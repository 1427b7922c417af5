// The interposed system calls behind io_faults.h. The executable's own definitions of open, read,
// fopen, fsync, rename, unlink and remove come before the C library's (and the sanitizers') in symbol lookup, so every
// caller in this process, the C++ library's file streams included, goes through them; each forwards to the next
// definition unless the armed fault applies.
#include "reliability/io_faults.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

struct Armed {
  bool on = false;
  char path[4096] = {};      // as given
  char resolved[4096] = {};  // as the kernel names it in /proc/self/fd
  tb::test::IoFault fault;
  int hits = 0;
};
Armed g_armed;

// The armed path as given or resolved; one that ends in '*' stands for every path it begins.
bool Matches(const char* path, const char* armed) {
  const std::size_t n = std::strlen(armed);
  if (n > 0 && armed[n - 1] == '*') return std::strncmp(path, armed, n - 1) == 0;
  return std::strcmp(path, armed) == 0;
}

bool SamePath(const char* path) {
  return path && g_armed.on && (Matches(path, g_armed.path) || Matches(path, g_armed.resolved));
}

// Takes one failure from the budget; false when it is used up.
bool Spend() {
  if (g_armed.fault.times == 0) return false;
  if (g_armed.fault.times > 0) --g_armed.fault.times;
  ++g_armed.hits;
  return true;
}

bool OpenFails(const char* path) {
  if (!SamePath(path) || g_armed.fault.openErrno == 0 || !Spend()) return false;
  errno = g_armed.fault.openErrno;
  return true;
}

// The fault's errno for a call on `path` when it applies (and takes one failure), else 0.
int FailsWith(const char* path, int err) {
  if (err == 0 || !SamePath(path) || !Spend()) return 0;
  return err;
}

// The same for a call on descriptor `fd`, named by the path it is open on.
int FdFailsWith(int fd, int err) {
  if (!g_armed.on || err == 0) return 0;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0) return 0;
  target[n] = '\0';
  return FailsWith(target, err);
}

bool ReadFails(int fd) {
  if (!g_armed.on || g_armed.fault.readErrno == 0) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  if (!SamePath(target) || !Spend()) return false;
  errno = g_armed.fault.readErrno;
  return true;
}

template <typename Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

int OpenWith(const char* name, const char* path, int flags, va_list args) {
  mode_t mode = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) mode = static_cast<mode_t>(va_arg(args, int));
  if (OpenFails(path)) return -1;
  using OpenFn = int (*)(const char*, int, ...);
  static OpenFn nextOpen = Next<OpenFn>("open");
  static OpenFn nextOpen64 = Next<OpenFn>("open64");
  return (std::strcmp(name, "open") == 0 ? nextOpen : nextOpen64)(path, flags, mode);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = OpenWith("open", path, flags, args);
  va_end(args);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = OpenWith("open64", path, flags, args);
  va_end(args);
  return fd;
}

ssize_t read(int fd, void* buf, size_t count) {
  using ReadFn = ssize_t (*)(int, void*, size_t);
  static ReadFn next = Next<ReadFn>("read");
  if (ReadFails(fd)) return -1;
  return next(fd, buf, count);
}

int fsync(int fd) {
  using FsyncFn = int (*)(int);
  static FsyncFn next = Next<FsyncFn>("fsync");
  if (const int e = FdFailsWith(fd, g_armed.fault.fsyncErrno)) {
    errno = e;
    return -1;
  }
  return next(fd);
}

int rename(const char* from, const char* to) {
  using RenameFn = int (*)(const char*, const char*);
  static RenameFn next = Next<RenameFn>("rename");
  if (const int e = FailsWith(from, g_armed.fault.renameErrno)) {
    errno = e;
    return -1;
  }
  return next(from, to);
}

int unlink(const char* path) {
  using UnlinkFn = int (*)(const char*);
  static UnlinkFn next = Next<UnlinkFn>("unlink");
  if (const int e = FailsWith(path, g_armed.fault.removeErrno)) {
    errno = e;
    return -1;
  }
  return next(path);
}

int remove(const char* path) {
  using RemoveFn = int (*)(const char*);
  static RemoveFn next = Next<RemoveFn>("remove");
  if (const int e = FailsWith(path, g_armed.fault.removeErrno)) {
    errno = e;
    return -1;
  }
  return next(path);
}

FILE* fopen(const char* path, const char* mode) {
  using FopenFn = FILE* (*)(const char*, const char*);
  static FopenFn next = Next<FopenFn>("fopen");
  if (OpenFails(path)) return nullptr;
  return next(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  using FopenFn = FILE* (*)(const char*, const char*);
  static FopenFn next = Next<FopenFn>("fopen64");
  if (OpenFails(path)) return nullptr;
  return next(path, mode);
}

}  // extern "C"

namespace tb::test {

void InjectIoFault(const std::filesystem::path& file, IoFault fault) {
  g_armed = Armed{};
  std::snprintf(g_armed.path, sizeof g_armed.path, "%s", file.c_str());
  std::error_code ec;
  const bool prefix = !file.empty() && file.string().back() == '*';
  const std::filesystem::path resolved =
      prefix ? std::filesystem::weakly_canonical(file.parent_path(), ec) / file.filename()
             : std::filesystem::weakly_canonical(file, ec);
  std::snprintf(g_armed.resolved, sizeof g_armed.resolved, "%s", (ec ? file : resolved).c_str());
  g_armed.fault = fault;
  g_armed.on = true;
}

void ClearIoFaults() { g_armed.on = false; }

int IoFaultsHit() { return g_armed.hits; }

}  // namespace tb::test
