/*
 * Builds the shared panels out of the ui widgets. A panel's root is a full-screen shade that
 * carries the controlling component, if there is one, and a centred panel below it holds the texts
 * and buttons. Each builder stores the widgets in the component's fields, switches the root off
 * and returns it, so the owner has to activate it to show it. Most texts start empty and are left
 * for the components to fill.
 */
#include "scenes/ui_panels.h"

#include "engine/audio/audio_source.h"
#include "engine/resources/resources.h"
#include "scenes/ui_kit.h"

namespace tb::panels {
namespace {
constexpr const char* kPanel = "Sprites/Quillmark/UI/MessageBox/panel";
// Seen only when a panel's sprite is missing, since AddImage ignores the fallback otherwise.
constexpr Rgba kPanelColor{0.12f, 0.16f, 0.3f, 0.97f};
// For plain text without a rim, which stands directly on the panel picture.
constexpr Rgba kDark{0.1f, 0.12f, 0.22f, 1};
// Every text is at least 48 design pixels: 17 CSS pixels on a phone held sideways (844 x 390 CSS
// pixels), where a design pixel is 0.36 CSS pixels.
constexpr int kTitleSize = 52;
constexpr int kBodySize = 48;
constexpr int kCaptionSize = 48;

// The panel's title in its ribbon (84 design pixels high, centred 46 below the panel's top edge).
Text* RibbonTitle(SceneObject* panel, Vec2 panelSize, float ribbonWidth) {
  // Positions count from the panel's centre: a 600 high panel puts the title at 300 - 46 = 254.
  // The text is 40 narrower than the ribbon, 20 free on each side.
  Text* t = ui::Label(panel, "Title", "", {0, panelSize.y * 0.5f - 46.f}, {ribbonWidth - 40.f, 84}, kTitleSize);
  return ui::Outlined(t, 4.f);
}
}  // namespace

// Builds both button layouts, a yes/no pair and a single OK, into the same box.
MessageBox* BuildMessageBox(SceneObject* canvas) {
  SceneObject* root = ui::Shade(canvas, "MessageBox", 0.55f);
  const Vec2 size{1000, 600};
  SceneObject* panel = ui::Rect(root, "Panel", {0, 0}, size);
  ui::AddImage(panel, kPanel, kPanelColor);
  auto* box = root->AddComponent<MessageBox>();
  box->m_txtTitle = RibbonTitle(panel, size, size.x * 0.6f);
  box->m_txtMessage = ui::Label(panel, "Message", "", {0, 45}, {880, 290}, kBodySize, kDark);
  // Yes and No are 400 wide and centred at -215 and 215, which leaves a gap of 30 between them.
  box->m_yesButton = ui::MakeButton(panel, "YesButton", "Sprites/Quillmark/UI/MessageBox/button_yes", {-215, -195},
                                    {400, 124}, "", kCaptionSize);
  box->m_noButton = ui::MakeButton(panel, "NoButton", "Sprites/Quillmark/UI/MessageBox/button_no", {215, -195},
                                   {400, 124}, "", kCaptionSize);
  // OK covers -200 to 200 and so overlaps both buttons of the pair; show either the pair or OK,
  // not both.
  box->m_okOnlyButton = ui::MakeButton(panel, "OkButton", "Sprites/Quillmark/UI/MessageBox/button_ok", {0, -195},
                                       {400, 124}, "", kCaptionSize);
  // MakeButton has created a caption child for each button, so these lookups find a text although
  // the captions are still empty.
  box->m_txtYes = box->m_yesButton->object()->GetComponentInChildren<Text>();
  box->m_txtNo = box->m_noButton->object()->GetComponentInChildren<Text>();
  box->m_txtOkOnly = box->m_okOnlyButton->object()->GetComponentInChildren<Text>();
  // Switched off last, once the fields are filled.
  root->SetActive(false);
  return box;
}

GameSettingController* BuildSettingsPanel(SceneObject* canvas) {
  SceneObject* root = ui::Shade(canvas, "SettingsPanel", 0.55f);
  SceneObject* panel = ui::Rect(root, "Panel", {0, 0}, {900, 880});
  ui::AddImage(panel, "Sprites/Quillmark/UI/Panels/panel_settings", kPanelColor);
  auto* s = root->AddComponent<GameSettingController>();
  // The panel's heading is a button used as a label: the lines below thicken its rim, make its
  // background fully transparent and turn off interaction.
  s->m_gameSetting = ui::MakeButton(panel, "Caption", "", {0, 394}, {500, 84}, "", kTitleSize);
  s->m_gameSetting->object()->GetComponentInChildren<Text>()->outline = 4.f;
  // Without a sprite path AddImage has painted the button its fallback blue, so the colour must be
  // cleared after MakeButton.
  s->m_gameSetting->object()->GetComponent<Image>()->color = {0, 0, 0, 0};
  s->m_gameSetting->interactable = false;
  s->m_btnMusic =
      ui::MakeButton(panel, "MusicButton", "Sprites/Quillmark/UI/MessageBox/music_on", {-300, 210}, {128, 128});
  // The slider covers -180 to 340, which leaves 56 between it and the music button's right edge at
  // -236. The sound row repeats this layout 170 lower.
  s->m_musicSlider = ui::MakeSlider(panel, "MusicSlider", {80, 210}, {520, 124});
  s->m_btnSound =
      ui::MakeButton(panel, "SoundButton", "Sprites/Quillmark/UI/MessageBox/sound_on", {-300, 40}, {128, 128});
  s->m_soundSlider = ui::MakeSlider(panel, "SoundSlider", {80, 40}, {520, 124});
  // Centred near the panel's top-right corner at {450, 440}, so the button reaches 2 pixels past
  // both edges.
  s->m_btnClose =
      ui::MakeButton(panel, "CloseButton", "Sprites/Quillmark/UI/Buttons/btn_close", {390, 380}, {124, 124});
  // The language switch shows the flag of the current language.
  Button* lang = ui::MakeButton(panel, "LanguageButton", "Sprites/Common/flags/English", {0, -130}, {186, 124});
  // The button is not stored in a field; this listener is its link to the controller.
  lang->AddListener([s] { s->SwitchLanguage(); });
  // Keeping the progress outside the game, side by side on the bottom row.
  s->m_btnExport = ui::MakeButton(panel, "ExportButton", "Sprites/Quillmark/UI/Buttons/btn_blue", {-215, -310},
                                  {400, 124}, "", kCaptionSize);
  s->m_btnImport = ui::MakeButton(panel, "ImportButton", "Sprites/Quillmark/UI/Buttons/btn_green", {215, -310},
                                  {400, 124}, "", kCaptionSize);
  // Over the panel, and closed with it.
  s->m_transferBox = BuildMessageBox(root);
  // Renamed so that it differs from other boxes, which BuildMessageBox names "MessageBox".
  s->m_transferBox->object()->set_name("ProgressMessage");
  root->SetActive(false);
  return s;
}

// The settings panel is built by the caller and only linked here, so it must exist before the
// pause menu.
InGameMenu* BuildPauseMenu(SceneObject* canvas, GameSettingController* settings) {
  SceneObject* root = ui::Shade(canvas, "PauseMenu", 0.55f);
  const Vec2 size{720, 780};
  SceneObject* panel = ui::Rect(root, "Panel", {0, 0}, size);
  ui::AddImage(panel, "Sprites/Quillmark/UI/Panels/panel_pause", kPanelColor);
  auto* m = root->AddComponent<InGameMenu>();
  m->m_txtTitle = RibbonTitle(panel, size, size.x * 0.6f);
  const char* green = "Sprites/Quillmark/UI/Buttons/btn_green";
  // The four buttons are spaced 145 apart from 190 down to -245; at 124 high that leaves 21
  // between neighbours.
  m->m_btnContinue = ui::MakeButton(panel, "ContinueButton", green, {0, 190}, {460, 124}, "", kCaptionSize);
  m->m_btnRestart = ui::MakeButton(panel, "RestartButton", "Sprites/Quillmark/UI/Buttons/btn_blue", {0, 45}, {460, 124},
                                   "", kCaptionSize);
  m->m_btnSetting = ui::MakeButton(panel, "SettingButton", "Sprites/Quillmark/UI/Buttons/btn_purple", {0, -100},
                                   {460, 124}, "", kCaptionSize);
  m->m_btnBackToHome = ui::MakeButton(panel, "BackButton", "Sprites/Quillmark/UI/Buttons/btn_orange", {0, -245},
                                      {460, 124}, "", kCaptionSize);
  m->m_btnClose =
      ui::MakeButton(panel, "CloseButton", "Sprites/Quillmark/UI/Buttons/btn_close", {330, 360}, {124, 124});
  m->m_settingController = settings;
  // The menu gets its whole root, shade included, not just the panel.
  m->m_gameOnject = root;
  root->SetActive(false);
  return m;
}

// Uses the size, panel picture and button places of the message box, but has no texts of its own
// and leaves both captions empty.
ExitScreen* BuildExitScreen(SceneObject* canvas) {
  SceneObject* root = ui::Shade(canvas, "ExitScreen", 0.55f);
  auto* e = root->AddComponent<ExitScreen>();
  SceneObject* panel = ui::Rect(root, "Panel", {0, 0}, {1000, 600});
  ui::AddImage(panel, kPanel, kPanelColor);
  e->m_yesButton =
      ui::MakeButton(panel, "YesButton", "Sprites/Quillmark/UI/MessageBox/button_yes", {-215, -195}, {400, 124});
  e->m_noButton =
      ui::MakeButton(panel, "NoButton", "Sprites/Quillmark/UI/MessageBox/button_no", {215, -195}, {400, 124});
  root->SetActive(false);
  return e;
}

ResultScreen* BuildResultScreen(SceneObject* canvas, Template flowers) {
  SceneObject* root = ui::Shade(canvas, "ResultScreen", 0.5f);
  // The sound source sits on the same object as the ResultScreen added below.
  root->AddComponent<AudioSource>();
  SceneObject* panel = ui::Rect(root, "Panel", {0, 0}, {1000, 780});
  ui::AddImage(panel, "Sprites/Quillmark/UI/Panels/panel_result", kPanelColor);
  auto* r = root->AddComponent<ResultScreen>();
  r->m_resultTxt = ui::Outlined(ui::Label(panel, "Result", "", {0, 344}, {580, 84}, 56), 4.f);
  SceneObject* stars = ui::Rect(panel, "Stars", {0, 160}, {420, 150});
  // Starts with the picture for no stars.
  r->m_starIcon = ui::AddImage(stars, "Sprites/Quillmark/UI/MessageBox/zero_star");
  r->m_scoreTxt = ui::Label(panel, "Score", "", {0, 30}, {900, 80}, 54, kDark);
  r->m_scoreTxt->bold = true;
  r->m_commentTxt = ui::Label(panel, "Comment", "", {0, -65}, {900, 80}, kBodySize, {0.75f, 0.35f, 0.1f, 1});
  r->m_commentTxt->bold = true;
  r->m_mainMenuBtn = ui::MakeButton(panel, "MainMenuButton", "Sprites/Quillmark/UI/Buttons/btn_orange", {-220, -250},
                                    {400, 124}, "", kCaptionSize);
  r->m_replayBtn = ui::MakeButton(panel, "ReplayButton", "Sprites/Quillmark/UI/Buttons/btn_green", {220, -250},
                                  {400, 124}, "", kCaptionSize);
  // The captions are kept apart from their buttons so that the screen can set their texts
  // directly.
  r->m_mainMenuText = r->m_mainMenuBtn->object()->GetComponentInChildren<Text>();
  r->m_replayText = r->m_replayBtn->object()->GetComponentInChildren<Text>();
  // The template was passed by value, so it is moved on instead of being copied again.
  r->mGif = std::move(flowers);
  root->SetActive(false);
  return r;
}

// Returns the root for the owner to show and hide, and hands out the ring's image separately
// through `ring`, whose earlier value is overwritten.
SceneObject* BuildLoadingIndicator(SceneObject* canvas, Image*& ring) {
  SceneObject* root = ui::Shade(canvas, "Loading", 0.45f);
  SceneObject* panel = ui::Rect(root, "Panel", {0, 0}, {520, 300});
  ui::AddImage(panel, "Sprites/Quillmark/UI/Panels/panel_loading", kPanelColor);
  SceneObject* spinner = ui::Rect(panel, "Ring", {0, 0}, {160, 160});
  ring = ui::AddImage(spinner, "Sprites/Quillmark/UI/loading_ring", {1, 1, 1, 0.9f});
  root->SetActive(false);
  return root;
}

}  // namespace tb::panels
