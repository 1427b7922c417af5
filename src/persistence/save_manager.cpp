#include "persistence/save_manager.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <system_error>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/file_read.h"
#include "persistence/nrbf_internal.h"
#include "persistence/nrbf_reader.h"
#include "persistence/nrbf_writer.h"
#include "persistence/save_repair.h"

namespace tb {

std::unique_ptr<SaveManager> SaveManager::_instance;

SaveManager::SaveManager() : m_gameSave(std::make_unique<GameSave>()) {}

SaveManager& SaveManager::Instance() {
  static const bool registered = RegisterOnce([] { _instance.reset(); });
  (void)registered;
  if (!_instance) _instance.reset(new SaveManager());
  return *_instance;
}

std::filesystem::path SaveManager::FilePath() { return DataFolder::Path() / "save_file.save"; }

namespace {

namespace fs = std::filesystem;

// A file that could not be read is tried this many times in a row at start-up before the game plays
// on without it (a passing fault of the card or of another app holding it often clears at once).
constexpr int kReadAttempts = 3;
// Damaged files kept aside for a support look; older ones are removed.
constexpr std::size_t kKeptBadFiles = 5;

// Where the save goes: the save file, or the file its symbolic link leads to, which is written
// through so the link stays a link and its target gets the progress. False when a link cannot be
// followed (a loop, a folder on the way that cannot be searched).
bool SaveTarget(fs::path& target, std::string& error) {
  fs::path at = SaveManager::FilePath();
  std::error_code ec;
  // Followed link by link, so a link whose target is missing yet still leads there.
  for (int hops = 0; fs::is_symlink(fs::symlink_status(at, ec)); ++hops) {
    fs::path next = fs::read_symlink(at, ec);
    if (ec || hops == 40) {
      error = "its symbolic link cannot be followed (" + (ec ? ec.message() : std::string("too many links")) + ")";
      return false;
    }
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  target = at.lexically_normal();
  return true;
}

fs::path PendingPath(const fs::path& target) { return target.string() + ".pending"; }

// A pending file's progress is merged into the save file in two steps that no single file operation
// can join: the save file is replaced, then the pending file removed. So before the first step the
// pending file is renamed to say which save file it is being merged into, "<pending>.for-<print>"
// with the print of the save file's content as it is then ("none" when there is none). At the next
// start the file is merged again only while the save file is still that one; once the save file
// has been replaced, it already holds the progress and the renamed file is only removed. Several
// such files for one save file are told apart by "-2", "-3", ... after the print.
constexpr const char* kMergingMark = ".for-";

fs::path MergingPath(const fs::path& target, const std::string& print, int n) {
  return PendingPath(target).string() + kMergingMark + print + (n > 1 ? "-" + std::to_string(n) : "");
}

// The print of the save file's content: FNV-1a of its bytes, 16 hex digits; "none" when there is no
// file. False when the file cannot be read.
bool PrintOf(const fs::path& file, std::string& print, std::string& error) {
  std::string bytes;
  const FileRead outcome = ReadWholeFile(file, kNrbfMaxStreamBytes, bytes, error);
  if (outcome == FileRead::kMissing) {
    print = "none";
    return true;
  }
  if (outcome != FileRead::kOk) return false;
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  print = buf;
  return true;
}

// The renamed pending files beside `target`, with the print each names.
std::vector<std::pair<fs::path, std::string>> MergingFiles(const fs::path& target) {
  std::vector<std::pair<fs::path, std::string>> found;
  const std::string prefix = PendingPath(target).filename().string() + kMergingMark;
  std::error_code ec;
  const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // One found damaged is kept aside under a longer name, for a look, never merged or removed here.
    if (!name.starts_with(prefix) || name.find(".bad") != std::string::npos) continue;
    const std::string rest = name.substr(prefix.size());
    found.emplace_back(it->path(), rest.substr(0, rest.find('-')));
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Removes a pending file whose progress the save file holds; a failure is logged, and is harmless:
// a renamed file is not merged into a save file other than the one it names.
void RemoveMerged(const fs::path& file) {
  std::error_code ec;
  if (!fs::remove(file, ec) && ec)
    Log::Warning("could not remove " + file.string() + " (" + ec.message() +
                 "); its progress is in the save file and it is not merged again");
}

std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &utc);
  return buf;
}

// Keeps the newest kKeptBadFiles files set aside for `file`, `kept` (the one just set aside) always
// among them. Age is the time each was last written on disk, never the time in its name: a clock set
// back names a new file as if it were old.
void PruneBadFiles(const fs::path& file, const fs::path& kept) {
  const std::string prefix = file.filename().string() + ".bad";
  struct Aside {
    fs::file_time_type written;
    fs::path path;
  };
  std::vector<Aside> others;
  std::error_code ec;
  const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (!it->path().filename().string().starts_with(prefix) || it->path().filename() == kept.filename()) continue;
    std::error_code timeError;
    const fs::file_time_type written = fs::last_write_time(it->path(), timeError);
    others.push_back({timeError ? fs::file_time_type::min() : written, it->path()});
  }
  if (others.size() < kKeptBadFiles) return;
  std::sort(others.begin(), others.end(), [](const Aside& a, const Aside& b) {
    return a.written != b.written ? a.written < b.written : a.path < b.path;
  });
  for (std::size_t i = 0; i + kKeptBadFiles <= others.size(); ++i) {
    if (!fs::remove(others[i].path, ec) && ec)
      Log::Warning("could not remove the old damaged file " + others[i].path.string() + ": " + ec.message());
  }
}

// Moves a damaged file aside as "<name>.bad-<UTC time>"; says where it went, for the log.
std::string KeepAside(const fs::path& file) {
  const std::string base = file.string() + ".bad-" + TimeStamp();
  // Several in one second are numbered on from those already there, so each keeps a name of its own.
  const std::string baseName = fs::path(base).filename().string();
  int n = 1;
  std::error_code ec;
  for (auto it = fs::directory_iterator(fs::path(base).parent_path(), ec); !ec && it != fs::directory_iterator();
       it.increment(ec))
    if (it->path().filename().string().starts_with(baseName)) ++n;
  const auto name = [&] { return n == 1 ? base : base + (n < 10 ? "-0" : "-") + std::to_string(n); };
  fs::path aside = name();
  while (fs::exists(fs::symlink_status(aside, ec)) && n < 1000) aside = (++n, name());
  fs::rename(file, aside, ec);
  if (ec) return "could not move it aside (" + ec.message() + ")";
  PruneBadFiles(file, aside);
  return "moved to " + aside.string();
}

}  // namespace

bool ReadSaveFileBytes(const std::filesystem::path& path, std::string& bytes, std::string& error, bool& tooLarge) {
  const FileRead outcome = ReadWholeFile(path, kNrbfMaxStreamBytes, bytes, error);
  tooLarge = outcome == FileRead::kTooLarge;
  return outcome == FileRead::kOk;
}

SaveManager::FileOutcome SaveManager::ReadTree(const fs::path& file, const char* what, int attempts, GameSave& tree,
                                               std::string& reason) {
  std::string bytes;
  FileRead outcome = FileRead::kUnreadable;
  for (int i = 0; i < attempts; ++i) {
    outcome = ReadWholeFile(file, kNrbfMaxStreamBytes, bytes, reason);
    if (outcome != FileRead::kUnreadable) break;
  }
  switch (outcome) {
    case FileRead::kMissing:
      return FileOutcome::kMissing;
    case FileRead::kUnreadable:
    case FileRead::kNotAFile:
      return FileOutcome::kUnreadable;
    case FileRead::kTooLarge:
      break;
    case FileRead::kOk: {
      GameSave read;
      NrbfReadError error;
      if (!ReadSaveStream({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, read, error)) {
        reason = error.ToString();
        break;
      }
      SaveRepairNotes notes;
      GameSave tidy = TidySaveTree(read, notes);
      // A tree the game could not write back would cost every later save (the writer writes a record
      // the file shares at each place it is used).
      std::vector<std::uint8_t> again;
      std::string why;
      if (!WriteReadableSaveStream(tidy, again, why)) {
        reason = "written back, it would not make a file the game can read (" + why + ")";
        break;
      }
      if (notes.count > 0) Log::Warning(std::string(what) + " " + file.string() + ": " + notes.Summary());
      tree = std::move(tidy);
      return FileOutcome::kRead;
    }
  }
  // Keep the damaged file for a support look instead of overwriting it at the next save.
  Log::Error(std::string(what) + " " + file.string() + " is damaged: " + reason + "; " + KeepAside(file) +
             "; starting with no progress from it");
  return FileOutcome::kDamaged;
}

void SaveManager::LoadFromFile() {
  try {
    m_fileUnread = m_pendingUnread = false;
    m_pendingInTree.clear();
    fs::path target;
    std::string error;
    if (!SaveTarget(target, error)) {
      Log::Error("save file " + FilePath().string() + ": " + error +
                 "; playing on with this session's progress in memory, nothing is written");
      m_fileUnread = m_pendingUnread = true;
      m_gameSave = std::make_unique<GameSave>();
      return;
    }
    // Taken before the file is read, which moves a damaged one aside.
    const std::optional<std::string> print = PrintForMerges(target);
    GameSave main;
    std::string reason;
    const FileOutcome mainOutcome = ReadTree(target, "save file", kReadAttempts, main, reason);
    if (mainOutcome == FileOutcome::kUnreadable) {
      m_fileUnread = true;
      Log::Error("save file " + target.string() + " cannot be read (" + reason +
                 "); playing on with this session's progress in memory; the file is left as it is and read "
                 "again before the next save");
    }
    const fs::path pendingFile = PendingPath(target);
    GameSave pending;
    const FileOutcome pendingOutcome = ReadTree(pendingFile, "progress file", kReadAttempts, pending, reason);
    if (pendingOutcome == FileOutcome::kUnreadable) {
      m_pendingUnread = true;
      Log::Error("progress file " + pendingFile.string() + " cannot be read (" + reason +
                 "); it is left as it is and read again before the next save");
    }
    auto tree = std::make_unique<GameSave>(std::move(main));
    if (pendingOutcome == FileOutcome::kRead) {
      MergeProgressMadeWithoutFile(*tree, pending);
      m_pendingInTree.push_back(pendingFile);
      if (!m_fileUnread)
        Log::Info("merged the progress saved in " + pendingFile.string() + " while the save file could not be read");
    }
    if (!m_fileUnread) MergeInterruptedMerges(target, print, *tree);
    if (mainOutcome == FileOutcome::kMissing && m_pendingInTree.empty()) return;  // first run
    m_gameSave = std::move(tree);
  } catch (const std::exception& e) {
    // Whatever went wrong, the file is not known to be damaged: never write over it.
    Log::Error("save file " + FilePath().string() + " cannot be read (" + e.what() +
               "); playing on with this session's progress in memory");
    m_fileUnread = m_pendingUnread = true;
    m_gameSave = std::make_unique<GameSave>();
  }
}

void SaveManager::RetryUnreadFiles() {
  if (!m_fileUnread && !m_pendingUnread) return;
  fs::path target;
  std::string error;
  if (!SaveTarget(target, error)) return;
  std::string reason;
  if (m_fileUnread) {
    const std::optional<std::string> print = PrintForMerges(target);
    GameSave main;
    const FileOutcome outcome = ReadTree(target, "save file", 1, main, reason);
    if (outcome != FileOutcome::kUnreadable) {
      m_fileUnread = false;
      if (outcome == FileOutcome::kRead) {
        MergeProgressMadeWithoutFile(main, *m_gameSave);
        *m_gameSave = std::move(main);
        Log::Info("save file " + target.string() + " can be read again; this session's progress is merged with it");
      }
      MergeInterruptedMerges(target, print, *m_gameSave);
    }
  }
  if (m_pendingUnread) {
    GameSave pending;
    const FileOutcome outcome = ReadTree(PendingPath(target), "progress file", 1, pending, reason);
    if (outcome != FileOutcome::kUnreadable) {
      m_pendingUnread = false;
      if (outcome == FileOutcome::kRead) {
        MergeProgressMadeWithoutFile(*m_gameSave, pending);
        m_pendingInTree.push_back(PendingPath(target));
      }
    }
  }
}

std::optional<std::string> SaveManager::PrintForMerges(const fs::path& target) {
  if (MergingFiles(target).empty()) return std::nullopt;
  std::string print, reason;
  if (!PrintOf(target, print, reason)) return std::nullopt;  // looked at again with the save file
  return print;
}

void SaveManager::MergeInterruptedMerges(const fs::path& target, const std::optional<std::string>& print,
                                         GameSave& tree) {
  if (!print) return;
  std::string reason;
  for (const auto& [file, named] : MergingFiles(target)) {
    if (std::find(m_pendingInTree.begin(), m_pendingInTree.end(), file) != m_pendingInTree.end()) continue;
    if (named != *print) {
      // The save file was replaced after the rename: it holds this progress already.
      RemoveMerged(file);
      continue;
    }
    GameSave pending;
    const FileOutcome outcome = ReadTree(file, "progress file", kReadAttempts, pending, reason);
    if (outcome == FileOutcome::kUnreadable)
      Log::Error("progress file " + file.string() + " cannot be read (" + reason + "); it is left as it is");
    if (outcome != FileOutcome::kRead) continue;
    MergeProgressMadeWithoutFile(tree, pending);
    m_pendingInTree.push_back(file);
    Log::Info("merged the progress of " + file.string() + ", whose merge into the save file was cut short");
  }
}

bool SaveManager::MarkPendingMerges(const fs::path& target) {
  if (m_pendingInTree.empty()) return true;
  std::string print, reason;
  if (!PrintOf(target, print, reason)) {
    Log::Error("save file " + target.string() + " not written: it cannot be read to merge " +
               m_pendingInTree.front().string() + " into it (" + reason + "); the progress stays in memory");
    return false;
  }
  int n = 1;
  for (fs::path& file : m_pendingInTree) {
    std::error_code ec;
    fs::path marked = MergingPath(target, print, n);
    while (marked != file && fs::exists(fs::symlink_status(marked, ec)) && n < 1000)
      marked = MergingPath(target, print, ++n);
    ++n;
    if (file == marked) continue;
    fs::rename(file, marked, ec);
    if (ec) {
      Log::Error("save file " + target.string() + " not written: " + file.string() + " cannot be renamed to " +
                 marked.string() + " (" + ec.message() +
                 "), and without that its progress would be merged again at the next start; the progress "
                 "stays in memory");
      return false;
    }
    file = marked;
  }
  return true;
}

bool SaveManager::SaveToFile() {
  try {
    RetryUnreadFiles();
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!WriteReadableSaveStream(*m_gameSave, bytes, why)) {
      Log::Error("save file " + FilePath().string() + " not written: " + why +
                 "; the old file is kept and the progress stays in memory");
      return false;
    }
    fs::path target;
    if (!SaveTarget(target, why)) {
      Log::Error("save file " + FilePath().string() + " not written: " + why + "; the progress stays in memory");
      return false;
    }
    if (!m_fileUnread) {
      if (!MarkPendingMerges(target)) return false;
      if (!WriteFileAtomically(target, bytes.data(), bytes.size())) return false;
      for (const fs::path& merged : m_pendingInTree) RemoveMerged(merged);
      m_pendingInTree.clear();
      return true;
    }
    const fs::path pending = PendingPath(target);
    if (m_pendingUnread) {
      Log::Error("save file " + target.string() + " and " + pending.string() +
                 " still cannot be read; nothing written, the progress stays in memory");
      return false;
    }
    if (!WriteFileAtomically(pending, bytes.data(), bytes.size())) return false;
    if (std::find(m_pendingInTree.begin(), m_pendingInTree.end(), pending) == m_pendingInTree.end())
      m_pendingInTree.push_back(pending);
    Log::Warning("save file " + target.string() +
                 " still cannot be read, so it is not written over; the progress is "
                 "saved beside it in " +
                 pending.string() + " and merged with it once it can be read");
    return true;
  } catch (const std::exception& e) {
    Log::Error("save file " + FilePath().string() + " not written: " + e.what() + "; the progress stays in memory");
    return false;
  }
}

bool SaveManager::ReplaceFile(const std::string& bytes, std::string& error) {
  try {
    RetryUnreadFiles();
    if (m_fileUnread) {
      error = "the save file cannot be read now, so it is not written over";
      Log::Error("save file " + FilePath().string() + " not replaced: " + error);
      return false;
    }
    fs::path target;
    if (!SaveTarget(target, error)) {
      Log::Error("save file " + FilePath().string() + " not replaced: " + error);
      return false;
    }
    if (!WriteFileAtomically(target, bytes.data(), bytes.size())) {
      error = "it could not be written";
      return false;
    }
    // Their progress was in the tree that the new file replaces.
    for (const fs::path& merged : m_pendingInTree) RemoveMerged(merged);
    m_pendingInTree.clear();
    LoadFromFile();
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    Log::Error("save file " + FilePath().string() + " not replaced: " + error);
    return false;
  }
}

int SaveManager::FindGame(const std::string& gameId) const {
  const auto& games = m_gameSave->savedGames;
  for (std::size_t i = 0; i < games.size(); ++i)
    if (games[i] && games[i]->id == gameId) return static_cast<int>(i);
  return -1;
}

std::shared_ptr<SavedGame> SaveManager::GameAt(int index) const {
  return index < 0 ? nullptr : m_gameSave->savedGames[static_cast<std::size_t>(index)];
}

std::shared_ptr<SavedGame> SaveManager::GetGame(const std::string& gameId) const { return GameAt(FindGame(gameId)); }

void SaveManager::AddGame(std::shared_ptr<SavedGame> sg) {
  if (!sg) {
    Log::Error("SaveManager::AddGame: no game given");
    return;
  }
  const int idx = FindGame(sg->id);
  if (idx >= 0) {
    m_gameSave->savedGames[static_cast<std::size_t>(idx)] = std::move(sg);
  } else {
    m_gameSave->savedGames.push_back(std::move(sg));
  }
}

int SaveManager::FindScene(const std::string& gameId, const std::string& sceneId) const {
  const auto game = GetGame(gameId);
  if (!game) return -1;
  for (std::size_t i = 0; i < game->savedScenes.size(); ++i)
    if (game->savedScenes[i] && game->savedScenes[i]->id == sceneId) return static_cast<int>(i);
  return -1;
}

std::shared_ptr<SavedScene> SaveManager::SceneOf(const std::string& gameId, const std::string& sceneId) const {
  const int idx = FindScene(gameId, sceneId);
  return idx < 0 ? nullptr : GetGame(gameId)->savedScenes[static_cast<std::size_t>(idx)];
}

void SaveManager::AddScene(int gameIdx, std::shared_ptr<SavedScene> scene) {
  auto& games = m_gameSave->savedGames;
  if (gameIdx < 0 || static_cast<std::size_t>(gameIdx) >= games.size() || !games[static_cast<std::size_t>(gameIdx)] ||
      !scene) {
    Log::Error("SaveManager::AddScene: no game at index " + std::to_string(gameIdx) + " or no scene given");
    return;
  }
  auto& scenes = games[static_cast<std::size_t>(gameIdx)]->savedScenes;
  for (auto& s : scenes) {
    if (s && s->id == scene->id) {
      s = std::move(scene);
      return;
    }
  }
  scenes.push_back(std::move(scene));
}

int SaveManager::FindLevel(const std::string& gameId, const std::string& sceneId, int levelId) const {
  const auto scene = SceneOf(gameId, sceneId);
  if (!scene) return -1;
  for (std::size_t i = 0; i < scene->savedLevels.size(); ++i)
    if (scene->savedLevels[i] && scene->savedLevels[i]->id == levelId) return static_cast<int>(i);
  return -1;
}

std::shared_ptr<SavedLevel> SaveManager::GetLevel(const std::string& gameId, const std::string& sceneId,
                                                  int levelId) const {
  const int idx = FindLevel(gameId, sceneId, levelId);
  return idx < 0 ? nullptr : SceneOf(gameId, sceneId)->savedLevels[static_cast<std::size_t>(idx)];
}

void SaveManager::AddLevel(const std::string& gameId, const std::string& sceneId, std::shared_ptr<SavedLevel> lv) {
  if (!lv) {
    Log::Error("SaveManager::AddLevel: no level given");
    return;
  }
  const int gameIdx = FindGame(gameId);
  if (gameIdx < 0) {
    auto scene = std::make_shared<SavedScene>();
    scene->id = sceneId;
    scene->savedLevels.push_back(std::move(lv));
    auto game = std::make_shared<SavedGame>();
    game->id = gameId;
    game->savedScenes.push_back(std::move(scene));
    m_gameSave->savedGames.push_back(std::move(game));
    return;
  }
  const auto scene = SceneOf(gameId, sceneId);
  if (!scene) {
    auto fresh = std::make_shared<SavedScene>();
    fresh->id = sceneId;
    fresh->savedLevels.push_back(std::move(lv));
    GameAt(gameIdx)->savedScenes.push_back(std::move(fresh));
    return;
  }
  const int levelIdx = FindLevel(gameId, sceneId, lv->id);
  if (levelIdx < 0) {
    scene->savedLevels.push_back(std::move(lv));
    return;
  }
  SavedLevel& stored = *scene->savedLevels[static_cast<std::size_t>(levelIdx)];
  if (lv->highestScore > stored.highestScore) stored.highestScore = lv->highestScore;
  if (lv->highestStartNumber > stored.highestStartNumber) stored.highestStartNumber = lv->highestStartNumber;
}

void SaveManager::PrintInfo() const {
  for (const auto& g : m_gameSave->savedGames) {
    if (!g) continue;
    Log::Info("game " + nrbf::Printable(g->id) + ": " + std::to_string(g->starEarned) +
              (g->starEarned == 1 ? " star" : " stars"));
    for (const auto& s : g->savedScenes) {
      if (!s) continue;
      Log::Info("  scene " + nrbf::Printable(s->id));
      for (const auto& l : s->savedLevels) {
        if (!l) continue;
        Log::Info("    level " + std::to_string(l->id) + ": score " + std::to_string(l->highestScore) + ", stars " +
                  std::to_string(l->highestStartNumber));
      }
    }
  }
}

}  // namespace tb
