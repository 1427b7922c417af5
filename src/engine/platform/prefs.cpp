/*
 * Keeps the preferences in one in-memory table, loaded on first use and written back as a whole.
 * Getters and setters reach the table through Loaded, which runs Load once; setters mark it dirty,
 * and Flush writes only a dirty table. The `unread` flag links Load and Flush: when the file could
 * not be read, Flush must read it and merge before it may write. ReplaceAll skips that merge and
 * rolls the store back if writing fails.
 */
#include "engine/platform/prefs.h"

#include <cmath>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/file_read.h"
#include "engine/platform/prefs_json.h"

namespace tb {
namespace {

struct Store {
  bool loaded = false;
  bool dirty = false;   // changes since the last load or successful flush
  bool unread = false;  // the file exists but could not be read: never written over until it is
  std::filesystem::path file;
  PrefsTable values;
};

Store& State() {
  static Store store;
  // The reset callback is registered the first time the store is touched; after a reset, the next
  // access loads again.
  static const bool registered = RegisterOnce([] { store = Store{}; });
  (void)registered;
  return store;
}

Store& Loaded() {
  Store& s = State();
  if (!s.loaded) Prefs::Load();
  return s;
}

template <typename T>
const T* Find(std::string_view key) {
  Store& s = Loaded();
  auto it = s.values.find(key);
  // A missing key and a value of another kind both give null, so the getters answer both with the
  // default. The pointer is good only until the entry is changed or removed.
  return it == s.values.end() ? nullptr : std::get_if<T>(&it->second);
}

void Put(std::string_view key, PrefValue value) {
  Store& s = Loaded();
  auto it = s.values.find(key);
  if (it == s.values.end()) {
    s.values.emplace(std::string(key), std::move(value));
  } else if (it->second == value) {
    // Setting a value that is already stored leaves the store as it was, so it causes no disk
    // write at the next Flush.
    return;
  } else {
    it->second = std::move(value);
  }
  s.dirty = true;
}

// Moving the file away keeps its contents for inspection, while the next Flush creates a new one
// under the usual name.
void KeepAside(const std::filesystem::path& file, const std::string& reason) {
  const std::filesystem::path aside = file.string() + ".bad";
  std::error_code ec;
  std::filesystem::rename(file, aside, ec);
  if (ec) {
    Log::Error(file.string() + ": " + reason + "; preferences reset to defaults (could not keep the file as " +
               aside.string() + ": " + ec.message() + ")");
  } else {
    Log::Error(file.string() + ": " + reason + "; preferences reset to defaults, the file is kept as " +
               aside.string());
  }
}

}  // namespace

void Prefs::Load() {
  Store& s = State();
  // Set before reading, so each early return below leaves a usable store and later accesses do not
  // try the file again.
  s.loaded = true;
  s.dirty = false;
  s.unread = false;
  s.values.clear();
  // The path is fixed here: a later DataFolder::SetPath affects this store only after another
  // Load.
  s.file = DataFolder::Path() / kFileName;

  // Unreadable is not the same as corrupt: such a file is left where it is for a later run. A file far
  // larger than any set of preferences is not read at all; it is kept aside like a corrupt one.
  std::string text;
  std::string why;
  switch (ReadWholeFile(s.file, kMaxFileBytes, text, why)) {
    case FileRead::kOk:
      break;
    case FileRead::kMissing:
      return;  // first run: an empty store
    case FileRead::kTooLarge:
      KeepAside(s.file, why);
      return;
    case FileRead::kUnreadable:
    case FileRead::kNotAFile:
      // The table stays empty but usable; this flag makes Flush look at the file again before
      // replacing it.
      s.unread = true;
      Log::Error(s.file.string() + ": cannot read the preference file (" + why +
                 "); using defaults, and the file is read again before it is written");
      return;
  }
  std::string error;
  std::optional<PrefsTable> table = ParsePrefsJson(text, &error);
  if (!table) {
    KeepAside(s.file, error);
    return;
  }
  s.values = std::move(*table);
}

bool Prefs::HasKey(std::string_view key) {
  Store& s = Loaded();
  return s.values.find(key) != s.values.end();
}

int Prefs::GetInt(std::string_view key, int defaultValue) {
  const int* v = Find<int>(key);
  return v ? *v : defaultValue;
}

void Prefs::SetInt(std::string_view key, int value) { Put(key, value); }

float Prefs::GetFloat(std::string_view key, float defaultValue) {
  const float* v = Find<float>(key);
  return v ? *v : defaultValue;
}

void Prefs::SetFloat(std::string_view key, float value) {
  // Checked before Put, so a refused value neither changes the table nor marks it dirty.
  if (!std::isfinite(value)) {
    Log::Error("preference \"" + std::string(key) + "\": refusing a float that is not finite");
    return;
  }
  Put(key, value);
}

std::string Prefs::GetString(std::string_view key, const std::string& defaultValue) {
  const std::string* v = Find<std::string>(key);
  return v ? *v : defaultValue;
}

void Prefs::SetString(std::string_view key, std::string value) { Put(key, std::move(value)); }

void Prefs::DeleteKey(std::string_view key) {
  Store& s = Loaded();
  auto it = s.values.find(key);
  // Deleting an absent key is no change and must not trigger a write.
  if (it == s.values.end()) return;
  s.values.erase(it);
  s.dirty = true;
}

bool Prefs::Flush() {
  Store& s = Loaded();
  if (!s.dirty) return true;
  if (s.unread) {
    // What the file holds comes first; the values set since then are laid over it.
    std::string stored;
    std::string why;
    switch (ReadWholeFile(s.file, kMaxFileBytes, stored, why)) {
      case FileRead::kUnreadable:
      case FileRead::kNotAFile:
        Log::Error(s.file.string() + ": still cannot read the preference file (" + why +
                   "); the changed settings stay in memory and the file is not written over");
        return false;
      case FileRead::kOk: {
        std::string error;
        if (std::optional<PrefsTable> table = ParsePrefsJson(stored, &error)) {
          // Values in memory win over the file's: if the file has a=1 and b=2 and b was set to 3
          // since, the result is a=1 and b=3.
          for (auto& [key, value] : s.values) table->insert_or_assign(key, value);
          s.values = std::move(*table);
        } else {
          // A damaged file has nothing to merge, so it is moved away and the values in memory are
          // written alone.
          KeepAside(s.file, error);
        }
        break;
      }
      case FileRead::kTooLarge:
        KeepAside(s.file, why);
        break;
      case FileRead::kMissing:
        break;
    }
    // Cleared even before the write succeeds: the file's values are now in memory, so a retry need
    // not merge again.
    s.unread = false;
  }
  const std::string text = SerializePrefs(s.values);
  if (!WriteFileAtomically(s.file, text.data(), text.size())) return false;  // logged by the writer
  // Reached only after a successful write; on failure the store stays dirty and the next Flush
  // tries again.
  s.dirty = false;
  return true;
}

PrefsTable Prefs::Values() { return Loaded().values; }

bool Prefs::ReplaceAll(PrefsTable values) {
  Store& s = Loaded();
  // The copy includes the flags as well as the values, so a failed write also restores `unread`
  // and its protection of the file.
  Store before = s;
  s.values = std::move(values);
  s.unread = false;  // the player chose these over what the file holds
  // Without this, Flush would return early on a store that had no pending changes and nothing
  // would be written.
  s.dirty = true;
  if (Flush()) return true;
  s = std::move(before);
  return false;
}

// Uses State and not Loaded, so asking for the path does not itself load the file.
const std::filesystem::path& Prefs::FilePath() { return State().file; }

}  // namespace tb
