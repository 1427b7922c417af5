// Faults injected at the system-call layer of this test binary: open(), read(), fsync(), rename()
// and removal of one chosen file fail with a chosen errno a chosen number of times, as a failing
// card or a file held by another app would make them fail. Every other file is untouched. Main
// thread only.
#pragma once

#include <filesystem>

namespace tb::test {

struct IoFault {
  int openErrno = 0;    // open() (and fopen()) of the file fails with this, when not 0
  int readErrno = 0;    // read() of a descriptor open on the file fails with this, when not 0
  int times = -1;       // calls that fail before the file works again; -1: until cleared
  int fsyncErrno = 0;   // fsync() of a descriptor open on the file fails with this (the data stays unflushed)
  int renameErrno = 0;  // rename() of the file to another name fails with this
  int removeErrno = 0;  // unlink() and remove() of the file fail with this
};

// Arms `fault` for `file` (compared by its path as given and as resolved); a `file` that ends in
// '*' arms it for every file whose path begins with the rest.
void InjectIoFault(const std::filesystem::path& file, IoFault fault);
void ClearIoFaults();
// Calls that failed because of the fault since it was armed.
int IoFaultsHit();

// Clears the fault when it goes out of scope.
class ScopedIoFault {
 public:
  ScopedIoFault(const std::filesystem::path& file, IoFault fault) { InjectIoFault(file, fault); }
  ~ScopedIoFault() { ClearIoFaults(); }
  ScopedIoFault(const ScopedIoFault&) = delete;
  ScopedIoFault& operator=(const ScopedIoFault&) = delete;
};

}  // namespace tb::test
