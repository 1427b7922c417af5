// Builds the play scene "Experiment": the level controller with its background, video and music,
// the score board, the ready countdown, the menu button, the star counter, and the templates of
// enemies, guns, obstacles and the flying star. Panels built elsewhere are looked up if present.
#pragma once

#include "engine/scene/scene_object.h"

namespace tb {

void BuildPlayScene();

// The obstacle template: a GameObstacle with a sprite display and a solid box collider.
SceneObject* MakeObstacleObject(SceneObject* parent);

}  // namespace tb
