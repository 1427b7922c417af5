/*
 * Builds the fixed catalogue of six games on the first request and registers a hook that drops it,
 * so the next request builds it afresh.
 */
#include "flow/game_loader.h"

#include "engine/core/reset.h"
#include "flow/names.h"

namespace tb {

// Order matters: the selection is a position in this array, and GameStateManager takes entry 0 as
// its current game.
GameLoader::GameLoader()
    : m_games{{
          {"Tarrowby", kPlaySceneName, false, "Sprites/Quillmark/Background/background_level_01",
           "Json/Game_configuration"},
          {"Mendrivel", "Peskaloo", false, "Sprites/Quillmark/Background/background_level_02", ""},
          {"Orlencat", "Driftmoor", false, "Sprites/Orlencat/Background/dark_sky", ""},
          {"Vostrigan", "Vostrigan", false, "", ""},
          {"Tarrowby", kPlaySceneName, false, "Sprites/Quillmark/Background/background_level_01",
           "Json/Game_configuration"},
          {"Tarrowby", kPlaySceneName, false, "Sprites/Quillmark/Background/background_level_02",
           "Json/Game_configuration"},
      }} {}

GameLoader* GameLoader::Instance() {
  if (!_instance) _instance.reset(new GameLoader());
  return _instance.get();
}

struct GameLoaderReset {
  static void Run() {
    GameLoader::_instance.reset();
    // This index is static and outlives the instance, so dropping the instance alone would keep
    // the old selection.
    GameLoader::m_selectedGameIdx = 0;
  }
};

static const bool kGameLoaderReset = RegisterOnce([] { GameLoaderReset::Run(); });

}  // namespace tb
