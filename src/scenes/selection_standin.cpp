/*
 * Lays out one button per level of the first configured scene in rows of four. A press writes the
 * scene and level index into GameLoader, then tells GameStateManager that the selection is done.
 */
#include "scenes/selection_standin.h"

#include <string>

#include "config/game_configurations.h"
#include "flow/game_loader.h"
#include "flow/game_state_manager.h"
#include "scenes/ui_kit.h"

namespace tb {

void BuildSelectionStandIn() {
  SceneObject* canvas = ui::Canvas("Canvas");
  ui::Label(canvas, "Caption", "Choose a level", {0, 380}, {1600, 130}, 80);
  const GameConfiguration* cfg = GameConfigurations::Instance().game_config.get();
  // Without a configuration or a scene in it, the canvas keeps just its caption.
  if (!cfg || cfg->Game_Scenes.empty()) return;
  const auto& levels = cfg->Game_Scenes[0].GameLevels;
  constexpr int kPerRow = 4;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const int col = static_cast<int>(i) % kPerRow;
    const int row = static_cast<int>(i) / kPerRow;
    // Columns sit at -390, -130, 130 and 390, centred on the canvas. Index 5 is column 1, row 1,
    // at {-130, -140}.
    const Vec2 pos{-390.f + 260.f * static_cast<float>(col), 120.f - 260.f * static_cast<float>(row)};
    Button* b = ui::MakeButton(canvas, "Level" + std::to_string(i + 1), "Sprites/Quillmark/UI/LevelSelect/level_open",
                               pos, {220, 220}, std::to_string(levels[i].Id), 72);
    b->object()->set_tag("LevelButton");
    // The listener keeps the zero-based index by value, not the Id shown on the button.
    const int level = static_cast<int>(i);
    b->AddListener([level] {
      GameLoader* loader = GameLoader::Instance();
      loader->m_selectedSceneIdx = 0;
      loader->m_selectedLevel = level;
      // The selection is stored above, before the state changes, so code that reacts to the change
      // already finds it.
      if (GameStateManager* flow = GameStateManager::Instance()) flow->set_m_gameState(SELECT_GAME_SCENE_AND_LEVEL_DONE);
    });
  }
}

}  // namespace tb
