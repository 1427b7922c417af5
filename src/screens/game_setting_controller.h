// The settings panel: music and sound switches, two volume sliders (0..1), a close button, and a
// language switch, and two buttons that keep the progress outside the game: Export hands out a
// progress file (save and settings), Import reads one back, checked as the save file is, and after
// the player confirms replaces progress and settings and returns to the selection screen. Changes
// apply at once to the sound layer and GameSetting; the store is written when music is toggled and
// when the panel closes. Over a level (opened from the pause menu) closing returns to play; on the
// selection screen closing only closes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/user_files.h"
#include "engine/resources/resources.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/ui/ui.h"
#include "screens/message_box.h"

namespace tb {

class GameSettingController : public Component {
 public:
  Ref<Button> m_btnMusic;
  Ref<Button> m_btnSound;
  static constexpr const char* kFlagFolder = "Sprites/Common/flags";  // the languages' flags
  std::string flag_sprite_path = kFlagFolder;
  std::vector<std::string> m_supportedLangs{"English", "Vietnamese"};
  int m_langIdx = 0;
  std::map<std::string, std::shared_ptr<Sprite>> m_flags;
  Ref<Button> m_btnClose;
  Ref<Button> m_gameSetting;  // caption button; its label shows "TEXT_MENU_SETTING"
  Ref<Slider> m_musicSlider;
  Ref<Slider> m_soundSlider;
  static constexpr const char* m_iconPath = "Sprites/Quillmark/UI/MessageBox/";
  bool m_closeReturnsToPlay = true;  // false where no level is under the panel
  Ref<Button> m_btnExport;
  Ref<Button> m_btnImport;
  Ref<MessageBox> m_transferBox;  // over the panel: how an export or import went, and the question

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
  void OnExportClicked();
  void OnImportClicked();
  // The back key while the panel is open: answers the panel's own message when one shows (its no
  // or single button), else closes the panel.
  void HandleBackKey();

 private:
  void SetIcon(const Ref<Button>& button, const char* name);
  void SetCaption();
  void SetTransferCaptions();
  void ShowTransferMessage(const std::string& message, std::function<void()> then = nullptr);
  void OnImportRead(const UserFileOutcome& picked);
};

}  // namespace tb
