// The settings panel: music and sound switches, two volume sliders (0..1), a close button, and a
// language switch. Changes apply at once to the sound layer and GameSetting; the store is written
// when music is toggled and when the panel closes. Over a level (opened from the pause menu)
// closing returns to play; on the selection screen closing only closes.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/resources/resources.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/ui/ui.h"

namespace tb {

class GameSettingController : public Component {
 public:
  Ref<Button> m_btnMusic;
  Ref<Button> m_btnSound;
  std::string flag_sprite_path = "Sprites/Common/flags";
  std::vector<std::string> m_supportedLangs{"English", "Vietnamese"};
  int m_langIdx = 0;
  std::map<std::string, std::shared_ptr<Sprite>> m_flags;
  Ref<Button> m_btnClose;
  Ref<Button> m_gameSetting;  // caption button; its label shows "TEXT_MENU_SETTING"
  Ref<Slider> m_musicSlider;
  Ref<Slider> m_soundSlider;
  static constexpr const char* m_iconPath = "Sprites/Quillmark/UI/MessageBox/";
  bool m_closeReturnsToPlay = true;  // false where no level is under the panel

  void Awake() override;  // creation-time set-up
  void Start() override;  // first-active set-up
  void Show();
  void Hide();
  void UpdateMusicStatus();
  void UpdateSoundStatus();
  void OnMusicIconClicked();
  void OnSoundIconClicked();
  void OnMusicVolumeChanged(float value);
  void OnSoundVolumeChange(float value);
  void LoadLanguageSprites();
  void SetLanguageSprite(const std::string& lang);
  std::string GetLanguagebyIndex(int index) const;
  int FindIndexOfLang(const std::string& language) const;
  void SwitchLanguage();

 private:
  void SetIcon(const Ref<Button>& button, const char* name);
  void SetCaption();
};

}  // namespace tb
