#include "engine/platform/user_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/file_read.h"

namespace tb {
namespace {

namespace fs = std::filesystem;

fs::path g_folder;  // tests' folder; empty: the player's
UserFiles::Backend g_backend;

bool IsFolder(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::is_directory(p, ec);
}

// XDG_DOWNLOAD_DIR="$HOME/Downloads" from user-dirs.dirs; empty when it is not named there.
fs::path DownloadFolderFromUserDirs(const fs::path& home) {
  fs::path config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    config = xdg;
  } else if (!home.empty()) {
    config = home / ".config";
  }
  if (config.empty()) return {};
  std::string text, error;
  if (ReadWholeFile(config / "user-dirs.dirs", 64u << 10, text, error) != FileRead::kOk) return {};
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    const std::string key = "XDG_DOWNLOAD_DIR=\"";
    if (!line.starts_with(key) || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.starts_with("$HOME")) return home.empty() ? fs::path{} : fs::path(home.string() + value.substr(5));
    if (value.starts_with("/")) return value;
  }
  return {};
}

// A plain file name: no folder part, nothing that climbs out of the folder.
bool PlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// The n-th name for `name`: "tarrowby-progress.json", "tarrowby-progress-2.json", ...
std::string NumberedName(const std::string& name, int n) {
  if (n == 1) return name;
  const fs::path p(name);
  return p.stem().string() + "-" + std::to_string(n) + p.extension().string();
}

// Writes `bytes` into `folder` under the first free numbered form of `name`, never over a file:
// the bytes go to a temporary file first, which is then linked under the name (a link fails
// when the name is taken, so two writers never share one).
UserFileOutcome WriteNew(const fs::path& folder, const std::string& name, const std::string& bytes) {
  UserFileOutcome out;
  const fs::path tmp = folder / ("." + name + ".tmp");
  // A new file of our own: whatever stands at the name (a crash's leftover, or a link planted to
  // point the write at another of the player's files) is taken away, never written through.
  ::unlink(tmp.c_str());
  const int fd =
      ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0) {
    out.error = "cannot write " + tmp.string() + ": " + std::strerror(errno);
    return out;
  }
  const bool ok = WriteAllAndClose(fd, tmp, bytes.data(), bytes.size(), out.error);
  for (int n = 1; ok && n < 1000; ++n) {
    const fs::path target = folder / NumberedName(name, n);
    if (::link(tmp.c_str(), target.c_str()) == 0) {
      out.kind = UserFileOutcome::kDone;
      out.where = target.string();
      break;
    }
    if (errno == EEXIST) continue;
    // A folder whose file system has no links (a memory card): take a name nothing stands at.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) continue;
    if (::rename(tmp.c_str(), target.c_str()) == 0) {
      out.kind = UserFileOutcome::kDone;
      out.where = target.string();
    } else {
      out.error = "cannot write " + target.string() + ": " + std::strerror(errno);
    }
    break;
  }
  if (ok && out.kind != UserFileOutcome::kDone && out.error.empty())
    out.error = "no free name for " + name + " in " + folder.string();
  ::unlink(tmp.c_str());
  return out;
}

// The copy of `name` in `folder` written last (Offer numbers the later ones), or the plain name
// when there is none: an import brings back the latest export.
fs::path NewestCopy(const fs::path& folder, const std::string& name) {
  fs::path newest = folder / name;
  fs::file_time_type newestTime = fs::file_time_type::min();
  for (int n = 1; n < 1000; ++n) {
    const fs::path copy = folder / NumberedName(name, n);
    std::error_code ec;
    const fs::file_time_type t = fs::last_write_time(copy, ec);
    if (ec) continue;
    if (t >= newestTime) {  // on a tie the higher number, written later
      newest = copy;
      newestTime = t;
    }
  }
  return newest;
}

}  // namespace

fs::path UserFiles::Folder() {
  if (!g_folder.empty()) return g_folder;
  fs::path home;
  if (const char* h = std::getenv("HOME"); h && *h) home = h;
  if (const char* d = std::getenv("XDG_DOWNLOAD_DIR"); d && *d && IsFolder(d)) return d;
  if (fs::path d = DownloadFolderFromUserDirs(home); IsFolder(d)) return d;
  if (IsFolder(home / "Downloads")) return home / "Downloads";
  return home.empty() ? fs::current_path() : home;
}

void UserFiles::SetFolder(fs::path folder) { g_folder = std::move(folder); }

void UserFiles::SetBackend(Backend backend) { g_backend = std::move(backend); }

void UserFiles::Offer(const std::string& name, const std::string& bytes, Done done) {
  if (!PlainName(name)) {
    Log::Error("refusing to hand out a file named \"" + name + "\": not a plain file name");
    if (done) done({UserFileOutcome::kFailed, "", "", "not a plain file name"});
    return;
  }
  if (g_backend.offer) {
    g_backend.offer(name, bytes, std::move(done));
    return;
  }
  UserFileOutcome out = WriteNew(Folder(), name, bytes);
  if (out.kind == UserFileOutcome::kDone) {
    Log::Info("wrote " + out.where);
  } else {
    Log::Error(out.error);
  }
  if (done) done(out);
}

void UserFiles::Pick(const std::string& name, std::size_t maxBytes, Done done) {
  if (!PlainName(name)) {
    Log::Error("refusing to read a file named \"" + name + "\": not a plain file name");
    if (done) done({UserFileOutcome::kFailed, "", "", "not a plain file name"});
    return;
  }
  if (g_backend.pick) {
    g_backend.pick(maxBytes, std::move(done));
    return;
  }
  UserFileOutcome out;
  const fs::path path = NewestCopy(Folder(), name);
  out.where = path.string();
  switch (ReadWholeFile(path, maxBytes, out.bytes, out.error)) {
    case FileRead::kOk:
      out.kind = UserFileOutcome::kDone;
      break;
    case FileRead::kMissing:
      out.kind = UserFileOutcome::kMissing;
      break;
    case FileRead::kTooLarge:
      out.kind = UserFileOutcome::kTooLarge;
      break;
    case FileRead::kUnreadable:
    case FileRead::kNotAFile:
      out.kind = UserFileOutcome::kFailed;
      Log::Error(path.string() + ": " + out.error);
      break;
  }
  if (done) done(out);
}

static const bool kUserFilesReset = RegisterOnce([] { g_folder.clear(); });

}  // namespace tb
