// The enemy template object of the play scene: tag "EnemyObject", sprite display with its own
// material, sprite animator, trigger box collider on a kinematic body (moved by the game), audio
// source, and the GameEnemy component carrying the bonus-object template it drops on a kill.
#pragma once

#include "engine/scene/scene_object.h"

namespace tb {

// `gifTemplate` is what a kill clones for its coin and extra object (see MakeGifTemplate).
Template MakeEnemyTemplate(Template gifTemplate);

}  // namespace tb
