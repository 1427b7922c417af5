// The first scene's splash: counts 3 s of frame time while the flow is in GAME_LOGO, then moves
// the flow to configuration loading. Reaching the state machine on its first frame creates it.
#pragma once

#include "engine/scene/component.h"

namespace tb {

class GameLogo : public Component {
 public:
  static constexpr float kLogoSeconds = 3.0f;
  float mLogoTime = 0.f;  // seconds counted in GAME_LOGO

  void Start() override;
  void Update() override;
};

}  // namespace tb
