// The preference store: small named settings (ints, floats, strings) kept in "prefs.json" in the
// data folder. Read lazily on first use; changes stay in memory until Flush writes the whole store
// atomically. Main thread only. Ints and floats are distinct kinds: a read of the other kind (or of a
// string) returns the caller's default and leaves the stored value alone; a Set of another kind
// replaces the stored value and its kind.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/platform/prefs_json.h"

namespace tb {

class Prefs {
 public:
  static constexpr const char* kFileName = "prefs.json";
  // The largest preference file that is read: a few hundred bytes is usual, so this leaves room
  // for thousands of keys while a huge file cannot stall the start.
  static constexpr std::size_t kMaxFileBytes = 1u << 20;

  static bool HasKey(std::string_view key);
  static int GetInt(std::string_view key, int defaultValue = 0);
  static void SetInt(std::string_view key, int value);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  // A NaN or infinity cannot be written to the file and is refused (logged); the old value stays.
  static void SetFloat(std::string_view key, float value);
  static std::string GetString(std::string_view key, const std::string& defaultValue = "");
  static void SetString(std::string_view key, std::string value);
  static void DeleteKey(std::string_view key);

  // Every stored value, unflushed changes included (a copy of the progress takes them along).
  static PrefsTable Values();
  // Replaces the whole store by `values` and writes it at once, over whatever the file held.
  // False (logged) when the write failed: the store then holds what it held before.
  static bool ReplaceAll(PrefsTable values);

  // Writes the store when it has changes since the last load or flush. Returns false (and logs the
  // path) when the write failed; the changes are then still pending and a later Flush retries.
  static bool Flush();

  // Replaces what is in memory (unflushed changes included) by the file in DataFolder::Path().
  // A missing file gives an empty store. A file that cannot be read as a store, or is larger than
  // kMaxFileBytes, is renamed to "prefs.json.bad" (replacing an older one), the store starts empty,
  // and an error naming the file is logged. Every read and write calls this on first use.
  static void Load();

  // The file the store was loaded from and is flushed to (empty before the first use).
  static const std::filesystem::path& FilePath();
};

}  // namespace tb
