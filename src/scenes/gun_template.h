// The gun template object of the play scene: a root tagged "Gun" with a sprite display (its own
// material, so a bot's tint stays on its gun), an audio source and a GunManager with two line
// slots, the path-point slots and the hit effect. The controller, aimer, points, anchors and lines
// are built by GunManager when the clone first becomes active.
#pragma once

#include "engine/scene/scene_object.h"

namespace tb {

inline constexpr int kGunPathPointCount = 10;

Template MakeGunTemplate();
// The hit effect: plays "Animation/Quillmark/Effects/Hit/..." once, then removes itself.
Template MakeHitEffectTemplate();
// An on-screen attack control (UI button tagged "Ctr_attack" carrying ButtonPressed) under a canvas.
SceneObject* MakeAttackButton(SceneObject* canvasParent);

}  // namespace tb
