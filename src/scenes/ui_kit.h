// Small builders for UI widgets on the 1920x1080 design canvas, shared by the scene builders.
#pragma once

#include <string>

#include "engine/core/math.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/ui.h"

namespace tb::ui {

// The dark of the game's outlines, for rims of letters over pictures.
constexpr Rgba kInk{0.16f, 0.12f, 0.24f, 1};

SceneObject* Canvas(const std::string& name, int sortingOrder = 0);
// A rectangle placed at `pos` (design pixels from `anchor` of the parent), `size` design pixels.
SceneObject* Rect(SceneObject* parent, const std::string& name, Vec2 pos, Vec2 size, Vec2 anchor = {0.5f, 0.5f},
                  Vec2 pivot = {0.5f, 0.5f});
// An image from a sprite path; a flat colour when the sprite is missing or the path empty.
Image* AddImage(SceneObject* o, const std::string& sprite, Rgba fallback = {1, 1, 1, 1});
Text* Label(SceneObject* parent, const std::string& name, const std::string& text, Vec2 pos, Vec2 size, int fontSize,
            Rgba color = {1, 1, 1, 1});
// Bold letters with a dark rim `outline` design pixels wide: titles, captions and numbers that must
// read over any picture. Returns `t`.
Text* Outlined(Text* t, float outline = 5.f);
// A button with a background sprite and a caption label as its child "Text" (bold, rimmed).
Button* MakeButton(SceneObject* parent, const std::string& name, const std::string& sprite, Vec2 pos, Vec2 size,
                   const std::string& caption = "", int fontSize = 48);
// A full-screen dimming layer that swallows touches below it.
SceneObject* Shade(SceneObject* parent, const std::string& name, float alpha = 0.55f);
Slider* MakeSlider(SceneObject* parent, const std::string& name, Vec2 pos, Vec2 size);

}  // namespace tb::ui
