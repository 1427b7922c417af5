// Builds the game's scenes in code: the logo scene (the first scene), "GameIntro",
// "SelectScene_multiple" and the play scene "Experiment". Layout numbers live here only.
#pragma once

#include <string>

namespace tb {

inline constexpr const char* kLogoSceneName = "Logo";

void RegisterAllScenes();

}  // namespace tb
