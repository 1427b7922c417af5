#include "scenes/gun_template.h"

namespace tb {

Template MakeGunTemplate() { return Template(); }
Template MakeHitEffectTemplate() { return Template(); }
SceneObject* MakeAttackButton(SceneObject*) { return nullptr; }

}  // namespace tb
