// Helpers shared by the gun components (GunManager, Drag, IBot). Internal to guns/.
#pragma once

#include "engine/core/math.h"
#include "engine/scene/handle.h"

namespace tb {
class GunManager;
class SceneObject;
}  // namespace tb

namespace tb::guns {

// Draw order of a gun's parts: above enemies (10) and bonus objects (20).
inline constexpr int kLineOrder = 24;
inline constexpr int kBulletOrder = 25;
inline constexpr int kBodyOrder = 26;
inline constexpr int kAimerOrder = 27;
inline constexpr int kPathPointOrder = 27;
inline constexpr int kControllerOrder = 28;  // further controller parts above it, one each

// The colour of the object's own material (made when it has none); null without a sprite display.
Rgba* MaterialColor(SceneObject* o);
// Enables or disables the object's sprite display, if it has one.
void SetSpriteShown(SceneObject* o, bool shown);
// The GunManager on a gun body, or null.
GunManager* GunOf(const Ref<SceneObject>& gunBody);

}  // namespace tb::guns
