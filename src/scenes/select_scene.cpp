#include "scenes/select_scene.h"

#include "engine/scene/scene_object.h"
#include "engine/ui/ui.h"
#include "scenes/ui_kit.h"
#include "scenes/ui_panels.h"
#include "screens/select_game_scene_and_level.h"

namespace tb {
namespace {

constexpr const char* kLevelSelect = "Sprites/Quillmark/UI/LevelSelect/";
constexpr const char* kButtons = "Sprites/Quillmark/UI/Buttons/";

// A level button stands on its grid point (pivot at the bottom centre), so the top row stays below
// the scene name and a fourth row on the bottom edge stays on screen. The screen scales the button's
// rectangle (its touch area) with the canvas shape; the face, number and stars inside keep their size
// and stand on the rectangle's bottom edge, so they are never drawn stretched.
constexpr Vec2 kLevelButtonSize{176, 176};
constexpr Vec2 kBottom{0.5f, 0.f};
constexpr Vec2 kStarsSize{146, 52};  // the 180 x 64 star strip, shrunk to fit the face
constexpr Rgba kNumberColor{0.1f, 0.08f, 0.2f, 1};

SceneObject* BottomRect(SceneObject* parent, const char* name, float y, Vec2 size) {
  return ui::Rect(parent, name, {0, y}, size, kBottom, kBottom);
}

SceneObject* LevelButtonRoot(SceneObject* parent, const char* tag, const std::string& face) {
  SceneObject* root = ui::Rect(parent, tag, {0, 0}, kLevelButtonSize, {0, 0}, kBottom);
  root->set_tag(tag);
  root->AddComponent<Button>();
  ui::AddImage(BottomRect(root, "Face", 0, kLevelButtonSize), face, {0.25f, 0.75f, 0.7f, 1});
  return root;
}

SceneObject* OpenLevelButton(SceneObject* parent) {
  SceneObject* root =
      LevelButtonRoot(parent, SelectGameSceneAndLevel::kLevelButtonTag, std::string(kLevelSelect) + "level_open");
  // Number in the upper part of the face, the star strip in the lower part.
  SceneObject* number = BottomRect(root, "LevelName", 68, {156, 96});
  Text* t = number->AddComponent<Text>();
  t->fontSize = 76;
  t->color = kNumberColor;
  t->bold = true;
  SceneObject* empty = BottomRect(root, "EmptyStars", 16, kStarsSize);
  ui::AddImage(empty, std::string(kLevelSelect) + "level_stars_empty", {0.3f, 0.3f, 0.35f, 1});
  SceneObject* full = BottomRect(root, "FullStarNumberIcon", 16, kStarsSize);
  ui::AddImage(full, std::string(kLevelSelect) + "level_stars_full", {1, 0.82f, 0.2f, 1})
      ->set_fillAmount(0.f);  // no stars until a record says otherwise
  return root;
}

SceneObject* LockedLevelButton(SceneObject* parent) {
  return LevelButtonRoot(parent, SelectGameSceneAndLevel::kLockedButtonTag, std::string(kLevelSelect) + "level_locked");
}

}  // namespace

SelectGameSceneAndLevel* BuildSelectScene() {
  const Vec2 canvasSize = SelectGameSceneAndLevel::CanvasSize();
  SceneObject* canvas = ui::Canvas("SelectCanvas");

  // Scene picture, name and (added by the screen) the level grid; stretched over the canvas so the
  // screen's positions count from its bottom-left corner.
  SceneObject* content = SceneObject::Create("SelecScenceAndLevel", canvas);
  content->AddComponent<UIRect>()->stretch = true;
  // The picture is sized for the canvas width at 16:9; the screen scales it to cover the canvas.
  SceneObject* bg = ui::Rect(content, "Background", {0, 0}, {canvasSize.x, canvasSize.x / 1.7777778f});
  ui::AddImage(bg, "", {0.2f, 0.45f, 0.35f, 1})->raycastTarget = false;
  // The name in bold rimmed letters on a ribbon banner, so it reads over any picture; the screen
  // sets its height.
  Text* name = ui::Outlined(ui::Label(content, "SceneName", "", {0, 0}, {780, 80}, 56), 5.f);
  name->object()->GetComponent<UIRect>()->anchor = {0.5f, 0.f};
  ui::AddImage(name->object(), "Sprites/Quillmark/UI/Panels/title_banner", {0.35f, 0.2f, 0.55f, 0.9f})->raycastTarget =
      false;

  auto* screen = canvas->AddComponent<SelectGameSceneAndLevel>();
  screen->m_btnPrev = ui::MakeButton(canvas, "PrevButton", std::string(kButtons) + "btn_prev", {110, 0}, {140, 140});
  screen->m_btnPrev->object()->GetComponent<UIRect>()->anchor = {0.f, 0.5f};
  screen->m_btnNext = ui::MakeButton(canvas, "NextButton", std::string(kButtons) + "btn_next", {-110, 0}, {140, 140});
  screen->m_btnNext->object()->GetComponent<UIRect>()->anchor = {1.f, 0.5f};
  screen->m_btnHint =
      ui::MakeButton(canvas, "HintButton", std::string(kButtons) + "btn_hint", {-100, -100}, {124, 124});
  screen->m_btnHint->object()->GetComponent<UIRect>()->anchor = {1.f, 1.f};
  // The settings under the hint, in the right margin the level grid leaves free at every shape.
  screen->m_btnSetting =
      ui::MakeButton(canvas, "SettingButton", std::string(kButtons) + "btn_settings", {-100, -240}, {124, 124});
  screen->m_btnSetting->object()->GetComponent<UIRect>()->anchor = {1.f, 1.f};
  // The saved star total in the top-left corner, as on the play screen.
  SceneObject* starIcon = ui::Rect(canvas, "StarIcon", {80, -80}, {90, 90}, {0.f, 1.f});
  ui::AddImage(starIcon, "Sprites/Quillmark/UI/star_icon", {1, 0.85f, 0.2f, 1})->raycastTarget = false;
  screen->m_starTotal = ui::Outlined(ui::Label(canvas, "StarAmount", "0", {190, -80}, {120, 90}, 64), 4.f);
  screen->m_starTotal->object()->GetComponent<UIRect>()->anchor = {0.f, 1.f};
  screen->m_starTotal->align = -1;

  screen->m_levelButton = Template(OpenLevelButton);
  screen->m_lockLevelButton = Template(LockedLevelButton);

  // Drawn over the grid in this order: loading, exit question, settings, no-Internet message on top.
  Image* ring = nullptr;
  screen->m_loadingObject = panels::BuildLoadingIndicator(canvas, ring);
  screen->m_fullTimeImage = ring;
  screen->m_exitPopup = panels::BuildMessageBox(canvas);
  screen->m_exitPopup->object()->set_name("ExitPopup");
  screen->m_settings = panels::BuildSettingsPanel(canvas);
  screen->m_internetDialog = panels::BuildMessageBox(canvas);
  screen->m_internetDialog->object()->set_name("InternetDialog");
  return screen;
}

}  // namespace tb
