// Reads files (save file, preference store, content, scripts) with plain system calls, so a failing
// disk gives an outcome to act on instead of an exception, "could not be read" is never mistaken for
// "missing" or "damaged", and nothing that stands at a path (a FIFO, a device) can make a read wait.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace tb {

enum class FileRead {
  kOk,          // `bytes` holds the whole file
  kMissing,     // no such file (the normal first run)
  kUnreadable,  // it exists but could not be opened or read (I/O error, permissions, ...): try again later
  kNotAFile,    // a folder, a FIFO, a device or a socket stands at the path
  kTooLarge,    // larger than the caller accepts; nothing was read
};

// Opens `path` (following symbolic links) for reading without ever waiting: the open does not block
// on a FIFO with no writer, and anything but a regular file is refused as kNotAFile before a byte is
// read. Returns the descriptor (blocking again, close-on-exec; the caller closes it) with `outcome`
// kOk, or -1 with `outcome` and `error` saying why ("is a FIFO (named pipe), not a regular file").
int OpenRegularFile(const std::filesystem::path& path, FileRead& outcome, std::string& error);

// Largest text content file the game reads and parses (configuration, language tables, animations,
// scripts): hundreds of times the shipped ones, and small enough that parsing one costs tens of
// megabytes at most, never the device's memory.
inline constexpr std::size_t kMaxContentFileBytes = 4u << 20;

// Reads `path` (following symbolic links) into `bytes`. On any outcome but kOk `error` says why, in
// words fit for a log line ("Input/output error", "larger than 16777216 bytes").
FileRead ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& bytes, std::string& error);

// Reads the first `count` bytes of `path` (fewer when the file is shorter) into `bytes`, for a look at
// a file's header; the same outcomes and checks as ReadWholeFile.
FileRead ReadFileStart(const std::filesystem::path& path, std::size_t count, std::string& bytes, std::string& error);

}  // namespace tb
