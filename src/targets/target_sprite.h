// The hit box of a target (an enemy or a lucky gift) has the size of the still picture of its
// animation, so a player shoots at what is drawn. Internal to targets/.
#pragma once

#include <string>

#include "engine/scene/component.h"

namespace tb {

// Sizes the BoxCollider2D of `owner`'s object to the sprite at `stillPath` (twice its extents, in
// local units); without a box, or when the sprite is missing, the box keeps its size.
void SizeBoxToSprite(const Component& owner, const std::string& stillPath);

}  // namespace tb
