// Content checks of where enemies go and how big targets look, for `tarrowby check-config` and the
// tests over the shipped content. From each enemy's movement shape, its speed at the scene's fastest
// level, its display time and the slots of its category, the check works out the box its body can
// reach and reports any enemy that can leave the playfield that shots reach: below the launchers,
// behind the score board, or off the side of the narrowest screen. It also reports targets (enemies
// at their smallest, lucky gifts) smaller than a finger can aim at on a phone.
// Each problem is "<json path>: <what>", as ValidateConfiguration gives them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "config/game_configuration.h"

namespace tb {

// The playfield that shots reach, in design world units (camera 10 units high, centred on 0).
struct Playfield {
  float bottom = -2.1f;               // launcher tops (the sling at y -3.7 stands 1.3 high) plus a hand's breadth
  float top = 3.4f;                   // under the score board, which hangs 20 to 160 of 1080 pixels from the top
  float narrowestAspect = 4.f / 3.f;  // screen width over height; wider screens show more at the sides
  float sideMargin = 0.1f;            // world units kept free at the screen's side edges
};

// The phone a target's size is judged on: landscape CSS pixels, and the smallest target it needs.
struct TargetSize {
  float screenHeightPx = 390.f;  // 844 x 390 CSS px: the camera's 10 units fill the height
  float minimumPx = 24.f;        // smallest side of a target's body
  float framesPerSecond = 60.f;  // "scale" enemies change size once per frame
};

// `config` in file order; `assetRoot` holds the sprites whose sizes give the bodies (a missing
// sprite counts as a body of no size; ValidateConfiguration reports it). An empty root skips the
// body sizes and the size checks.
std::vector<std::string> CheckEnemyPaths(const GameConfiguration& config, const std::filesystem::path& assetRoot,
                                         const Playfield& field = {}, const TargetSize& size = {});

}  // namespace tb
