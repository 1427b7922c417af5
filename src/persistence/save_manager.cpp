#include "persistence/save_manager.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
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

std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &utc);
  return buf;
}

// Keeps the newest kKeptBadFiles files set aside for `file`; their names sort by the time in them.
void PruneBadFiles(const fs::path& file) {
  const std::string prefix = file.filename().string() + ".bad";
  std::vector<fs::path> found;
  std::error_code ec;
  const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (it->path().filename().string().starts_with(prefix)) found.push_back(it->path());
  if (found.size() <= kKeptBadFiles) return;
  std::sort(found.begin(), found.end());
  for (std::size_t i = 0; i + kKeptBadFiles < found.size(); ++i) fs::remove(found[i], ec);
}

// Moves a damaged file aside as "<name>.bad-<UTC time>"; says where it went, for the log.
std::string KeepAside(const fs::path& file) {
  const std::string base = file.string() + ".bad-" + TimeStamp();
  // Several in one second are numbered on from those already there, so names keep sorting by age.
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
  PruneBadFiles(file);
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
      if (ReadSaveStream({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, read, error)) {
        SaveRepairNotes notes;
        tree = TidySaveTree(read, notes);
        if (notes.count > 0) Log::Warning(std::string(what) + " " + file.string() + ": " + notes.Summary());
        return FileOutcome::kRead;
      }
      reason = error.ToString();
      break;
    }
  }
  // Keep the damaged file for a support look instead of overwriting it at the next save.
  Log::Error(std::string(what) + " " + file.string() + " is unreadable: " + reason + "; " + KeepAside(file) +
             "; starting with no progress from it");
  return FileOutcome::kDamaged;
}

void SaveManager::LoadFromFile() {
  try {
    m_fileUnread = m_pendingUnread = m_pendingInTree = false;
    fs::path target;
    std::string error;
    if (!SaveTarget(target, error)) {
      Log::Error("save file " + FilePath().string() + ": " + error +
                 "; playing on with this session's progress in memory, nothing is written");
      m_fileUnread = m_pendingUnread = true;
      m_gameSave = std::make_unique<GameSave>();
      return;
    }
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
    if (mainOutcome == FileOutcome::kMissing && pendingOutcome != FileOutcome::kRead) return;  // first run
    auto tree = std::make_unique<GameSave>(std::move(main));
    if (pendingOutcome == FileOutcome::kRead) {
      MergeProgressMadeWithoutFile(*tree, pending);
      m_pendingInTree = true;
      if (!m_fileUnread)
        Log::Info("merged the progress saved in " + pendingFile.string() + " while the save file could not be read");
    }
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
    GameSave main;
    const FileOutcome outcome = ReadTree(target, "save file", 1, main, reason);
    if (outcome != FileOutcome::kUnreadable) {
      m_fileUnread = false;
      if (outcome == FileOutcome::kRead) {
        MergeProgressMadeWithoutFile(main, *m_gameSave);
        *m_gameSave = std::move(main);
        Log::Info("save file " + target.string() + " can be read again; this session's progress is merged with it");
      }
    }
  }
  if (m_pendingUnread) {
    GameSave pending;
    const FileOutcome outcome = ReadTree(PendingPath(target), "progress file", 1, pending, reason);
    if (outcome != FileOutcome::kUnreadable) {
      m_pendingUnread = false;
      if (outcome == FileOutcome::kRead) {
        MergeProgressMadeWithoutFile(*m_gameSave, pending);
        m_pendingInTree = true;
      }
    }
  }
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
      if (!WriteFileAtomically(target, bytes.data(), bytes.size())) return false;
      if (m_pendingInTree) {
        std::error_code ec;
        fs::remove(PendingPath(target), ec);
        m_pendingInTree = false;
      }
      return true;
    }
    const fs::path pending = PendingPath(target);
    if (m_pendingUnread) {
      Log::Error("save file " + target.string() + " and " + pending.string() +
                 " still cannot be read; nothing written, the progress stays in memory");
      return false;
    }
    if (!WriteFileAtomically(pending, bytes.data(), bytes.size())) return false;
    m_pendingInTree = true;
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
    Log::Info("game " + nrbf::Printable(g->id) + ": " + std::to_string(g->starEarned) + " stars");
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
