// The shared panels of the game's screens: the message box, the pause menu with its settings
// panel, the exit screen and the loading indicator. Each is built inactive under `canvas` and
// returned ready to use.
#pragma once

#include "engine/scene/scene_object.h"
#include "scoring/result_screen.h"
#include "screens/game_setting_controller.h"
#include "screens/in_game_menu.h"
#include "screens/message_box.h"

namespace tb::panels {

MessageBox* BuildMessageBox(SceneObject* canvas);
GameSettingController* BuildSettingsPanel(SceneObject* canvas);
InGameMenu* BuildPauseMenu(SceneObject* canvas, GameSettingController* settings);
ExitScreen* BuildExitScreen(SceneObject* canvas);
// The result panel; `flowers` is the bonus-object template cloned for its falling flowers.
ResultScreen* BuildResultScreen(SceneObject* canvas, Template flowers);
// A dimmed screen with a small panel and a ring that the owner turns while something is on its way;
// `ring` receives the ring's image. Touches below it are swallowed.
SceneObject* BuildLoadingIndicator(SceneObject* canvas, Image*& ring);

}  // namespace tb::panels
