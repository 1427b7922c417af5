#include "screens/game_setting_controller.h"

#include "engine/audio/sound_manager.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "flow/game_state_manager.h"
#include "persistence/game_setting.h"
#include "persistence/locale_manager.h"
#include "play/game_manager.h"
#include "screens/settings_hooks.h"

namespace tb {

void GameSettingController::SetIcon(const Ref<Button>& button, const char* name) {
  if (!button) return;
  if (auto* img = button->GetComponent<Image>()) img->sprite = Resources::LoadSprite(std::string(m_iconPath) + name);
}

void GameSettingController::SetCaption() {
  if (!m_gameSetting) return;
  if (auto* t = m_gameSetting->object()->GetComponentInChildren<Text>())
    t->text = LocaleManager::GetLocalizedString("TEXT_MENU_SETTING");
}

void GameSettingController::Awake() {
  if (m_btnMusic) m_btnMusic->AddListener([this] { OnMusicIconClicked(); });
  UpdateMusicStatus();
  if (m_btnSound) m_btnSound->AddListener([this] { OnSoundIconClicked(); });
  UpdateSoundStatus();
  if (m_musicSlider) {
    m_musicSlider->SetValueWithoutNotify(50);
    m_musicSlider->AddListener([this](float v) { OnMusicVolumeChanged(v); });
  }
  if (m_soundSlider) {
    m_soundSlider->SetValueWithoutNotify(50);
    m_soundSlider->AddListener([this](float v) { OnSoundVolumeChange(v); });
  }
  if (m_btnClose) m_btnClose->AddListener([this] { Hide(); });
}

void GameSettingController::Start() {
  UpdateSoundStatus();
  GameSetting& s = GameSetting::Instance();
  if (m_musicSlider) m_musicSlider->set_value(s.m_musicVolume);
  if (m_soundSlider) m_soundSlider->set_value(s.m_soundVolume);
  SetCaption();
  LoadLanguageSprites();
}

void GameSettingController::Show() { object()->SetActive(true); }

void GameSettingController::Hide() {
  object()->SetActive(false);
  GameSetting::Instance().SaveSetting();
  if (m_closeReturnsToPlay) GameStateManager::Instance()->ResumeToPlay();
}

void GameSettingController::UpdateMusicStatus() {
  if (GameSetting::Instance().m_isMusicEnable) {
    SetIcon(m_btnMusic, "music_on");
    SoundManager::ResumeAllMusic();
  } else {
    SetIcon(m_btnMusic, "music_off");
    SoundManager::PauseAllMusic();
  }
}

void GameSettingController::UpdateSoundStatus() {
  if (GameSetting::Instance().m_isSoundEnable) {
    SetIcon(m_btnSound, "sound_on");
  } else {
    SetIcon(m_btnSound, "sound_off");
    SoundManager::StopAllLoopingSoundOnly();
  }
}

void GameSettingController::OnMusicIconClicked() {
  GameSetting& s = GameSetting::Instance();
  s.m_isMusicEnable = !s.m_isMusicEnable;
  UpdateMusicStatus();
  SoundManager::SetMusicEnable(s.m_isMusicEnable);
  s.SaveSetting();
}

void GameSettingController::OnSoundIconClicked() {
  GameSetting& s = GameSetting::Instance();
  s.m_isSoundEnable = !s.m_isSoundEnable;
  UpdateSoundStatus();
  SoundManager::SetSoundEnable(s.m_isSoundEnable);
  if (s.m_isSoundEnable)
    if (auto* gm = World::FindObjectOfType<GameManager>(); gm && gm->backgroundAudioSource) {
      AudioSource* music = gm->backgroundAudioSource.get();
      // Paused level music goes on where it stopped (if its own switch allows); only music that is
      // not running at all is started.
      if (music->isPaused()) {
        if (s.m_isMusicEnable) music->UnPause();
      } else {
        SoundManager::PlayLoopingMusic(music);
      }
    }
}

void GameSettingController::OnMusicVolumeChanged(float value) {
  SoundManager::SetMusicVolume(value);
  GameSetting::Instance().m_musicVolume = value;
}

void GameSettingController::OnSoundVolumeChange(float value) {
  SoundManager::SetSoundVolume(value);
  GameSetting::Instance().m_soundVolume = value;
}

void GameSettingController::LoadLanguageSprites() {
  auto sprites = Resources::LoadAllSprites(flag_sprite_path);
  if (!sprites.empty()) m_flags["English"] = sprites.front();
}

void GameSettingController::SetLanguageSprite(const std::string&) {}

std::string GameSettingController::GetLanguagebyIndex(int index) const {
  int i = 0;
  for (const auto& [name, sprite] : m_flags)
    if (i++ == index) return name;
  return "English";
}

int GameSettingController::FindIndexOfLang(const std::string& language) const {
  int i = 0;
  for (const auto& [name, sprite] : m_flags) {
    if (name == language) return i;
    ++i;
  }
  return 0;
}

void GameSettingController::SwitchLanguage() {
  if (m_supportedLangs.size() < 2) return;
  m_langIdx = m_langIdx + 1 >= static_cast<int>(m_supportedLangs.size()) ? 0 : m_langIdx + 1;
  LocaleManager::SetCurrentLanguage(GetLanguagebyIndex(m_langIdx));
  SetCaption();
  SettingsHooks::LanguageChanged();
}

}  // namespace tb
