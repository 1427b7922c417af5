// Pictures of every screen of the game, drawn by the real SDL backend on SDL's dummy video driver
// (software renderer), at the design shape, a phone's 19.5:9, an ultra-wide 21:9, a 4:3 one and a
// phone's size in CSS pixels. They are saved under <build>/artifacts/screens/ for people to look at;
// the test checks each is a real picture and, at the phone's CSS size, that every control is big
// enough for a finger.
#ifdef TARROWBY_HAS_SDL
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "app/game_app.h"
#include "config/game_configurations.h"
#include "engine/backends/sdl/sdl_backend.h"
#include "engine/engine.h"
#include "engine/platform/input.h"
#include "engine/platform/platform.h"
#include "engine/platform/user_files.h"
#include "engine/render/render.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"
#include "flow/game_loader.h"
#include "flow/game_state_manager.h"
#include "persistence/save_manager.h"
#include "play/game_manager.h"
#include "scoring/score_board.h"
#include "screens/game_setting_controller.h"
#include "screens/message_box.h"
#include "screens/select_game_scene_and_level.h"
#include "support/fresh_run.h"
#include "support/shipped_game.h"

namespace tb {
namespace {

class ScreenshotsTest : public test::FreshRun, public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  void SetUp() override {
    FreshRun::SetUp();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto [w, h] = GetParam();
    folder_ = test::BinaryDir() / "artifacts" / "screens" / (std::to_string(w) + "x" + std::to_string(h));
    std::filesystem::create_directories(folder_);
    test::BootShippedGame(dataDir());
    if (HasFatalFailure()) return;
    BackendConfig config;
    config.width = w;
    config.height = h;
    config.fontFile = GameApp::fontFile();
    backend_ = std::make_unique<SdlBackend>(kDt);
    ASSERT_TRUE(backend_->Init(config));
  }
  void TearDown() override {
    backend_.reset();
    FreshRun::TearDown();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      backend_->PumpEvents();
      Engine::Step(kDt);
      backend_->Present();
    }
  }
  void Until(GAME_STATE s, int maxFrames = 1200) {
    for (int i = 0; i < maxFrames && GameStateManager::Instance()->m_gameState() != s; ++i) Frames(1);
    ASSERT_EQ(GameStateManager::Instance()->m_gameState(), s) << GameStateName(s);
  }
  // Saves a picture and checks that it shows more than a flat fill.
  void Shot(const std::string& name) {
    const auto file = folder_ / (name + ".png");
    ASSERT_TRUE(backend_->SaveScreenshot(file.string())) << name;
    int w = 0, h = 0, n = 0;
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                              static_cast<int>(bytes.size()), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr) << name;
    EXPECT_EQ(w, GetParam().first);
    std::set<int> colours;
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(w) * h; i += 97)
      colours.insert(px[i * 3] << 16 | px[i * 3 + 1] << 8 | px[i * 3 + 2]);
    stbi_image_free(px);
    EXPECT_GT(colours.size(), 20u) << name << " looks blank";
    if (GetParam() == kPhoneInCssPixels) ExpectFingerSizedControls(name);
  }
  // At a phone's size in CSS pixels (a pixel here is a CSS pixel there), every control a finger
  // must hit is laid out, drawn and hit in a rectangle at least 44 pixels each way.
  void ExpectFingerSizedControls(const std::string& screen) {
    for (SceneObject* o : World::objects()) {
      if (!o->activeInHierarchy()) continue;
      const auto* button = o->GetComponent<Button>();
      // (A button without a click listener is a label drawn on a button face, such as a title.)
      const bool control = (button && button->listenerCount() > 0) || o->GetComponent<Slider>();
      if (!control) continue;
      const ScreenRect r = Ui::RectOf(o);
      EXPECT_GE(std::min(r.w, r.h), kFingerPixels)
          << screen << ": " << o->name() << " is " << r.w << " x " << r.h << " CSS px at 844 x 390";
    }
  }
  static constexpr std::pair<int, int> kPhoneInCssPixels{844, 390};
  static constexpr float kFingerPixels = 44.f;
  void Tap(const char* objectName) {
    SceneObject* o = World::Find(objectName);
    ASSERT_NE(o, nullptr) << objectName;
    Input::FeedTouchDown(5, Ui::RectOf(o).center());
    Frames(1);
    Input::FeedTouchUp(5);
    Frames(1);
  }

  std::unique_ptr<SdlBackend> backend_;
  std::filesystem::path folder_;
};

TEST_P(ScreenshotsTest, EveryScreenOfTheGame) {
  Frames(60);
  Shot("01_logo");
  Until(WATING_FOR_GAME_INTRO);
  Frames(20);
  Shot("02_intro");
  Tap("SkipButton");
  Until(WAITNG_FOR_SELECTING_SCENE_AND_LEVEL);
  Frames(40);
  Shot("03_selection");
  SceneObject* level = World::FindWithTag("LevelButton");
  ASSERT_NE(level, nullptr);
  Input::FeedTouchDown(5, Ui::RectOf(level).center());
  Frames(1);
  Input::FeedTouchUp(5);
  Until(READY_TO_PLAY);
  Frames(30);
  Shot("04_countdown");
  Until(GAME_PLAY);
  Frames(90);
  // Pull the holder down and a little to the left, and hold it there.
  SceneObject* holder = World::FindWithTag("Player_gun_controller");
  ASSERT_NE(holder, nullptr);
  Vec3 at = Camera::WorldToScreenPoint(holder->position());
  Input::FeedTouchDown(6, {at.x, at.y});
  Frames(1);
  for (int i = 1; i <= 10; ++i) {
    Input::FeedTouchMove(6, {at.x - 6.f * i, at.y - 14.f * i});
    Frames(1);
  }
  Shot("05_level_holder_pulled");
  Input::FeedTouchUp(6);
  Frames(20);
  Shot("06_level_shot");

  Frames(10);
  Tap("MenuButton");
  Frames(5);
  Shot("07_pause_menu");
  Tap("SettingButton");
  Frames(5);
  Shot("08_settings");
  World::FindObjectOfType<GameSettingController>()->Hide();
  Frames(5);

  // A narrowly lost level: one point short of the target when the time is up, an ad ready.
  GameManager* gm = GameManager::Instance();
  gm->m_scorePanel->m_currentScore = gm->m_currentLevel->LeveTargetScore - 1;
  gm->m_playingTime = static_cast<float>(gm->m_levelLimitTime);
  Frames(3);
  ASSERT_EQ(GameStateManager::Instance()->m_gameState(), LEVEL_FINISH);
  Frames(10);
  Shot("09_continue_offer");
  // Watch the ad: the local provider's placeholder, then skipped, and the level goes on.
  Tap("YesButton");
  Frames(10);
  Shot("10_ad_break");
  Tap("SkipAd");
  Until(GAME_PLAY);
  gm->m_playingTime = static_cast<float>(gm->m_levelLimitTime);
  Frames(60);
  Shot("11_result");
}

TEST_P(ScreenshotsTest, DialogsStarOfferAndBotLevel) {
  Frames(60);
  Until(WATING_FOR_GAME_INTRO);
  Frames(2);
  Tap("SkipButton");
  Until(WAITNG_FOR_SELECTING_SCENE_AND_LEVEL);
  Frames(20);
  auto* screen = World::FindObjectOfType<SelectGameSceneAndLevel>();
  ASSERT_NE(screen, nullptr);
  screen->m_exitPopup->Show();
  Frames(3);
  Shot("12_exit_question");
  screen->m_exitPopup->Hide();
  Network::SetOverride(false);
  Frames(3);
  Shot("13_no_network");
  Network::SetOverride(true);
  Frames(3);
  Tap("SettingButton");  // the settings, also outside a level
  Frames(3);
  Shot("13_selection_settings");
  // The message after an export, over the panel (the file goes to a folder of the test's own).
  UserFiles::SetFolder(dataDir());
  Tap("ExportButton");
  Frames(3);
  ASSERT_TRUE(screen->m_settings->m_transferBox->isShown());
  Shot("13_selection_progress_exported");
  screen->m_settings->m_transferBox->Hide();
  screen->m_settings->Hide();
  Frames(2);

  // A level against the bot, both with joysticks (the bot's is not drawn).
  const std::string gameId = GameConfigurations::Instance().game_config->GameId;
  auto game = std::make_shared<SavedGame>();
  game->id = gameId;
  game->starEarned = 3;
  SaveManager::Instance().AddGame(game);
  GameLoader::Instance()->m_selectedSceneIdx = 2;
  GameLoader::Instance()->m_selectedLevel = 3;
  GameStateManager::Instance()->SetGameState(SELECT_GAME_SCENE_AND_LEVEL_DONE);
  Until(GAME_PLAY);
  Frames(150);
  Shot("14_bot_level");

  // The first level again, narrowly lost with stars to spend: the star offer.
  GameLoader::Instance()->m_selectedSceneIdx = 0;
  GameLoader::Instance()->m_selectedLevel = 0;
  GameStateManager::Instance()->SetGameState(RESET_GAME_PLAY);
  Until(GAME_PLAY);
  Frames(5);
  GameManager* gm = GameManager::Instance();
  gm->m_scorePanel->m_currentScore = gm->m_currentLevel->LeveTargetScore - 1;
  gm->m_playingTime = static_cast<float>(gm->m_levelLimitTime);
  Frames(10);
  Shot("15_star_offer");
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenshotsTest,
                         ::testing::Values(std::pair{1920, 1080}, std::pair{2340, 1080}, std::pair{2560, 1080},
                                           std::pair{1280, 960}, std::pair{844, 390}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
}  // namespace tb
#endif
