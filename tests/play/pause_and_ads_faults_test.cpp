// Regressions met when playing whole levels: a pause the player chose survives focus and network
// coming back, and every way out of it brings the music back; the back key during an ad belongs to the ad; a continue
// granted while paused keeps the music; the result screen of a bot level tells what the level end decided; a level
// whose set-up failed says so and lets the player back out.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "config/game_configurations.h"
#include "engine/audio/sound_manager.h"
#include "engine/core/log.h"
#include "engine/platform/ads.h"
#include "engine/platform/platform.h"
#include "guns/gun_manager.h"
#include "persistence/save_manager.h"
#include "play/play_fixture.h"
#include "scoring/result_screen.h"
#include "scoring/star_manager.h"
#include "screens/game_setting_controller.h"
#include "screens/in_game_menu.h"
#include "screens/message_box.h"

namespace tb::test {
namespace {

constexpr int kBotLevel = 1;         // scene "five", level Id 2: player against the bot
constexpr int kLevel60s = 4;         // scene "five", level Id 5: 60 s, target 10
constexpr int kUnknownGunLevel = 5;  // scene "five", level Id 6: its only gun names no configured gun

class PauseAndAdsFaultsTest : public PlayTest {
 protected:
  // A narrow loss with no star to spend and an ad available: the ad offer, accepted.
  void AcceptAdOffer(GameManager* gm) {
    EndWith(gm, 8);
    ASSERT_TRUE(Shown(gm->m_messageBox.get()));
    ASSERT_EQ(gm->m_messageBox->m_txtYes->text, "Watch ad");
    Tap(gm->m_messageBox->m_yesButton->object());
  }
  static AudioSource* Music(GameManager* gm) { return gm->backgroundAudioSource.get(); }
  static bool LoggedError(const std::string& what) {
    for (const auto& line : Log::Captured())
      if (line.level >= LogLevel::Error && line.text.find(what) != std::string::npos) return true;
    return false;
  }
};

// ------------------------------------------------------------------ a chosen pause stays

TEST_F(PauseAndAdsFaultsTest, PauseMenuStaysPausedWhenFocusOrNetworkComesBack) {
  enum class Panel { PauseMenu, Settings };
  enum class Interruption { Focus, Network };
  struct Case {
    const char* name;
    Panel panel;
    Interruption what;
  };
  const Case cases[] = {
      {"pause menu, focus", Panel::PauseMenu, Interruption::Focus},
      {"pause menu, network", Panel::PauseMenu, Interruption::Network},
      {"settings panel, focus", Panel::Settings, Interruption::Focus},
      {"settings panel, network", Panel::Settings, Interruption::Network},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameManager* gm = StartPlaying(kFive, kLevel60s);
    Frames(10);
    Tap(gm->m_menuButton->object());
    ASSERT_EQ(State(), GAME_PAUSED);
    GameSettingController* settings = gm->m_ingameMenu->m_settingController.get();
    if (c.panel == Panel::Settings) {
      Tap(gm->m_ingameMenu->m_btnSetting->object());
      ASSERT_TRUE(Shown(settings));
    }
    const float played = gm->m_playingTime;
    if (c.what == Interruption::Focus) {
      Platform::FeedFocus(false);
      Frames(20);
      Platform::FeedFocus(true);
      Frames(20);
    } else {
      Network::SetOverride(false);
      Frames(20);
      Network::SetOverride(true);
      Tap(gm->m_messageBox->m_noButton->object());  // Retry
      Frames(20);
      EXPECT_FALSE(Shown(gm->m_messageBox.get()));
    }
    EXPECT_EQ(State(), GAME_PAUSED);
    EXPECT_FLOAT_EQ(gm->m_playingTime, played);
    EXPECT_TRUE(Shown(c.panel == Panel::Settings ? static_cast<Component*>(settings) : gm->m_ingameMenu.get()));
    EXPECT_FALSE(Music(gm)->isPlaying()) << "the pause keeps the music paused";
    // The player's own way out still works.
    if (c.panel == Panel::PauseMenu) {
      Tap(gm->m_ingameMenu->m_btnContinue->object());
    } else {
      Tap(settings->m_btnClose->object());
    }
    EXPECT_EQ(State(), GAME_PLAY);
    Frames(5);
    EXPECT_GT(gm->m_playingTime, played);
  }
}

TEST_F(PauseAndAdsFaultsTest, FocusLossDuringPlayStillPausesAndResumes) {
  GameManager* gm = StartPlaying(kFive, kLevel60s);
  Platform::FeedFocus(false);
  Frames(5);
  EXPECT_EQ(State(), GAME_PAUSED);
  EXPECT_FALSE(Music(gm)->isPlaying());
  Platform::FeedFocus(true);
  Frames(1);
  EXPECT_EQ(State(), GAME_PLAY);
  EXPECT_TRUE(Music(gm)->isPlaying());
}

// ------------------------------------------------------------------ every way back to play

TEST_F(PauseAndAdsFaultsTest, EveryWayOutOfThePauseBringsTheLevelMusicBack) {
  enum class Way { Continue, Close, SettingsClose, SettingsBackKey };
  struct Case {
    const char* name;
    Way way;
  };
  const Case cases[] = {
      {"continue", Way::Continue},
      {"the menu's close", Way::Close},
      {"the settings panel's close", Way::SettingsClose},
      {"the back key in the settings panel", Way::SettingsBackKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameManager* gm = StartPlaying(kFive, kLevel60s);
    Frames(10);
    ASSERT_TRUE(Music(gm)->isPlaying());
    InGameMenu* menu = gm->m_ingameMenu.get();
    GameSettingController* settings = menu->m_settingController.get();
    Tap(gm->m_menuButton->object());
    ASSERT_EQ(State(), GAME_PAUSED);
    ASSERT_TRUE(Music(gm)->isPaused());
    switch (c.way) {
      case Way::Continue:
        Tap(menu->m_btnContinue->object());
        break;
      case Way::Close:
        Tap(menu->m_btnClose->object());
        break;
      case Way::SettingsClose:
        Tap(menu->m_btnSetting->object());
        Tap(settings->m_btnClose->object());
        break;
      case Way::SettingsBackKey:
        Tap(menu->m_btnSetting->object());
        Input::FeedKeyDown(Key::Back);
        Frames(1);
        break;
    }
    EXPECT_EQ(State(), GAME_PLAY);
    EXPECT_FALSE(Shown(menu));
    EXPECT_FALSE(Shown(settings));
    EXPECT_TRUE(Music(gm)->isPlaying());
    const float at = Music(gm)->time();
    Frames(32);
    EXPECT_GT(Music(gm)->time(), at) << "the music plays on with the level";
  }
}

// ------------------------------------------------------------------ the back key during an ad

TEST_F(PauseAndAdsFaultsTest, BackKeyWhileAnAdIsFetchedOrShownStaysInTheLevel) {
  struct Case {
    const char* name;
    LocalAdsMode mode;
    int backAfterFrames;  // after accepting the offer
    GAME_STATE afterAd;   // once the ad has reported
    bool resultShown;     // a failed ad leads to the result screen
  };
  const Case cases[] = {
      {"during the ad", LocalAdsMode::Ready, 60, GAME_PLAY, false},  // the continue is on
      {"during the wait for content", LocalAdsMode::NoContent, 120, LEVEL_FINISH, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseAds(c.mode);
    GameManager* gm = StartPlaying(kFive, kLevel60s);
    AcceptAdOffer(gm);
    ASSERT_TRUE(AdsManager::Instance()->IsBusy());
    Frames(c.backAfterFrames);
    Input::FeedKeyDown(Key::Back);
    Frames(2);
    EXPECT_EQ(State(), LEVEL_FINISH) << "the back key must not leave the level";
    Frames(8 * 64);  // the ad (5 s) or the time-out (7 s) is over
    EXPECT_FALSE(AdsManager::Instance()->IsBusy());
    EXPECT_EQ(State(), c.afterAd);
    EXPECT_EQ(Shown(gm->m_resultScreen.get()), c.resultShown);
    EXPECT_EQ(GameManager::Instance(), gm) << "still the same play scene";
  }
}

// ------------------------------------------------------------------ a continue behind a pause

TEST_F(PauseAndAdsFaultsTest, FocusLostDuringTheContinueAdBringsMusicBackWithTheCountdown) {
  UseAds(LocalAdsMode::Ready);  // a 5 s ad
  GameManager* gm = StartPlaying(kFive, kLevel60s);
  AcceptAdOffer(gm);
  Frames(30);
  Platform::FeedFocus(false);
  Frames(6 * 64);  // the ad finishes while the game is paused
  EXPECT_EQ(State(), GAME_PAUSED);
  EXPECT_FALSE(Music(gm)->isPlaying());
  Platform::FeedFocus(true);
  Frames(1);
  EXPECT_EQ(State(), READY_TO_PLAY);
  EXPECT_TRUE(Music(gm)->isPlaying());
  Frames(3 * 64);
  EXPECT_EQ(State(), GAME_PLAY);
  EXPECT_TRUE(Music(gm)->isPlaying());
}

// ------------------------------------------------------------------ a continue and the killed list

TEST_F(PauseAndAdsFaultsTest, AContinueKeepsThePassOfKilledEnemiesAndRestocksThePlayfield) {
  UseAds(LocalAdsMode::Finish);
  GameManager* gm = StartPlaying(kFive, kLevel60s);
  Frames(1);
  for (GameEnemy* e : Enemies())
    if (e->enemyId != "e2") e->DestroyEnemy(true);
  Frames(2);
  ASSERT_EQ(GameManager::listOfEnemiesKilled, (std::vector<std::string>{"e0", "e1"}));
  AcceptAdOffer(gm);
  Frames(4);  // the ad reports at once: the countdown of the continue
  ASSERT_EQ(State(), READY_TO_PLAY);
  EXPECT_TRUE(Enemies().empty()) << "the enemies left with the level's end";
  Frames(3 * 64 + 2);
  ASSERT_EQ(State(), GAME_PLAY);
  // The pass goes on: the two killed stay out until every enemy has been killed once.
  EXPECT_EQ(GameManager::listOfEnemiesKilled, (std::vector<std::string>{"e0", "e1"}));
  std::vector<std::string> up;
  for (GameEnemy* e : Enemies()) up.push_back(e->enemyId);
  std::sort(up.begin(), up.end());
  EXPECT_EQ(up, (std::vector<std::string>{"e2", "e3", "e4"}));
  EXPECT_EQ(Occupied(), 3);
}

// ------------------------------------------------------------------ the music switch wins

TEST_F(PauseAndAdsFaultsTest, MusicSwitchedOffStaysOffThroughResumes) {
  GameManager* gm = StartPlaying(kFive, kLevel60s);
  Frames(10);  // the menu button reacts from the first play frame on
  GameSettingController* settings = gm->m_ingameMenu->m_settingController.get();
  Tap(gm->m_menuButton->object());
  Tap(gm->m_ingameMenu->m_btnSetting->object());
  Tap(settings->m_btnMusic->object());  // music off
  Tap(settings->m_btnClose->object());
  ASSERT_EQ(State(), GAME_PLAY);
  EXPECT_FALSE(Music(gm)->isPlaying());
  // The pause menu's continue and close resume everything that was paused, but not switched-off music.
  for (const Ref<Button>& way : {gm->m_ingameMenu->m_btnContinue, gm->m_ingameMenu->m_btnClose}) {
    Tap(gm->m_menuButton->object());
    Tap(way->object());
    ASSERT_EQ(State(), GAME_PLAY);
    EXPECT_FALSE(Music(gm)->isPlaying());
  }
  // Nor does focus coming back.
  Platform::FeedFocus(false);
  Frames(2);
  Platform::FeedFocus(true);
  Frames(2);
  ASSERT_EQ(State(), GAME_PLAY);
  EXPECT_FALSE(Music(gm)->isPlaying());
}

TEST_F(PauseAndAdsFaultsTest, SoundSwitchedBackOnResumesPausedMusicWhereItStopped) {
  GameManager* gm = StartPlaying(kFive, kLevel60s);
  Frames(64);
  GameSettingController* settings = gm->m_ingameMenu->m_settingController.get();
  Tap(gm->m_menuButton->object());
  Tap(gm->m_ingameMenu->m_btnSetting->object());
  ASSERT_TRUE(Music(gm)->isPaused());
  const float at = Music(gm)->time();
  ASSERT_GT(at, 1.f);
  Tap(settings->m_btnSound->object());  // sound off
  Tap(settings->m_btnSound->object());  // and on again
  EXPECT_GE(Music(gm)->time(), at) << "the music went back to its start";
  EXPECT_TRUE(Music(gm)->isPlaying());
  // With the music switched off, sound coming back on leaves the music alone.
  Tap(settings->m_btnMusic->object());
  Tap(settings->m_btnSound->object());
  Tap(settings->m_btnSound->object());
  EXPECT_FALSE(Music(gm)->isPlaying());
}

// ------------------------------------------------------------------ bot levels

TEST_F(PauseAndAdsFaultsTest, BotLevelResultShowsWhatTheLevelEndDecided) {
  struct Case {
    const char* name;
    int player, bot;
    const char* headline;
    const char* comment;
    const char* icon;
    int savedStars;  // -1: nothing saved (the win comes last, so nothing before it is saved)
  };
  const Case cases[] = {
      {"tie", 12, 12, "Level failed", "Good try! Have another go", "Sprites/Quillmark/UI/MessageBox/zero_star", -1},
      {"loss", 9, 12, "Level failed", "Good try! Have another go", "Sprites/Quillmark/UI/MessageBox/zero_star", -1},
      {"win by one", 13, 12, "Level complete!", "Super gunner!", "Sprites/Quillmark/UI/MessageBox/three_star", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseAds(LocalAdsMode::None);
    GameManager* gm = StartPlaying(kFive, kBotLevel);
    ASSERT_TRUE(gm->m_isPlayWithBot);
    EndWith(gm, c.player, c.bot);
    ResultScreen* r = gm->m_resultScreen.get();
    ASSERT_TRUE(Shown(r));
    Frames(static_cast<int>(r->RevealSeconds() * 64) + 16);  // the stars have come in one by one
    EXPECT_EQ(r->m_resultTxt->text, c.headline);
    EXPECT_EQ(r->m_commentTxt->text, c.comment);
    ASSERT_NE(r->m_starIcon->sprite, nullptr);
    EXPECT_EQ(r->m_starIcon->sprite->path, c.icon);
    EXPECT_EQ(r->m_replayText->text, c.savedStars > 0 ? "Next level" : "Replay");
    auto saved = SaveManager::Instance().GetLevel("tarrowby-test", "five", 2);
    if (c.savedStars < 0) {
      EXPECT_EQ(saved, nullptr);
    } else {
      ASSERT_NE(saved, nullptr);
      EXPECT_EQ(saved->highestStartNumber, c.savedStars);
    }
  }
}

// ------------------------------------------------------------------ a level that cannot be built

TEST_F(PauseAndAdsFaultsTest, FailedLevelSetUpShowsAMessageAndBackLeadsToTheSelection) {
  struct Case {
    const char* name;
    int level;
    const char* logged;  // the error names what broke the set-up
    bool byButton;
  };
  const Case cases[] = {
      {"a gun without the needed BulletIDs, back key", kBotLevel, "has no BulletIDs[1]", false},
      {"a gun without the needed BulletIDs, the box's button", kBotLevel, "has no BulletIDs[1]", true},
      {"an unknown GunId, back key", kUnknownGunLevel,
       "Game_Scenes[0].GameLevels[5].GunInLevels[0].GunId: no gun with Id \"no-such-gun\"", false},
      {"an unknown GunId, the box's button", kUnknownGunLevel, "no gun with Id \"no-such-gun\"", true},
  };
  nlohmann::json cfg = nlohmann::json::parse(PlayConfig());
  cfg["Guns"][0]["BulletIDs"] = nlohmann::json::array({"pebble_gold"});  // the bot level needs element 1
  GameConfigurations::Instance().game_config.reset();
  InstallConfig(cfg.dump());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log::ClearCaptured();
    GameManager* gm = StartLevel(kFive, c.level);
    Frames(2);
    EXPECT_EQ(State(), WAITING_FOR_LOAD_GAME);
    EXPECT_TRUE(LoggedError(c.logged));
    ASSERT_TRUE(Shown(gm->m_messageBox.get()));
    EXPECT_EQ(gm->m_messageBox->m_txtTitle->text, "Sorry!");
    EXPECT_EQ(gm->m_messageBox->m_txtMessage->text, "This level could not be set up.\r\nPlease choose another level.");
    EXPECT_EQ(gm->m_messageBox->m_txtOkOnly->text, "Main menu");
    EXPECT_TRUE(World::FindObjectsOfType<GunManager>().empty()) << "no gun of a broken level is left standing";
    if (c.byButton) {
      Tap(gm->m_messageBox->m_okOnlyButton->object());
    } else {
      Input::FeedKeyDown(Key::Back);
      Frames(1);
    }
    // The state machine picks the request up and moves on to the selection screen.
    Frames(1);
    EXPECT_EQ(State(), WAITNG_FOR_SELECTING_SCENE_AND_LEVEL);
  }
}

}  // namespace
}  // namespace tb::test
