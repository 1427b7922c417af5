// Texts on a phone held sideways: the browser at 844 x 390 CSS pixels with a pixel ratio of 3
// draws into 2532 x 1170 pixels. Every text drawn on every screen of a play-through must be at least
// 16 CSS pixels (its font size), and the HUD's numbers must have digits at least 16 CSS pixels high.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/render/render.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"
#include "flow/game_loader.h"
#include "flow/game_state_manager.h"
#include "play/game_manager.h"
#include "scoring/score_board.h"
#include "screens/game_setting_controller.h"
#include "support/fresh_run.h"
#include "support/shipped_game.h"
#include "support/ui_support.h"

namespace tb {
namespace {

constexpr int kPixelsWide = 2532, kPixelsHigh = 1170;
constexpr float kPixelRatio = 3.f;
constexpr float kMinCssPixels = 16.f;
// Height of a digit of DejaVu Sans as a share of its font size.
constexpr float kDigitHeight = 0.729f;

class ReadableTextTest : public test::FreshRun {
 protected:
  void SetUp() override {
    FreshRun::SetUp();
    test::BootShippedGame(dataDir());
    if (HasFatalFailure()) return;
    Screen::SetSize(kPixelsWide, kPixelsHigh);
  }
  void Frames(int n) { Step(n); }
  void Until(GAME_STATE s, int maxFrames = 1200) {
    for (int i = 0; i < maxFrames && GameStateManager::Instance()->m_gameState() != s; ++i) Frames(1);
    ASSERT_EQ(GameStateManager::Instance()->m_gameState(), s) << GameStateName(s);
  }
  void Tap(const char* name) {
    SceneObject* o = World::Find(name);
    ASSERT_NE(o, nullptr) << name;
    test::TapAt(Ui::RectOf(o).center());
  }
  // Every text the frame draws, by its pixel font size.
  void ExpectReadable(const std::string& screen) {
    int texts = 0;
    for (const DrawItem& d : DrawList::Build()) {
      if (d.kind != DrawItem::Kind::UiText) continue;
      ++texts;
      EXPECT_GE(static_cast<float>(d.fontSize) / kPixelRatio, kMinCssPixels)
          << screen << ": \"" << d.text << "\" is " << d.fontSize / kPixelRatio << " CSS px";
    }
    EXPECT_GT(texts, 0) << screen << " shows no text";
  }
  // The digits of a HUD number, by the label's design font size.
  void ExpectReadableNumber(const char* name) {
    SceneObject* o = nullptr;  // the shown one: both score board layouts have a "RemainTime"
    for (SceneObject* c : World::objects())
      if (!c->destroyed() && c->activeInHierarchy() && c->name() == name) o = c;
    ASSERT_NE(o, nullptr) << name;
    const auto* t = o->GetComponent<Text>();
    ASSERT_NE(t, nullptr) << name;
    const float css = static_cast<float>(t->fontSize) * Canvas::ScaleFactor() * kDigitHeight / kPixelRatio;
    EXPECT_GE(css, kMinCssPixels) << name << " digits are " << css << " CSS px high";
  }
  // The numbers of the shown score board, with two-digit contents, stand with their rim inside the
  // board's dark field: its picture's rim is 26 design pixels at the sides and the top, 38 at the
  // bottom (with the drop shadow). Glyph extents of DejaVu Sans Bold: digits advance 0.70 em, and
  // stand from the baseline 0.73 em up; a line box of 1.164 em is centred on the label.
  void ExpectNumbersInsideBoard(const char* boardName, const std::vector<const char*>& numbers) {
    SceneObject* board = World::Find(boardName);
    ASSERT_NE(board, nullptr) << boardName;
    ASSERT_TRUE(board->activeInHierarchy()) << boardName;
    const float k = Canvas::ScaleFactor();
    const ScreenRect b = Ui::RectOf(board);
    const float left = b.x + 26 * k, right = b.x + b.w - 26 * k, bottom = b.y + 38 * k, top = b.y + b.h - 26 * k;
    for (const char* name : numbers) {
      Text* t = nullptr;
      for (SceneObject* c : board->children())
        if (c->name() == name) t = c->GetComponent<Text>();
      ASSERT_NE(t, nullptr) << name;
      t->text = "45";
    }
    for (const DrawItem& d : DrawList::Build()) {
      if (d.kind != DrawItem::Kind::UiText || !b.Contains({d.position.x, d.position.y})) continue;
      bool digits = !d.text.empty();
      for (char ch : d.text) digits = digits && ch >= '0' && ch <= '9';
      if (!digits) continue;
      const float em = static_cast<float>(d.fontSize), rim = static_cast<float>(d.outline);
      const float halfWidth = 0.70f * em * static_cast<float>(d.text.size()) * 0.5f + rim;
      const float baseline = d.position.y - 0.346f * em;
      EXPECT_GE(d.position.x - halfWidth, left) << boardName << ": \"" << d.text << "\" runs over the left rim";
      EXPECT_LE(d.position.x + halfWidth, right) << boardName << ": \"" << d.text << "\" runs over the right rim";
      EXPECT_GE(baseline - rim, bottom) << boardName << ": \"" << d.text << "\" runs over the lower rim";
      EXPECT_LE(baseline + 0.73f * em + rim, top) << boardName << ": \"" << d.text << "\" runs over the upper rim";
    }
  }
};

TEST_F(ReadableTextTest, EveryScreenOfAPlayThroughOnAPhone) {
  Frames(60);
  Until(WATING_FOR_GAME_INTRO);
  Frames(2);
  Tap("SkipButton");
  Until(WAITNG_FOR_SELECTING_SCENE_AND_LEVEL);
  Frames(20);
  ExpectReadable("selection");
  SceneObject* level = World::FindWithTag("LevelButton");
  ASSERT_NE(level, nullptr);
  test::TapAt(Ui::RectOf(level).center());
  Until(READY_TO_PLAY);
  Frames(30);
  ExpectReadable("countdown");
  Until(GAME_PLAY);
  Frames(30);
  ExpectReadable("play");
  for (const char* n : {"PlayerCurrentScore", "TargetScore", "RemainTime", "StarAmount"}) ExpectReadableNumber(n);
  ExpectNumbersInsideBoard("ScoreBoard_1", {"PlayerCurrentScore", "TargetScore", "RemainTime"});
  Tap("MenuButton");
  Frames(3);
  ExpectReadable("pause menu");
  Tap("SettingButton");
  Frames(3);
  ExpectReadable("settings");
  World::FindObjectOfType<GameSettingController>()->Hide();
  Until(GAME_PLAY);

  GameManager* gm = GameManager::Instance();
  gm->m_scorePanel->m_currentScore = gm->m_currentLevel->LeveTargetScore - 1;  // one short: the ad offer
  gm->m_playingTime = static_cast<float>(gm->m_levelLimitTime);
  Frames(10);
  ExpectReadable("continue offer");
  Tap("YesButton");
  Frames(10);
  ExpectReadable("ad break");
  Tap("SkipAd");
  Until(GAME_PLAY);
  gm->m_playingTime = static_cast<float>(gm->m_levelLimitTime);
  Frames(60);
  ExpectReadable("result");

  // A level against the bot: the other score board.
  GameLoader::Instance()->m_selectedSceneIdx = 2;
  GameLoader::Instance()->m_selectedLevel = 3;
  GameStateManager::Instance()->SetGameState(RESET_GAME_PLAY);
  Until(GAME_PLAY);
  Frames(30);
  ExpectReadable("bot level");
  for (const char* n : {"PlayerScore", "BotScore", "RemainTime"}) ExpectReadableNumber(n);
  ExpectNumbersInsideBoard("ScoreBoard_2", {"PlayerScore", "BotScore", "RemainTime"});
}

}  // namespace
}  // namespace tb
