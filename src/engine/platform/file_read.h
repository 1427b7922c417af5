// Reads a whole file of the data folder (save file, preference store) with plain system calls, so a
// failing disk gives an outcome to act on instead of an exception, and "could not be read" is never
// mistaken for "missing" or "damaged".
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace tb {

enum class FileRead {
  kOk,          // `bytes` holds the whole file
  kMissing,     // no such file (the normal first run)
  kUnreadable,  // it exists but could not be opened or read (I/O error, permissions, ...): try again later
  kNotAFile,    // a folder or another non-regular file stands at the path
  kTooLarge,    // larger than the caller accepts; nothing was read
};

// Largest text content file the game reads and parses (configuration, language tables, animations,
// scripts): hundreds of times the shipped ones, and small enough that parsing one costs tens of
// megabytes at most, never the device's memory.
inline constexpr std::size_t kMaxContentFileBytes = 4u << 20;

// Reads `path` (following symbolic links) into `bytes`. On any outcome but kOk `error` says why, in
// words fit for a log line ("Input/output error", "larger than 16777216 bytes").
FileRead ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& bytes, std::string& error);

}  // namespace tb
