// The bonus-object template (coins, stars, lucky gifts, fun effects): sprite display drawn above
// the enemies, sprite animator, trigger box collider on a kinematic body (moved by the game),
// audio source and the GifObject component. Clone it, then call GifObject::InitGifObject.
#pragma once

#include "engine/scene/scene_object.h"

namespace tb {

Template MakeGifTemplate();

}  // namespace tb
