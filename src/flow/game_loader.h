// The catalogue of games the app knows and the current selection of scene and level, which the
// selection screen writes and the level controller reads. A plain service: created on first use.
#pragma once

#include <array>
#include <memory>
#include <string>

namespace tb {

struct GameInfo {
  GameInfo(std::string gameName, std::string mainSceneName, bool isLock, std::string iconPath,
           std::string configFileName)
      : m_gameName(std::move(gameName)),
        m_mainSceneName(std::move(mainSceneName)),
        m_isLock(isLock),
        m_spriteIconPath(std::move(iconPath)),
        m_configFileName(std::move(configFileName)) {}
  std::string m_gameName;
  std::string m_mainSceneName;  // the play scene the flow loads for this game
  bool m_isLock;
  std::string m_spriteIconPath;
  std::string m_configFileName;
};

class GameLoader {
 public:
  static GameLoader* Instance();

  static int SelectedGameIndex() { return m_selectedGameIdx; }
  static void SetSelectedGameIndex(int index) {
    if (index != m_selectedGameIdx) m_selectedGameIdx = index;
  }
  GameInfo& GetSelectedGame() { return m_games.at(static_cast<std::size_t>(m_selectedGameIdx)); }

  std::array<GameInfo, 6> m_games;
  int m_selectedSceneIdx = 0;  // index into Game_Scenes
  int m_selectedLevel = 0;     // index into that scene's GameLevels

 private:
  GameLoader();
  static inline int m_selectedGameIdx = 0;
  static inline std::unique_ptr<GameLoader> _instance;
  friend struct GameLoaderReset;
};

}  // namespace tb
