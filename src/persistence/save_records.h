// The progress tree kept by SaveManager and written to the save file: games, their scenes, their levels.
// Records are shared by reference (std::shared_ptr), so a record handed out by SaveManager is the live one.
// Lists keep the order in which records were first added; null entries carry nothing and are never saved.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tb {

struct SavedLevel {
  std::int32_t id = 0;                  // level number within its scene, 1-based
  std::int32_t highestScore = 0;        // best score reached
  std::int32_t highestStartNumber = 0;  // best star count reached, 0..3
};

struct SavedScene {
  std::string id;  // the configured scene's Id
  std::vector<std::shared_ptr<SavedLevel>> savedLevels;
};

struct SavedGame {
  std::string id;               // the configuration's GameId
  std::int32_t starEarned = 0;  // stars earned and not yet spent
  std::vector<std::shared_ptr<SavedScene>> savedScenes;
};

struct GameSave {
  std::vector<std::shared_ptr<SavedGame>> savedGames;  // one entry per game with progress
};

}  // namespace tb
