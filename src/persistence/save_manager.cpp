#include "persistence/save_manager.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/platform/data_folder.h"
#include "persistence/nrbf_reader.h"
#include "persistence/nrbf_writer.h"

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

bool ReadSaveFileBytes(const std::filesystem::path& path, std::string& bytes, std::string& error, bool& tooLarge) {
  tooLarge = false;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = "is a directory";
    return false;
  }
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  if (size > kNrbfMaxStreamBytes) {
    tooLarge = true;
    error = "larger than " + std::to_string(kNrbfMaxStreamBytes) + " bytes";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open";
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "read error";
    return false;
  }
  return true;
}

void SaveManager::LoadFromFile() {
  const std::filesystem::path path = FilePath();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;  // first run

  std::string bytes;
  std::string problem;
  bool tooLarge = false;
  if (!ReadSaveFileBytes(path, bytes, problem, tooLarge) && !tooLarge) {
    Log::Error("save file " + path.string() + " cannot be read (" + problem + "); starting with no progress");
    m_gameSave = std::make_unique<GameSave>();
    return;
  }
  auto tree = std::make_unique<GameSave>();
  if (!tooLarge) {
    NrbfReadError error;
    if (ReadSaveStream({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, *tree, error)) {
      m_gameSave = std::move(tree);
      return;
    }
    problem = error.ToString();
  }
  // Keep the damaged file for a support look instead of overwriting it at the next save.
  const std::filesystem::path aside = path.string() + ".bad";
  std::filesystem::rename(path, aside, ec);
  Log::Error("save file " + path.string() + " is unreadable: " + problem + "; " +
             (ec ? "could not move it aside (" + ec.message() + ")" : "moved to " + aside.string()) +
             "; starting with no progress");
  m_gameSave = std::make_unique<GameSave>();
}

bool SaveManager::SaveToFile() {
  const std::vector<std::uint8_t> bytes = WriteSaveStream(*m_gameSave);
  return WriteFileAtomically(FilePath(), bytes.data(), bytes.size());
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
  if (gameIdx < 0 || static_cast<std::size_t>(gameIdx) >= games.size() || !games[gameIdx] || !scene) {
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
    Log::Info("game " + g->id + ": " + std::to_string(g->starEarned) + " stars");
    for (const auto& s : g->savedScenes) {
      if (!s) continue;
      Log::Info("  scene " + s->id);
      for (const auto& l : s->savedLevels) {
        if (!l) continue;
        Log::Info("    level " + std::to_string(l->id) + ": score " + std::to_string(l->highestScore) + ", stars " +
                  std::to_string(l->highestStartNumber));
      }
    }
  }
}

}  // namespace tb
