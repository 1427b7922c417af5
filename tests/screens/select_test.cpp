#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/input.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/scene/world.h"
#include "flow/game_loader.h"
#include "flow/game_state_manager.h"
#include "persistence/save_manager.h"
#include "play/game_manager.h"
#include "scenes/scenes.h"
#include "screens/game_setting_controller.h"
#include "screens/message_box.h"
#include "screens/select_game_scene_and_level.h"
#include "support/config_support.h"
#include "support/fresh_run.h"
#include "support/ui_support.h"

namespace tb {
namespace {

// A scene of the fixture configuration: its id, name, picture and which levels are marked locked.
struct SceneSpec {
  std::string id;
  std::vector<bool> locked;
  std::string picture = "Sprites/Quillmark/Background/background_level_01";
};

// `music`: each scene's music path, by scene (none when the list is shorter).
std::string ConfigJson(const std::vector<SceneSpec>& scenes, const std::vector<std::string>& music = {}) {
  std::string json = R"({"GameId":"g","GameIntro":[{"image":"intro_1","delay":5}],"Game_Scenes":[)";
  for (std::size_t s = 0; s < scenes.size(); ++s) {
    const SceneSpec& sc = scenes[s];
    if (s) json += ",";
    json += R"({"Id":")" + sc.id + R"(","Name":"Scene )" + sc.id + R"(","Enemies":[],"Background":{"SpritePath":")" +
            sc.picture + R"(","MusicPath":")" + (s < music.size() ? music[s] : "") + R"("},"GameLevels":[)";
    for (std::size_t i = 0; i < sc.locked.size(); ++i) {
      if (i) json += ",";
      json += R"({"Id":)" + std::to_string(i + 1) + R"(,"IsLocked":)" + (sc.locked[i] ? "true" : "false") +
              R"(,"LevelLimittedTime":30,"LeveTargetScore":5,"GunInLevels":[]})";
    }
    json += "]}";
  }
  return json + "]}";
}

std::vector<bool> Open(int n) { return std::vector<bool>(static_cast<std::size_t>(n), false); }

void AddRecord(const std::string& game, const std::string& scene, int id, int stars) {
  auto lv = std::make_shared<SavedLevel>();
  lv->id = id;
  lv->highestStartNumber = stars;
  SaveManager::Instance().AddLevel(game, scene, lv);
}

std::vector<GAME_STATE>& StateWrites() {
  static std::vector<GAME_STATE> writes;
  return writes;
}

class SelectTest : public test::FreshRun {
 protected:
  void TearDown() override {
    GameStateManager::SetStateObserver(nullptr);
    FreshRun::TearDown();
  }

  void Install(const std::vector<SceneSpec>& scenes, const std::vector<std::string>& music = {}) {
    test::InstallConfig(ConfigJson(scenes, music));
    RegisterAllScenes();
  }

  // Enters the selection through the flow, as every return to it does.
  void OpenSelection() {
    GameStateManager::Instance()->set_m_gameState(SELECT_GAME_SCENE_AND_LEVEL);
    Step();  // the state machine requests the scene
    ASSERT_TRUE(World::sceneLoadPending());
    Step();  // it replaces the old one
    screen = World::FindObjectOfType<SelectGameSceneAndLevel>();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(GameStateManager::Instance()->m_gameState(), WAITNG_FOR_SELECTING_SCENE_AND_LEVEL);
    StateWrites().clear();
    GameStateManager::SetStateObserver([](GAME_STATE s) { StateWrites().push_back(s); });
  }

  // The level buttons in grid order (every live object with either tag).
  std::vector<SceneObject*> Grid() const {
    std::vector<SceneObject*> out;
    for (SceneObject* o : World::objects())
      if (!o->destroyed() && (o->CompareTag("LevelButton") || o->CompareTag("UnlockLevelButton"))) out.push_back(o);
    return out;
  }
  std::vector<std::string> GridTags() const {
    std::vector<std::string> tags;
    for (SceneObject* o : Grid()) tags.push_back(o->tag());
    return tags;
  }
  // Where a button stands: the screen point of its pivot.
  static Vec2 StandPoint(const SceneObject* o) {
    const ScreenRect r = Ui::RectOf(o);
    const auto* rect = o->GetComponent<UIRect>();
    return {r.x + rect->pivot.x * r.w, r.y + rect->pivot.y * r.h};
  }
  static float StarFill(const SceneObject* levelButton) {
    return levelButton->FindChild("FullStarNumberIcon")->GetComponent<Image>()->fillAmount();
  }
  Button* LevelButton(int gridIndex) const {
    return Grid().at(static_cast<std::size_t>(gridIndex))->GetComponent<Button>();
  }
  std::string SceneName() const {
    return screen->m_SelectSceneLevelObject->FindChild("SceneName")->GetComponent<Text>()->text;
  }
  std::string Picture() const {
    auto* img = screen->m_SelectSceneLevelObject->FindChild("Background")->GetComponent<Image>();
    return img->sprite ? img->sprite->path : "";
  }

  SelectGameSceneAndLevel* screen = nullptr;
};

TEST_F(SelectTest, NavigationButtonsAreEnabledOnlyTowardsExistingScenes) {
  struct Case {
    int scenes;
    int lastPlayed;  // the screen opens at the scene last played
    bool prev, next;
  };
  for (const Case& c :
       {Case{1, 0, false, false}, Case{3, 0, false, true}, Case{3, 1, true, true}, Case{3, 2, true, false}}) {
    SCOPED_TRACE("scenes " + std::to_string(c.scenes) + ", last played " + std::to_string(c.lastPlayed));
    FreshRun::SetUp();  // each case is a fresh run
    std::vector<SceneSpec> specs;
    specs.reserve(static_cast<std::size_t>(c.scenes));
    for (int s = 0; s < c.scenes; ++s) specs.push_back({"s" + std::to_string(s), Open(s + 1)});
    Install(specs);
    GameManager::curScene = c.lastPlayed;
    OpenSelection();
    EXPECT_EQ(screen->m_numOfScene, c.scenes);
    EXPECT_EQ(screen->m_currentDisplayScenceIdx, c.lastPlayed);
    EXPECT_EQ(SceneName(), "Scene s" + std::to_string(c.lastPlayed));
    EXPECT_EQ(Grid().size(), static_cast<std::size_t>(c.lastPlayed + 1));
    EXPECT_EQ(screen->m_btnPrev->enabled(), c.prev);
    EXPECT_EQ(screen->m_btnNext->enabled(), c.next);

    // A disabled button ignores taps.
    if (!c.next) {
      test::Tap(screen->m_btnNext.get());
      EXPECT_EQ(screen->m_currentDisplayScenceIdx, c.lastPlayed);
    }
    if (!c.prev) {
      test::Tap(screen->m_btnPrev.get());
      EXPECT_EQ(screen->m_currentDisplayScenceIdx, c.lastPlayed);
    }
  }
}

TEST_F(SelectTest, ALevelMarkedLockedOpensOnceTheSaveHoldsItsRecord) {
  Install({{"a", {true, false, true}}, {"b", Open(3)}});
  // Records of another game and of another scene must not open anything here.
  AddRecord("other", "a", 1, 3);
  AddRecord("g", "b", 3, 3);
  OpenSelection();
  EXPECT_EQ(GridTags(), (std::vector<std::string>{"UnlockLevelButton", "LevelButton", "UnlockLevelButton"}));
  EXPECT_TRUE(screen->IsLevelLocked(0, 0));
  EXPECT_FALSE(screen->IsLevelLocked(0, 1));

  AddRecord("g", "a", 1, 0);  // an empty record (score 0, no stars) is enough
  OpenSelection();
  ASSERT_EQ(GridTags(), (std::vector<std::string>{"LevelButton", "LevelButton", "UnlockLevelButton"}));
  EXPECT_EQ(Grid()[0]->FindChild("LevelName")->GetComponent<Text>()->text, "1");
  EXPECT_EQ(Grid()[1]->FindChild("LevelName")->GetComponent<Text>()->text, "2");
  EXPECT_EQ(Grid()[2]->GetComponent<Button>()->listenerCount(), 0u) << "a locked button starts nothing";
}

TEST_F(SelectTest, OpenButtonsShowTheBestStarsOfTheirRecords) {
  Install({{"a", Open(4)}});
  AddRecord("g", "a", 1, 2);
  AddRecord("g", "a", 3, 3);
  AddRecord("g", "a", 4, 1);
  AddRecord("g", "a", 4, 0);  // a worse result keeps the best stars
  OpenSelection();
  ASSERT_EQ(Grid().size(), 4u);
  EXPECT_FLOAT_EQ(StarFill(Grid()[0]), 2.f / 3.f);
  EXPECT_FLOAT_EQ(StarFill(Grid()[1]), 0.f) << "no record: the template's own fill";
  EXPECT_FLOAT_EQ(StarFill(Grid()[2]), 1.f);
  EXPECT_FLOAT_EQ(StarFill(Grid()[3]), 1.f / 3.f);
}

TEST_F(SelectTest, SevenLevelsStandInRowsOfThreeThreeAndOne) {
  Install({{"a", Open(7)}});
  OpenSelection();
  const auto grid = Grid();
  ASSERT_EQ(grid.size(), 7u);
  const std::vector<Vec2> expected{{480, 810}, {960, 810},  {1440, 810}, {480, 540},
                                   {960, 540}, {1440, 540}, {480, 270}};
  for (std::size_t i = 0; i < grid.size(); ++i) {
    EXPECT_NEAR(StandPoint(grid[i]).x, expected[i].x, 0.01f) << "level " << i + 1;
    EXPECT_NEAR(StandPoint(grid[i]).y, expected[i].y, 0.01f) << "level " << i + 1;
    EXPECT_EQ(grid[i]->parent(), screen->m_SelectSceneLevelObject.get());
  }
}

// The grid follows the canvas at any shape; a full grid of twelve (the fourth row on the bottom
// edge) stays on screen, nothing overlaps, and every control is a comfortable touch target.
TEST_F(SelectTest, TheFullGridFitsAtEveryScreenShape) {
  struct Shape {
    int w, h;
  };
  for (Shape shape : {Shape{1920, 1080}, Shape{1440, 1080}, Shape{2560, 1080}, Shape{1280, 720}, Shape{1024, 768}}) {
    SCOPED_TRACE(std::to_string(shape.w) + "x" + std::to_string(shape.h));
    FreshRun::SetUp();  // each case is a fresh run
    Screen::SetSize(shape.w, shape.h);
    std::vector<bool> someLocked(12, false);
    for (std::size_t i = 1; i < someLocked.size(); i += 2) someLocked[i] = true;
    Install({{"a", someLocked}, {"b", Open(1)}});
    OpenSelection();
    const float W = static_cast<float>(shape.w), H = static_cast<float>(shape.h), k = Canvas::ScaleFactor();
    const auto grid = Grid();
    ASSERT_EQ(grid.size(), 12u);
    std::vector<ScreenRect> rects;
    for (std::size_t i = 0; i < grid.size(); ++i) {
      const Vec2 p = StandPoint(grid[i]);
      EXPECT_NEAR(p.x, W * 0.25f * static_cast<float>(1 + i % 3), 0.05f) << "level " << i + 1;
      const std::size_t row = i / 3;
      EXPECT_NEAR(p.y, H * (0.75f - 0.25f * static_cast<float>(row)), 0.05f) << "level " << i + 1;
      const ScreenRect r = Ui::RectOf(grid[i]);
      rects.push_back(r);
      // What is drawn stays inside the touch area, and the face is never stretched.
      for (const SceneObject* part : grid[i]->children()) {
        const ScreenRect pr = Ui::RectOf(part);
        EXPECT_TRUE(pr.x >= r.x - 0.01f && pr.y >= r.y - 0.01f && pr.x + pr.w <= r.x + r.w + 0.01f &&
                    pr.y + pr.h <= r.y + r.h + 0.01f)
            << part->name() << " of level " << i + 1;
      }
      const ScreenRect face = Ui::RectOf(grid[i]->FindChild("Face"));
      EXPECT_NEAR(face.w, face.h, 0.01f) << "level " << i + 1;
    }
    auto* name = screen->m_SelectSceneLevelObject->FindChild("SceneName");
    EXPECT_NEAR(Ui::RectOf(name).center().y, H * 0.95f, 0.05f);
    // The scene name (its plate) must clear the top row.
    const float nameBottom = Ui::RectOf(name).y;
    EXPECT_LE(Ui::RectOf(name).y + Ui::RectOf(name).h, H + 0.01f);
    for (const auto* b :
         {screen->m_btnPrev.get(), screen->m_btnNext.get(), screen->m_btnHint.get(), screen->m_btnSetting.get()})
      rects.push_back(Ui::RectOf(b->object()));
    const std::size_t touchTargets = rects.size();  // then the star total, which takes no touches
    rects.push_back(Ui::RectOf(World::Find("StarIcon")));
    rects.push_back(Ui::RectOf(screen->m_starTotal->object()));
    for (std::size_t i = 0; i < rects.size(); ++i) {
      const ScreenRect& r = rects[i];
      EXPECT_GE(r.x, 0.f) << i;
      EXPECT_GE(r.y, -0.01f) << i;
      EXPECT_LE(r.x + r.w, W + 0.01f) << i;
      EXPECT_LE(r.y + r.h, H + 0.01f) << i;
      if (i < touchTargets) {
        EXPECT_GE(r.w / k, 96.f) << i;
        EXPECT_GE(r.h / k, 96.f) << i;
      }
      if (i < 12) {
        EXPECT_LE(r.y + r.h, nameBottom) << "level " << i + 1 << " runs into the scene name";
      }
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        const ScreenRect& o = rects[j];
        const bool apart = r.x + r.w <= o.x || o.x + o.w <= r.x || r.y + r.h <= o.y || o.y + o.h <= r.y;
        EXPECT_TRUE(apart) << i << " overlaps " << j;
      }
    }
    // The picture covers the whole screen.
    const ScreenRect bg = Ui::RectOf(screen->m_SelectSceneLevelObject->FindChild("Background"));
    EXPECT_LE(bg.x, 0.5f);
    EXPECT_LE(bg.y, 0.5f);
    EXPECT_GE(bg.x + bg.w, W - 0.5f);
    EXPECT_GE(bg.y + bg.h, H - 0.5f);
  }
}

TEST_F(SelectTest, PagingRebuildsTheGridWithNoLeftoverButtons) {
  Install({{"a", Open(7), "Sprites/Quillmark/Background/background_level_01"},
           {"b", {false, true}, "Sprites/Quillmark/Background/background_level_02"}});
  OpenSelection();
  EXPECT_EQ(Picture(), "Sprites/Quillmark/Background/background_level_01");
  test::Tap(screen->m_btnNext.get());
  EXPECT_EQ(screen->m_currentDisplayScenceIdx, 1);
  EXPECT_EQ(SceneName(), "Scene b");
  EXPECT_EQ(Picture(), "Sprites/Quillmark/Background/background_level_02");
  EXPECT_EQ(GridTags(), (std::vector<std::string>{"LevelButton", "UnlockLevelButton"}));
  EXPECT_FALSE(screen->m_btnNext->enabled());
  EXPECT_TRUE(screen->m_btnPrev->enabled());

  test::Tap(screen->m_btnPrev.get());
  EXPECT_EQ(SceneName(), "Scene a");
  EXPECT_EQ(Grid().size(), 7u);
  EXPECT_EQ(screen->m_SelectSceneLevelObject->childCount(), 2 + 7) << "picture, name and the seven buttons";
}

TEST_F(SelectTest, ALevelPressStoresTheSelectionAndFreezesTheScreen) {
  Install({{"a", Open(1)}, {"b", Open(3)}});
  GameManager::curScene = 1;
  OpenSelection();
  test::Tap(LevelButton(2));
  ASSERT_FALSE(StateWrites().empty());
  EXPECT_EQ(StateWrites().front(), SELECT_GAME_SCENE_AND_LEVEL_DONE);
  EXPECT_EQ(GameLoader::Instance()->m_selectedSceneIdx, 1);
  EXPECT_EQ(GameLoader::Instance()->m_selectedLevel, 2);
  EXPECT_TRUE(screen->m_loadingObject->activeSelf());
  for (Button* b : World::FindObjectsOfType<Button>()) EXPECT_FALSE(b->interactable) << b->object()->name();
  // The ring turns 600 degrees a second (10 per 60 Hz frame), whatever the frame time.
  const float turned = screen->m_fullTimeImage->object()->localRotation();
  Step(1, 0.2);
  EXPECT_FLOAT_EQ(screen->m_fullTimeImage->object()->localRotation(), turned - 120.f);
}

TEST_F(SelectTest, OfflineALevelPressChangesNothingAndTheDialogWaitsForTheNetwork) {
  Install({{"a", Open(1)}, {"b", Open(3)}});
  GameManager::curScene = 1;
  OpenSelection();
  ASSERT_FALSE(screen->m_internetDialog->isShown());
  // The finger goes down while online; the network is gone by the time it lifts.
  const Vec2 at = Ui::RectOf(Grid()[2]).center();
  Input::FeedTouchDown(7, at);
  Step();
  Network::SetOverride(false);
  Input::FeedTouchUp(7);
  Step();
  ASSERT_TRUE(StateWrites().empty()) << "the press moved the flow";
  EXPECT_EQ(GameLoader::Instance()->m_selectedSceneIdx, 0);
  EXPECT_EQ(GameLoader::Instance()->m_selectedLevel, 0);
  EXPECT_FALSE(screen->m_loadingObject->activeSelf());
  EXPECT_TRUE(LevelButton(2)->interactable);

  MessageBox* dialog = screen->m_internetDialog.get();
  ASSERT_TRUE(dialog->isShown());
  EXPECT_EQ(dialog->m_txtMessage->text, "Please check your Internet connection and try again!");
  EXPECT_EQ(dialog->m_txtYes->text, "Exit Game");
  EXPECT_EQ(dialog->m_txtNo->text, "Retry");
  EXPECT_EQ(dialog->m_txtTitle->text, "No connection");
  // The back key is not handled while offline.
  Input::FeedKeyDown(Key::Back);
  Step();
  EXPECT_FALSE(screen->m_exitPopup->isShown());
  // Retry without network: the dialog is back at once.
  test::Tap(dialog->m_noButton.get());
  Step();
  EXPECT_TRUE(dialog->isShown());
  EXPECT_FALSE(Platform::quitRequested());

  Network::SetOverride(true);
  Step();
  EXPECT_FALSE(dialog->isShown());
  test::Tap(LevelButton(2));
  ASSERT_FALSE(StateWrites().empty());
  EXPECT_EQ(StateWrites().front(), SELECT_GAME_SCENE_AND_LEVEL_DONE);
  EXPECT_EQ(GameLoader::Instance()->m_selectedLevel, 2);
}

TEST_F(SelectTest, TheHintButtonReplaysTheIntro) {
  Install({{"a", Open(2)}});
  OpenSelection();
  test::Tap(screen->m_btnHint.get());
  ASSERT_FALSE(StateWrites().empty());
  EXPECT_EQ(StateWrites().front(), GAME_INTRO);
  Step(3);
  EXPECT_EQ(World::currentSceneName(), "GameIntro");
}

TEST_F(SelectTest, TheScreenShowsTheSavedStarTotal) {
  Install({{"a", Open(2)}});
  OpenSelection();
  EXPECT_EQ(screen->m_starTotal->text, "0") << "before any save";
  auto game = std::make_shared<SavedGame>();
  game->id = "g";
  game->starEarned = 7;
  SaveManager::Instance().AddGame(game);
  OpenSelection();  // every return to the selection rebuilds it
  EXPECT_EQ(screen->m_starTotal->text, "7");
  EXPECT_TRUE(screen->m_starTotal->object()->activeInHierarchy());
}

// The settings open from the selection too; closing them stays on the selection (no level is under
// the panel to return to), and the back key closes the panel before it asks about leaving.
TEST_F(SelectTest, TheSettingsOpenAndCloseWithoutLeavingTheScreen) {
  Install({{"a", Open(2)}});
  OpenSelection();
  GameSettingController* settings = screen->m_settings.get();
  ASSERT_NE(settings, nullptr);
  EXPECT_FALSE(settings->object()->activeSelf());
  test::Tap(screen->m_btnSetting.get());
  ASSERT_TRUE(settings->object()->activeSelf());
  // The panel covers the grid: a tap on a level reaches the panel, not the level.
  test::TapAt(Ui::RectOf(Grid()[0]).center());
  EXPECT_TRUE(StateWrites().empty()) << "the level under the panel was pressed";
  test::Tap(settings->m_btnClose.get());
  EXPECT_FALSE(settings->object()->activeSelf());
  Step(2);
  EXPECT_TRUE(StateWrites().empty()) << "closing wrote the flow state " << StateWrites().front();
  EXPECT_EQ(GameStateManager::Instance()->m_gameState(), WAITNG_FOR_SELECTING_SCENE_AND_LEVEL);
  EXPECT_EQ(World::currentSceneName(), "SelectScene_multiple");

  test::Tap(screen->m_btnSetting.get());
  Input::FeedKeyDown(Key::Back);
  Step();
  EXPECT_FALSE(settings->object()->activeSelf());
  EXPECT_FALSE(screen->m_exitPopup->isShown()) << "the back key closed the panel only";
  EXPECT_TRUE(StateWrites().empty());
}

TEST_F(SelectTest, TheBackKeyAsksBeforeQuitting) {
  Install({{"a", Open(2)}});
  OpenSelection();
  MessageBox* popup = screen->m_exitPopup.get();
  EXPECT_FALSE(popup->isShown());
  Input::FeedKeyDown(Key::Back);
  Step();
  ASSERT_TRUE(popup->isShown());
  EXPECT_EQ(popup->m_txtTitle->text, "Leaving?");
  EXPECT_EQ(popup->m_txtMessage->text, "Do you want to exit the game?");
  EXPECT_EQ(popup->m_txtYes->text, "Yes");
  EXPECT_EQ(popup->m_txtNo->text, "Cancel");
  // The question covers the grid: a tap on a level reaches the popup, not the level.
  test::TapAt(Ui::RectOf(Grid()[0]).center());
  ASSERT_TRUE(StateWrites().empty()) << "the level under the question was pressed";

  test::Tap(popup->m_noButton.get());
  EXPECT_FALSE(popup->isShown());
  EXPECT_FALSE(Platform::quitRequested());

  Input::FeedKeyDown(Key::Back);
  Step();
  test::Tap(popup->m_yesButton.get());
  EXPECT_TRUE(Platform::quitRequested());
}

// Where music is rendered from its notes, the shown scene's music renders while the player chooses:
// two seconds on the screen (a shipped loop is some 100 frames of a millisecond's work) and it is
// ready for the level; paging renders the next scene's.
TEST_F(SelectTest, TheShownScenesMusicRendersWhileThePlayerChooses) {
  const std::string meadow = "AudioClips/Quillmark/BackgroundMusics/meadow_theme";
  const std::string reef = "AudioClips/Quillmark/BackgroundMusics/reef_theme";
  Install({{"a", Open(3)}, {"b", Open(3)}}, {meadow, reef});
  Resources::SetRenderScores(true);
  OpenSelection();
  Step(120);
  auto clip = Resources::LoadAudioClip(meadow);
  ASSERT_NE(clip, nullptr) << "rendered within 120 frames of the screen";
  EXPECT_NE(clip->pcm, nullptr);
  EXPECT_FALSE(Resources::IsArriving(reef)) << "not asked for before its page is shown";
  test::Tap(screen->m_btnNext.get());
  Step(1);
  EXPECT_TRUE(Resources::IsArriving(reef));
  Step(120);
  auto next = Resources::LoadAudioClip(reef);
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next->pcm, nullptr);
}

}  // namespace
}  // namespace tb
