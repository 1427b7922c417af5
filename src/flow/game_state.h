// The application-wide flow states. Values are stable: scripts, traces and saves of a session name them.
#pragma once

#include <string_view>

namespace tb {

enum GAME_STATE : int {
  GAME_LOGO = 0,
  WAITING_FOR_LOGO = 1,
  LOAD_GAME_CONFIG = 2,
  WAITNG_FOR_LOADING_GAME_CONFIG = 3,
  LOAD_GAME_CONFIG_DONE = 4,
  GAME_INTRO = 5,
  WATING_FOR_GAME_INTRO = 6,
  GAME_INTRO_DONE = 7,
  SELECT_GAME_SCENE_AND_LEVEL = 8,
  WAITNG_FOR_SELECTING_SCENE_AND_LEVEL = 9,
  SELECT_GAME_SCENE_AND_LEVEL_DONE = 10,
  START_GAME_PLAY = 11,
  WAITING_FOR_LOAD_GAME = 12,
  READY_TO_PLAY = 13,
  GAME_PLAY = 14,
  LEVEL_FINISH = 15,
  RESET_GAME_PLAY = 16,
  VIEW_ADS = 17,
  OPEN_INGAME_MENU = 18,
  GAME_PAUSED = 19,
  GAME_RESUMED = 20,
  EXIT = 21,
};

inline constexpr int kGameStateCount = 22;

// "GAME_PLAY" for GAME_PLAY; "?" outside the range.
std::string_view GameStateName(int state);
// Parses a state name (or its number); false when it names no state.
bool ParseGameState(std::string_view text, GAME_STATE& out);

}  // namespace tb
