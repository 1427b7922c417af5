// The player's progress per game, scene and level, held in memory as one GameSave tree and kept in the
// save file "save_file.save" of the data folder. One instance for the whole run (Instance); main thread only.
// Records handed out are the live ones: changing them changes what the next SaveToFile writes.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "persistence/save_records.h"

namespace tb {

// Reads a whole save file (or any file the save command is given). False with `error` when it cannot
// be read; `tooLarge` is then true if it is bigger than the stream reader accepts. Never throws.
bool ReadSaveFileBytes(const std::filesystem::path& path, std::string& bytes, std::string& error, bool& tooLarge);

class SaveManager {
 public:
  static SaveManager& Instance();

  // Path of the save file: DataFolder::Path() / "save_file.save".
  static std::filesystem::path FilePath();

  // Replaces the tree with the file's content, tidied (ids unique per list, stars within what levels
  // give; each repair logged). A missing file keeps the tree as it is. A damaged file is logged, kept
  // aside as "save_file.save.bad-<time>" (the last few are kept) and the tree becomes the empty one.
  // A file that exists but cannot be read (an I/O error, a lock) is a different case: it is left alone,
  // the game plays on with the session's progress in memory, and the file is read again before every
  // save until it can be, when the two are merged; until then saves go beside it, to
  // "save_file.save.pending", never over it. Progress saved there is merged in at the next start
  // that can read the save file. Start-up always goes on with a usable tree; nothing is thrown.
  void LoadFromFile();
  // Writes the whole tree to a temporary file beside the save file (or beside the file its symbolic
  // link leads to), flushes it and renames it over the old one. Returns false (logged) when that fails
  // or when the tree would make a file the game could not read back; the old file is then left as it
  // was. While the save file cannot be read the tree goes to the pending file instead (true when that
  // worked).
  bool SaveToFile();
  // Replaces the save file by `bytes` (a stream the caller has checked with the stream reader) and
  // loads it as a start would; the progress of this session is given up for it. False (logged,
  // `error` says why) when the save file cannot be read now (it is never written over then) or
  // the write failed: the file and the tree are then as they were.
  bool ReplaceFile(const std::string& bytes, std::string& error);

  // Index of the first game with `gameId` (exact comparison), or -1.
  int FindGame(const std::string& gameId) const;
  // That game, or null.
  std::shared_ptr<SavedGame> GetGame(const std::string& gameId) const;
  // Replaces the game with the same id, scenes included, or appends `sg`.
  void AddGame(std::shared_ptr<SavedGame> sg);

  // Index of the first scene `sceneId` of the game, or -1 (also when the game is missing).
  int FindScene(const std::string& gameId, const std::string& sceneId) const;
  // For the game at `gameIdx`: replaces the scene with the same id, or appends `scene`.
  void AddScene(int gameIdx, std::shared_ptr<SavedScene> scene);

  // Index of the first level `levelId` of that scene, or -1 (also when the game or scene is missing).
  int FindLevel(const std::string& gameId, const std::string& sceneId, int levelId) const;
  // That level, or null.
  std::shared_ptr<SavedLevel> GetLevel(const std::string& gameId, const std::string& sceneId, int levelId) const;
  // Merges one level result: creates the game and the scene when missing, appends a new level, or raises
  // the stored best score and best star count independently. `lv` is stored only when it is appended.
  void AddLevel(const std::string& gameId, const std::string& sceneId, std::shared_ptr<SavedLevel> lv);

  // Writes the tree to the log, one line per game, scene and level.
  void PrintInfo() const;

  GameSave& GetGameSave() { return *m_gameSave; }
  const GameSave& GetGameSave() const { return *m_gameSave; }

 private:
  SaveManager();

  std::shared_ptr<SavedGame> GameAt(int index) const;

  // How reading a file of the data folder went.
  enum class FileOutcome { kMissing, kRead, kDamaged, kUnreadable };
  // Reads and tidies `file` into `tree`; a damaged file is kept aside (logged as `what`). Tries an
  // unreadable file `attempts` times; `reason` says why it could not be read.
  FileOutcome ReadTree(const std::filesystem::path& file, const char* what, int attempts, GameSave& tree,
                       std::string& reason);
  // Reads again the files that could not be read so far and merges what they hold into the tree.
  void RetryUnreadFiles();
  // The print of the save file when pending files renamed for a merge lie beside it; none when there
  // are none, or the save file cannot be read.
  static std::optional<std::string> PrintForMerges(const std::filesystem::path& target);
  // Merges into `tree` (read from the save file that had `print`) the pending files whose merge into
  // that very file was cut short (by a kill, or a removal that failed), and removes those whose merge
  // is done. Nothing without a print.
  void MergeInterruptedMerges(const std::filesystem::path& target, const std::optional<std::string>& print,
                              GameSave& tree);
  // Renames the pending files in the tree to name the save file they are being merged into, just
  // before it is replaced. False (logged) when that cannot be done: the save file is then not written.
  bool MarkPendingMerges(const std::filesystem::path& target);
  std::shared_ptr<SavedScene> SceneOf(const std::string& gameId, const std::string& sceneId) const;

  static std::unique_ptr<SaveManager> _instance;
  std::unique_ptr<GameSave> m_gameSave;  // never null
  // The save file exists but could not be read: the tree is this session's progress (and the pending
  // file's), made without it; it must never be written over.
  bool m_fileUnread = false;
  // The pending file exists but could not be read: it is not written over either.
  bool m_pendingUnread = false;
  // Pending files whose progress is in the tree: they go once the save file holds the tree.
  std::vector<std::filesystem::path> m_pendingInTree;
};

}  // namespace tb
