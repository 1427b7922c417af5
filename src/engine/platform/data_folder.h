// The per-app writable data folder: save file and preference store live here.
// Set from --data-dir; otherwise $XDG_DATA_HOME/tarrowby (or ~/.local/share/tarrowby). Created on demand.
#pragma once

#include <filesystem>
#include <string>

namespace tb {

class DataFolder {
 public:
  static const std::filesystem::path& Path();
  static void SetPath(std::filesystem::path path);
  // Called after a file in the data folder was written, so the web build can persist it.
  static void NotifyWritten();
  static void SetWriteHook(void (*hook)());
  // The player has made progress worth keeping: where the platform may clear an app's data on its
  // own (a browser after days without a visit), ask it to keep this folder. Asks once a run; a
  // no-op without a hook (the desktop keeps its files anyway).
  static void AskToKeep();
  static void SetKeepHook(void (*hook)());
  // Whether AskToKeep has asked in this run.
  static bool askedToKeep();
};

// Writes `bytes` to `target` through a temporary file in the same folder that is flushed to disk
// (fsync) and renamed over the target, so a crash or full disk never leaves a half-written file.
// Returns false and logs an error naming the path when any step fails; the old file is then intact.
bool WriteFileAtomically(const std::filesystem::path& target, const void* bytes, std::size_t size);

// Writes all `size` bytes to the open descriptor `fd` of the file at `path`, flushes them to disk
// and closes `fd` (whatever happens). False with `error` ("cannot write <path>: ..." or "cannot
// flush <path>: ...", the first failure) when a step fails; the caller removes the file then.
bool WriteAllAndClose(int fd, const std::filesystem::path& path, const void* bytes, std::size_t size,
                      std::string& error);

}  // namespace tb
