/*
 * Converts flow states to text and back through one table indexed by state value, so a name from
 * GameStateName parses to the same state.
 */
#include "flow/game_state.h"

#include <charconv>

namespace tb {
namespace {
// Entry i must name the state whose value is i; swapping two entries still compiles but mislabels
// both states.
constexpr std::string_view kNames[kGameStateCount] = {
    "GAME_LOGO",
    "WAITING_FOR_LOGO",
    "LOAD_GAME_CONFIG",
    "WAITNG_FOR_LOADING_GAME_CONFIG",
    "LOAD_GAME_CONFIG_DONE",
    "GAME_INTRO",
    "WATING_FOR_GAME_INTRO",
    "GAME_INTRO_DONE",
    "SELECT_GAME_SCENE_AND_LEVEL",
    "WAITNG_FOR_SELECTING_SCENE_AND_LEVEL",
    "SELECT_GAME_SCENE_AND_LEVEL_DONE",
    "START_GAME_PLAY",
    "WAITING_FOR_LOAD_GAME",
    "READY_TO_PLAY",
    "GAME_PLAY",
    "LEVEL_FINISH",
    "RESET_GAME_PLAY",
    "VIEW_ADS",
    "OPEN_INGAME_MENU",
    "GAME_PAUSED",
    "GAME_RESUMED",
    "EXIT",
};
}  // namespace

std::string_view GameStateName(int state) {
  return state >= 0 && state < kGameStateCount ? kNames[state] : std::string_view("?");
}

bool ParseGameState(std::string_view text, GAME_STATE& out) {
  for (int i = 0; i < kGameStateCount; ++i)
    if (kNames[i] == text) {
      out = static_cast<GAME_STATE>(i);
      return true;
    }
  int v = -1;
  // The whole text must be a number in range: "14" gives GAME_PLAY, while "14x" and "22" return
  // false and leave out unchanged.
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec == std::errc() && p == text.data() + text.size() && v >= 0 && v < kGameStateCount) {
    out = static_cast<GAME_STATE>(v);
    return true;
  }
  return false;
}

}  // namespace tb
