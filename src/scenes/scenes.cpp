/*
 * Registers the builders of the game's four scenes with World under their scene names; the logo
 * and intro builders live here, the other two come from their own headers. A builder creates the
 * scene objects, adds components and hands the main component the objects it works with. Where a
 * logo or button sprite fails to load, plain text or a flat colour takes its place.
 */
#include "scenes/scenes.h"

#include "engine/audio/audio_source.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"
#include "flow/game_intro.h"
#include "flow/game_logo.h"
#include "flow/names.h"
#include "flow/scale_util.h"
#include "scenes/play_scene.h"
#include "scenes/select_scene.h"

namespace tb {
namespace {

SceneObject* MakeCanvas(const char* name) {
  SceneObject* o = SceneObject::Create(name);
  o->AddComponent<Canvas>();
  return o;
}

// The box is 1600 wide and 1.6 times the font size high, so the 120 point logo text gets 1600 x
// 192.
SceneObject* MakeLabel(SceneObject* parent, const char* name, const std::string& text, Vec2 pos, int fontSize) {
  SceneObject* o = SceneObject::Create(name, parent);
  auto* r = o->AddComponent<UIRect>();
  r->anchoredPosition = pos;
  r->size = {1600, static_cast<float>(fontSize) * 1.6f};
  auto* t = o->AddComponent<Text>();
  t->text = text;
  t->fontSize = fontSize;
  return o;
}

void BuildLogoScene() {
  SceneObject* logo = SceneObject::Create("Logo");
  auto* sr = logo->AddComponent<SpriteRenderer>();
  sr->sprite = Resources::LoadSprite("Sprites/Quillmark/Logo/logo_screen");
  // The cover scale is worked out from the picture's size, so a missing or zero-sized sprite
  // leaves the object's scale untouched.
  if (sr->sprite && sr->sprite->width > 0 && sr->sprite->height > 0) {
    const Vec2 size = sr->sprite->size();
    logo->set_localScale(ScaleUtil::GetCoverSpriteScale(size.x, size.y));  // no bars at any shape
  }
  logo->AddComponent<GameLogo>();
  if (!sr->sprite) {
    SceneObject* canvas = MakeCanvas("LogoCanvas");
    MakeLabel(canvas, "LogoText", "Tarrowby", {0, 0}, 120);
  }
}

void BuildIntroScene() {
  SceneObject* slide = SceneObject::Create("IntroImage");
  // The negative order keeps the slide behind sprites of a higher order.
  slide->AddComponent<SpriteRenderer>()->sortingOrder = -10;
  SceneObject* hint = SceneObject::Create("Hint");
  hint->SetActive(false);

  SceneObject* canvas = MakeCanvas("IntroCanvas");
  SceneObject* skip = SceneObject::Create("SkipButton", canvas);
  auto* r = skip->AddComponent<UIRect>();
  // Anchor and pivot are both the bottom-right corner, so the offset {-40, 40} is the gap to the
  // screen edges: the button covers 40 to 260 pixels from the right and 40 to 164 from the bottom.
  r->anchor = {1, 0};
  r->pivot = {1, 0};
  r->anchoredPosition = {-40, 40};
  r->size = {220, 124};
  auto* img = skip->AddComponent<Image>();
  img->sprite = Resources::LoadSprite("Sprites/Quillmark/UI/Buttons/btn_skip");
  if (!img->sprite) img->color = {0.15f, 0.55f, 0.95f, 0.9f};
  auto* skipText = skip->AddComponent<Text>();
  // The arrows stand in only when the sprite is missing.
  skipText->text = img->sprite ? "" : ">>";
  skipText->fontSize = 64;

  SceneObject* host = SceneObject::Create("GameIntro");
  host->AddComponent<AudioSource>();
  auto* intro = host->AddComponent<GameIntro>();
  intro->intro_object = slide;
  intro->hint_obj = hint;
  intro->skipBtn = skip->AddComponent<Button>();
}

}  // namespace

void RegisterAllScenes() {
  World::RegisterScene(kLogoSceneName, BuildLogoScene);
  World::RegisterScene(kIntroSceneName, BuildIntroScene);
  // The lambda drops the screen pointer that BuildSelectScene returns.
  World::RegisterScene(kSelectSceneName, [] { BuildSelectScene(); });
  World::RegisterScene(kPlaySceneName, BuildPlayScene);
}

}  // namespace tb
