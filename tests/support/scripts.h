// Script pieces shared by whole-game runs of the real binary (commands: src/app/script.h).
#pragma once

#include <string>

namespace tb::test {

// A first run: skip the intro, start level 1 of the first scene, and fire the sling in a fan of
// seven shots across the playfield.
inline const std::string kFirstLevelVolley = R"(wait-state WATING_FOR_GAME_INTRO 30
wait 0.5
tap-object SkipButton
wait-state WAITNG_FOR_SELECTING_SCENE_AND_LEVEL 30
wait 1
tap-object LevelButton 0
wait-state GAME_PLAY 10
drag-object Player_gun_controller 0 0 -40 0.3
wait 0.7
drag-object Player_gun_controller 0 -60 -40 0.3
wait 0.7
drag-object Player_gun_controller 0 60 -40 0.3
wait 0.7
drag-object Player_gun_controller 0 -120 -40 0.3
wait 0.7
drag-object Player_gun_controller 0 120 -40 0.3
wait 0.7
drag-object Player_gun_controller 0 -30 -40 0.3
wait 0.7
drag-object Player_gun_controller 0 30 -40 0.3
)";

}  // namespace tb::test
