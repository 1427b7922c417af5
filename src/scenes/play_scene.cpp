#include "scenes/play_scene.h"

#include "engine/audio/audio_source.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "play/game_manager.h"
#include "play/game_obstacle.h"
#include "scenes/enemy_template.h"
#include "scenes/gif_template.h"
#include "scenes/gun_template.h"
#include "scenes/ui_kit.h"
#include "scenes/ui_panels.h"
#include "scoring/score_board.h"

namespace tb {
namespace {

constexpr const char* kUi = "Sprites/Quillmark/UI/";

std::string UiSprite(const char* name) { return std::string(kUi) + name; }

// HUD numbers are at least 64 design pixels: digits about 17 CSS pixels high on a phone held
// sideways (844 x 390 CSS pixels, where a design pixel is 0.36 CSS pixels).
constexpr int kHudNumberSize = 64;

// A label whose text the game fills in; left empty here. Bold, with a thin rim.
Text* Field(SceneObject* parent, const char* name, Vec2 pos, Vec2 size, int fontSize, Rgba color = {1, 1, 1, 1}) {
  return ui::Outlined(ui::Label(parent, name, "", pos, size, fontSize, color), 3.f);
}

// A bar: its background, then the fill image named `fillName` on top (the score board finds it).
void Bar(SceneObject* panel, const char* fillName, const char* bgSprite, const char* fillSprite, Vec2 pos, Vec2 size,
         Rgba bgColor, Rgba fillColor) {
  ui::AddImage(ui::Rect(panel, std::string(fillName) + "Bg", pos, size), UiSprite(bgSprite), bgColor);
  ui::AddImage(ui::Rect(panel, fillName, pos, size), UiSprite(fillSprite), fillColor);
}

// The boards' picture is a rim around a dark inner field that spans x within 26 design pixels of
// the sides and y from -32 to +44 around the board's centre (its drop shadow is below): every
// number stands inside that field with room for its rim.
constexpr float kBoardFieldMiddle = 6.f;

// Layout 1: score against the target, time bar, star bar, the player's coin icon.
SceneObject* BuildSingleBoard(SceneObject* board) {
  SceneObject* p = ui::Rect(board, "ScoreBoard_1", {0, 0}, {860, 140});
  ui::AddImage(p, UiSprite("Panels/scoreboard_single"), {0.1f, 0.15f, 0.3f, 0.8f});
  ui::AddImage(ui::Rect(p, "player_coins", {-370, 0}, {96, 96}), UiSprite("coin_player"), {1, 0.8f, 0.1f, 1});
  Field(p, "PlayerCurrentScore", {-265, 0}, {130, 90}, kHudNumberSize + 4);
  ui::Outlined(ui::Label(p, "Slash", "/", {-197, 0}, {30, 90}, kHudNumberSize - 8), 3.f);
  Field(p, "TargetScore", {-135, 0}, {110, 90}, kHudNumberSize, {1, 0.9f, 0.5f, 1});
  Bar(p, "FullTime", "Bars/time_bar_bg", "Bars/time_bar_fill", {110, 28}, {330, 36}, {0.2f, 0.2f, 0.2f, 1},
      {0.3f, 0.8f, 0.3f, 1});
  Bar(p, "ScoreFullStar", "Bars/star_bar_bg", "Bars/star_bar_fill", {110, -28}, {330, 36}, {0.2f, 0.2f, 0.2f, 1},
      {1, 0.85f, 0.2f, 1});
  // Two digits and their rim end well inside the field's right edge.
  Field(p, "RemainTime", {336, 0}, {110, 90}, kHudNumberSize);
  p->SetActive(false);
  return p;
}

// Layout 2: player against bot, names, both coin icons.
SceneObject* BuildVersusBoard(SceneObject* board) {
  SceneObject* p = ui::Rect(board, "ScoreBoard_2", {0, 0}, {1160, 140});
  ui::AddImage(p, UiSprite("Panels/scoreboard_versus"), {0.1f, 0.15f, 0.3f, 0.8f});
  ui::AddImage(ui::Rect(p, "player_coins", {-510, 0}, {96, 96}), UiSprite("coin_player"), {1, 0.8f, 0.1f, 1});
  // Name and score side by side: the field is too low for a name above a score.
  Field(p, "PlayerName", {-375, kBoardFieldMiddle}, {150, 72}, 48);
  Field(p, "PlayerScore", {-225, kBoardFieldMiddle}, {140, 72}, kHudNumberSize);
  Field(p, "RemainTime", {0, kBoardFieldMiddle}, {160, 76}, kHudNumberSize + 8);
  Field(p, "BotScore", {225, kBoardFieldMiddle}, {140, 72}, kHudNumberSize);
  Field(p, "BotName", {375, kBoardFieldMiddle}, {150, 72}, 48);
  ui::AddImage(ui::Rect(p, "bot_coins", {510, 0}, {96, 96}), UiSprite("coin_bot"), {0.7f, 0.7f, 0.9f, 1});
  p->SetActive(false);
  return p;
}

ScoreBoard* BuildScoreBoard(SceneObject* canvas) {
  SceneObject* o = ui::Rect(canvas, "ScoreBoard", {0, -90}, {1160, 140}, {0.5f, 1.f}, {0.5f, 0.5f});
  auto* board = o->AddComponent<ScoreBoard>();
  board->m_scoreBoard_1 = BuildSingleBoard(o);
  board->m_scoreBoard_2 = BuildVersusBoard(o);
  o->SetActive(false);  // Show makes it active after Init chose the layout
  return board;
}

}  // namespace

SceneObject* MakeObstacleObject(SceneObject* parent) {
  SceneObject* o = SceneObject::Create("Obstacle", parent);
  o->AddComponent<SpriteRenderer>()->sortingOrder = 5;  // above the background, below enemies
  auto* box = o->AddComponent<BoxCollider2D>();
  box->isTrigger = false;  // solid: bullets bounce off; no body, so it is static
  o->AddComponent<GameObstacle>();
  return o;
}

void BuildPlayScene() {
  // The controller, on the background object.
  SceneObject* host = SceneObject::Create("GameManager");
  host->AddComponent<SpriteRenderer>()->sortingOrder = -100;
  host->AddComponent<VideoPlayer>();
  auto* music = host->AddComponent<AudioSource>();
  music->loop = true;
  auto* gm = host->AddComponent<GameManager>();

  const Template gif = MakeGifTemplate();
  gm->enemy = MakeEnemyTemplate(gif);
  gm->mGif = gif;
  gm->obstacle = Template(MakeObstacleObject);
  gm->gun = MakeGunTemplate();

  // Play screen UI.
  SceneObject* canvas = ui::Canvas("PlayCanvas", 0);
  gm->m_scorePanel = BuildScoreBoard(canvas);

  SceneObject* starIcon = ui::Rect(canvas, "StarIcon", {80, -80}, {90, 90}, {0.f, 1.f});
  ui::AddImage(starIcon, UiSprite("star_icon"), {1, 0.85f, 0.2f, 1});
  gm->mGameStarIcon = starIcon;
  gm->mGameStarAmount = ui::Outlined(ui::Label(canvas, "StarAmount", "0", {190, -80}, {120, 90}, kHudNumberSize), 4.f);
  if (auto* r = gm->mGameStarAmount->GetComponent<UIRect>()) r->anchor = {0.f, 1.f};
  gm->mGameStarAmount->align = -1;

  gm->m_menuButton = ui::MakeButton(canvas, "MenuButton", UiSprite("Buttons/btn_pause"), {-80, -80}, {124, 124});
  if (auto* r = gm->m_menuButton->GetComponent<UIRect>()) r->anchor = {1.f, 1.f};

  // The countdown stands on its own solid plates, so it reads on a light sky and the aim dots behind
  // it never cross the letters: a banner for the caption, a round badge for the digits.
  gm->m_readyText = ui::Outlined(ui::Label(canvas, "ReadyText", "", {0, 190}, {700, 96}, 72), 5.f);
  ui::AddImage(gm->m_readyText->object(), UiSprite("Panels/title_banner"), {0.35f, 0.2f, 0.55f, 0.9f})->raycastTarget =
      false;
  gm->m_readyTiming = ui::Outlined(ui::Label(canvas, "ReadyTiming", "", {0, -40}, {260, 260}, 170), 7.f);
  ui::AddImage(gm->m_readyTiming->object(), UiSprite("Panels/countdown_badge"), {0.24f, 0.2f, 0.35f, 1})
      ->raycastTarget = false;
  gm->m_readyText->object()->SetActive(false);
  gm->m_readyTiming->object()->SetActive(false);

  // Panels over the play screen: result, pause menu with its settings, and the message box on top.
  SceneObject* panels = ui::Canvas("PanelCanvas", 10);
  gm->m_resultScreen = panels::BuildResultScreen(panels, gif);
  GameSettingController* settings = panels::BuildSettingsPanel(panels);
  gm->m_ingameMenu = panels::BuildPauseMenu(panels, settings);
  gm->m_messageBox = panels::BuildMessageBox(panels);
  // Shown while an accepted ad is being fetched, so the frozen level is seen to wait.
  Image* ring = nullptr;
  gm->m_adWaitIndicator = panels::BuildLoadingIndicator(panels, ring);
  gm->m_adWaitRing = ring;
}

}  // namespace tb
