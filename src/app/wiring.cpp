#include "app/wiring.h"

#include "ads/ads_manager.h"
#include "config/game_configurations.h"
#include "engine/audio/sound_manager.h"
#include "engine/core/trace.h"
#include "engine/platform/ads.h"
#include "engine/resources/resources.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"
#include "flow/game_state_manager.h"
#include "flow/startup.h"
#include "persistence/game_setting.h"
#include "persistence/locale_manager.h"
#include "play/game_manager.h"

namespace tb {
namespace {

constexpr const char* kButtonClickSound = "AudioClips/Quillmark/UI/button_click";

class SoundLayerSink : public ISoundSettingsSink {
 public:
  void UpdateSettingInfo(bool musicEnable, bool soundEnable, float musicVolume, float soundVolume) override {
    SoundManager::UpdateSettingInfo(musicEnable, soundEnable, musicVolume, soundVolume);
    if (Trace::enabled())
      Trace::Emit(
          "settings",
          {{"music", musicEnable}, {"sound", soundEnable}, {"musicVolume", musicVolume}, {"soundVolume", soundVolume}});
  }
};

}  // namespace

void WireServices(const Options& options) {
  GameManager::SetCheatDefault(options.cheat);
  AdsManager::SetTestKeys(options.devKeys);
  Startup::SetLogoStartHook([] {
    if (AdsManager* ads = AdsManager::Instance()) ads->InitAdSDK(false);
  });
  static SoundLayerSink sink;
  GameSetting::SetSoundSink(&sink);
  // Every button press clicks, through the sound layer (silent while sound is off).
  Ui::SetPressFeedback([] { SoundManager::PlaySoundOnce(nullptr, Resources::LoadAudioClip(kButtonClickSound)); });
  // Loaded ahead and held, so the sound device has it ready before the first press.
  static std::shared_ptr<Resources::AsyncRequest> clickAhead;
  clickAhead = Resources::LoadAsync(kButtonClickSound);
  // The placeholder ad looks like the game's own dialogs and speaks the player's language.
  LocalAdsProvider::SetLook([] {
    LocalAdLook look;
    look.panelSprite = "Sprites/Quillmark/UI/MessageBox/panel";
    look.buttonSprite = "Sprites/Quillmark/UI/Buttons/btn_orange";
    auto text = [](const char* key, std::string& out) {
      std::string t = LocaleManager::GetLocalizedString(key);
      if (!t.empty()) out = std::move(t);
    };
    text("TEXT_AD_TITLE", look.title);
    // The ad the failure count shows leads to the result screen, not back into the game.
    const GameManager* level = World::FindObjectOfType<GameManager>();
    text(level && level->m_shouldShowResultScreen ? "TEXT_AD_MESSAGE_RESULT" : "TEXT_AD_MESSAGE", look.message);
    text("TEXT_AD_SKIP", look.skip);
    return look;
  });
  LocaleManager::SetTextLoader([](const std::string& path) { return Resources::LoadText(path); });
  GameConfigurations::SetHooks(
      [](const std::string& path) { return Resources::LoadText(path); },
      [](int state) { GameStateManager::Instance()->set_m_gameState(static_cast<GAME_STATE>(state)); });
}

}  // namespace tb
