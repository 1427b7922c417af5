// The pause menu of the play scene: Show pauses the game; continue resumes it; close, restart,
// back-to-home and settings leave the pause by writing a state (settings: the panel does it).
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/ui.h"

namespace tb {

class GameSettingController;

class InGameMenu : public Component {
 public:
  Ref<Button> m_btnClose;
  Ref<Button> m_btnContinue;
  Ref<Button> m_btnRestart;
  Ref<Button> m_btnBackToHome;
  Ref<Button> m_btnSetting;
  Ref<GameSettingController> m_settingController;
  Ref<SceneObject> m_gameOnject;  // what closing the menu deactivates
  Ref<Text> m_txtTitle;           // in the panel's ribbon; may be absent

  void Awake() override;  // binds the buttons and sets their captions
  void Show();            // captions again, in the current language
  void CloseMenu();
  void ResumeGame();
  void RestartGame();
  void BackToMainMenu();
  void OpenGameSetting();
  void HandleBackKey();

 private:
  void SetCaptions();
};

// A plain quit confirmation.
class ExitScreen : public Component {
 public:
  Ref<Button> m_yesButton;
  Ref<Button> m_noButton;
  void Start() override;
  void OnYesBtnClicked();
  void OnNoButtonClicked();
  void show();
};

}  // namespace tb
