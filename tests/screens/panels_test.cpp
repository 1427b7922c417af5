/*
 * Drives the message box, the settings panel and the pause menu with taps, slides and the back
 * key, and checks what reaches the game state, the audio sources and the stored preferences. The
 * fixture builds all three on one canvas and links the menu to the settings panel. The menu
 * remembers the state it paused and gives it back on continue or close. The switches and the music
 * slider act on the audio at once; the music switch is also stored at once, while the sound switch
 * and the music volume are stored when the panel closes.
 */
#include <gtest/gtest.h>

#include "engine/audio/sound_manager.h"
#include "engine/platform/prefs.h"
#include "engine/scene/world.h"
#include "flow/game_state_manager.h"
#include "persistence/game_setting.h"
#include "persistence/locale_manager.h"
#include "scenes/ui_kit.h"
#include "scenes/ui_panels.h"
#include "support/audio_support.h"
#include "support/config_support.h"
#include "support/fresh_run.h"
#include "support/ui_support.h"

namespace tb {
namespace {

// Remembers the clip paths of sounds played once without a source.
// Shares its list, since the device may outlive the test that installed it.
class OneShotRecorder : public IAudioDevice {
 public:
  std::shared_ptr<std::vector<std::string>> played = std::make_shared<std::vector<std::string>>();
  void Sync(float) override {}
  void OnSourceDestroyed(AudioSource&) override {}
  void PlayOneShot(const AudioClip& clip, float) override { played->push_back(clip.path); }
};

class PanelsTest : public test::FreshRun {
 protected:
  void SetUp() override {
    FreshRun::SetUp();
    WireServices(Options{});
    LocaleManager::Init();
    gsm = GameStateManager::Instance();
    // Keeps Awake from running on half-built panels; it may run once all three are built and the
    // menu knows the settings panel.
    World::BeginDeferAwake();  // as a scene builder would
    canvas = ui::Canvas("Canvas");
    box = panels::BuildMessageBox(canvas);
    settings = panels::BuildSettingsPanel(canvas);
    menu = panels::BuildPauseMenu(canvas, settings);
    World::EndDeferAwake();
    Step();
  }
  // The sound and music pointers stay null until this has run, so only tests that call it may read
  // them.
  void StartAudio() {
    auto a = test::StartLoopingAudio();
    sound = a.sound;
    music = a.music;
  }
  std::string IconOf(const Ref<Button>& b) {
    auto* img = b->GetComponent<Image>();
    return img->sprite ? img->sprite->path : "";
  }
  GameStateManager* gsm = nullptr;
  SceneObject* canvas = nullptr;
  MessageBox* box = nullptr;
  GameSettingController* settings = nullptr;
  InGameMenu* menu = nullptr;
  AudioSource* sound = nullptr;
  AudioSource* music = nullptr;
};

TEST_F(PanelsTest, ASecondInitReplacesTheActionsAndAPressHidesTheBox) {
  std::vector<std::string> ran;
  box->Init(
      "first", [&] { ran.push_back("yes1"); }, [&] { ran.push_back("no1"); }, "Yes", "No");
  // Called before the box was ever shown. The message, the captions and both actions of the first
  // Init must be gone, so only yes2 may run.
  box->Init(
      "second", [&] { ran.push_back("yes2"); }, [&] { ran.push_back("no2"); }, "Sure", "Nope");
  box->Show();
  Step();
  EXPECT_EQ(box->m_txtMessage->text, "second");
  EXPECT_EQ(box->m_txtYes->text, "Sure");
  EXPECT_FALSE(box->m_okOnlyButton->object()->activeInHierarchy());
  test::Tap(box->m_yesButton.get());
  EXPECT_EQ(ran, (std::vector<std::string>{"yes2"}));
  EXPECT_FALSE(box->isShown());
}

TEST_F(PanelsTest, TheBackKeyPressesNoOrTheSingleButton) {
  std::vector<std::string> ran;
  // One action and one caption select the single-button form, in which the yes and no parts are
  // hidden.
  box->Init(
      "one", [&] { ran.push_back("ok"); }, "OK");
  box->Show();
  EXPECT_TRUE(box->m_okOnlyButton->object()->activeInHierarchy());
  EXPECT_FALSE(box->m_yesButton->object()->activeInHierarchy());
  EXPECT_FALSE(box->m_txtNo->object()->activeInHierarchy());
  box->HandleBackKey();
  EXPECT_EQ(ran, (std::vector<std::string>{"ok"}));
  EXPECT_FALSE(box->isShown());

  box->Init(
      "two", [&] { ran.push_back("yes"); }, [&] { ran.push_back("no"); }, "Y", "N");
  box->Show();
  box->HandleBackKey();
  // The list is not cleared in between: ok is still there from the first box, and only no was
  // added.
  EXPECT_EQ(ran, (std::vector<std::string>{"ok", "no"}));
  EXPECT_FALSE(box->isShown());
}

TEST_F(PanelsTest, ContinueResumesAndCloseReturnsToPlayBothWithTheAudioThePauseStopped) {
  StartAudio();
  gsm->set_m_gameState(GAME_PLAY);
  menu->Show();
  Step();
  EXPECT_EQ(gsm->m_gameState(), GAME_PAUSED);
  EXPECT_EQ(menu->m_btnContinue->object()->GetComponentInChildren<Text>()->text,
            LocaleManager::GetLocalizedString("TEXT_MENU_CONTINUE"));
  // Were this second Show to remember GAME_PAUSED, continue would lead back to the pause and not
  // to GAME_PLAY.
  menu->Show();  // already paused: the first remembered state stays
  test::Tap(menu->m_btnContinue.get());
  EXPECT_EQ(gsm->m_gameState(), GAME_PLAY);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_TRUE(sound->isPlaying());
  EXPECT_FALSE(menu->object()->activeSelf());

  // Close returns to play (or to the countdown the pause came in, so play never starts under its
  // digits), with the audio as continue brings it.
  struct Case {
    GAME_STATE paused, closed;
  };
  // The same menu serves both cases, so the second also shows that each pause remembers its own
  // state and not the GAME_PLAY of the first.
  for (const Case c : {Case{GAME_PLAY, GAME_PLAY}, Case{READY_TO_PLAY, READY_TO_PLAY}}) {
    SCOPED_TRACE(c.paused);
    gsm->set_m_gameState(c.paused);
    menu->Show();
    Step();
    // Without this, the isPlaying checks below could pass on audio that was never paused.
    ASSERT_TRUE(music->isPaused());
    test::Tap(menu->m_btnClose.get());
    EXPECT_EQ(gsm->m_gameState(), c.closed);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(sound->isPlaying());
    EXPECT_FALSE(menu->object()->activeSelf());
  }
}

TEST_F(PanelsTest, MenuButtonsWriteTheirStates) {
  struct Case {
    // A pointer to member lets the table name the button and the loop apply it to the fixture's
    // menu.
    Ref<Button> InGameMenu::*button;
    GAME_STATE expected;
  };
  for (Case c : {Case{&InGameMenu::m_btnRestart, RESET_GAME_PLAY},
                 Case{&InGameMenu::m_btnBackToHome, SELECT_GAME_SCENE_AND_LEVEL}}) {
    // Set again for each case, as the press before left its own state behind.
    gsm->set_m_gameState(GAME_PLAY);
    menu->Show();
    Step();
    (menu->*c.button)->Press();
    EXPECT_EQ(gsm->m_gameState(), c.expected);
    EXPECT_FALSE(menu->object()->activeSelf());
  }
}

TEST_F(PanelsTest, SettingsOpenFromTheMenuAndTheBackKeyClosesOnlyThePanel) {
  gsm->set_m_gameState(READY_TO_PLAY);
  menu->Show();
  Step();
  test::Tap(menu->m_btnSetting.get());
  EXPECT_TRUE(settings->object()->activeSelf());
  EXPECT_FALSE(menu->object()->activeSelf());
  EXPECT_EQ(gsm->m_gameState(), GAME_PAUSED);
  // The key goes to the menu although the menu itself is inactive by now: it closes the panel
  // opened from it and restores the remembered state.
  menu->HandleBackKey();
  EXPECT_FALSE(settings->object()->activeSelf());
  EXPECT_EQ(gsm->m_gameState(), READY_TO_PLAY) << "closing the panel returns to the countdown it paused";
}

TEST_F(PanelsTest, MusicSwitchPausesAtOnceAndWritesTheStore) {
  StartAudio();
  settings->Show();
  Step();
  test::Tap(settings->m_btnMusic.get());
  EXPECT_EQ(IconOf(settings->m_btnMusic), "Sprites/Quillmark/UI/MessageBox/music_off");
  EXPECT_TRUE(music->isPaused());
  // The default of -1 tells a missing key from a stored 0.
  EXPECT_EQ(Prefs::GetInt("music_enable", -1), 0);
  EXPECT_FALSE(SoundManager::MusicEnable());
  test::Tap(settings->m_btnMusic.get());
  EXPECT_TRUE(music->isPlaying());
  EXPECT_EQ(Prefs::GetInt("music_enable", -1), 1);
}

TEST_F(PanelsTest, SoundSwitchStopsLoopingSoundsAndWaitsForCloseToWrite) {
  StartAudio();
  settings->Show();
  Step();
  test::Tap(settings->m_btnSound.get());
  EXPECT_EQ(IconOf(settings->m_btnSound), "Sprites/Quillmark/UI/MessageBox/sound_off");
  EXPECT_FALSE(sound->isPlaying());
  EXPECT_TRUE(music->isPlaying());
  EXPECT_FALSE(Prefs::HasKey("sound_enable"));
  test::Tap(settings->m_btnClose.get());
  EXPECT_EQ(Prefs::GetInt("sound_enable", -1), 0);
}

TEST_F(PanelsTest, VolumeSlidersApplyAtOnceAndAreStoredOnClose) {
  StartAudio();
  settings->Show();
  Step();
  EXPECT_FLOAT_EQ(settings->m_musicSlider->value(), 0.5f) << "first activation shows the stored volume";
  // The slide lands only near 0.2, hence the tolerance of 0.01 in the checks.
  test::SlideTo(settings->m_musicSlider.get(), 0.2f);
  EXPECT_NEAR(SoundManager::musicVolume(), 0.2f, 0.01f);
  EXPECT_NEAR(music->volume, 0.2f, 0.01f);
  EXPECT_NEAR(GameSetting::Instance().m_musicVolume, 0.2f, 0.01f);
  // The key has to be spelled exactly as the store spells it, or this check would pass for the
  // wrong reason.
  EXPECT_FALSE(Prefs::HasKey("music_volumn"));
  settings->Hide();
  EXPECT_NEAR(Prefs::GetFloat("music_volumn", -1), 0.2f, 0.01f);
}

// A tap on any button clicks once through the sound layer; with the sound switch off it is silent,
// and a button that cannot be pressed makes no click.
TEST_F(PanelsTest, ButtonTapsClickOnceUnlessSoundIsOff) {
  auto recorder = std::make_unique<OneShotRecorder>();
  // Taken before the move below empties recorder. The list also keeps the vector alive for the
  // played reference.
  const auto list = recorder->played;
  std::vector<std::string>& played = *list;
  Audio::SetDevice(std::move(recorder));
  const std::string click = "AudioClips/Quillmark/UI/button_click";

  menu->Show();
  Step();
  test::Tap(menu->m_btnContinue.get());
  EXPECT_EQ(played, std::vector<std::string>{click});

  played.clear();
  box->Init(
      "message", [] {}, [] {}, "Yes", "No");
  box->Show();
  Step();
  box->m_yesButton->interactable = false;
  test::Tap(box->m_yesButton.get());
  EXPECT_TRUE(played.empty()) << "a disabled button does not click";
  box->m_yesButton->interactable = true;

  // The box is still open, since the disabled button did nothing. That it hides after this tap
  // proves the tap arrived and only the click was left out.
  SoundManager::SetSoundEnable(false);
  test::Tap(box->m_yesButton.get());
  EXPECT_TRUE(played.empty()) << "sound is switched off";
  EXPECT_FALSE(box->isShown()) << "the press itself still happened";
}

}  // namespace
}  // namespace tb
