/*
 * Turns presses on the pause menu's buttons into calls on the game state manager and hides the
 * menu. Awake attaches one listener per button that is set; Show refreshes the captions, activates
 * the menu and then pauses the game. Settings is the exception: it opens the settings panel and
 * leaves the game state as it is. The back key goes to that panel while it is open, otherwise to
 * the close button. A separate quit confirmation at the end asks the platform to quit or hides
 * itself.
 */
#include "screens/in_game_menu.h"

#include "engine/platform/platform.h"
#include "flow/game_state_manager.h"
#include "persistence/locale_manager.h"
#include "screens/game_setting_controller.h"

namespace tb {
namespace {
// Writes the localized text for `key` into the Text found under the button; an unset button, or
// one without a Text, is skipped.
void Caption(const Ref<Button>& b, const char* key) {
  if (!b) return;
  if (auto* t = b->object()->GetComponentInChildren<Text>()) t->text = LocaleManager::GetLocalizedString(key);
}
}  // namespace

void InGameMenu::Awake() {
  if (m_btnClose)
    m_btnClose->AddListener([this] {
      CloseMenu();
      // Back to play with the music and sounds the pause stopped, as "Continue" brings them back.
      GameStateManager::Instance()->ResumeToPlay();
    });
  if (m_btnContinue)
    m_btnContinue->AddListener([this] {
      ResumeGame();
      CloseMenu();
    });
  if (m_btnRestart)
    m_btnRestart->AddListener([this] {
      RestartGame();
      CloseMenu();
    });
  if (m_btnBackToHome)
    m_btnBackToHome->AddListener([this] {
      BackToMainMenu();
      CloseMenu();
    });
  if (m_btnSetting)
    m_btnSetting->AddListener([this] {
      OpenGameSetting();
      CloseMenu();
    });
  SetCaptions();
}

void InGameMenu::SetCaptions() {
  Caption(m_btnContinue, "TEXT_MENU_CONTINUE");
  Caption(m_btnRestart, "TEXT_MENU_RESTART");
  Caption(m_btnBackToHome, "TEXT_MENU_BACK");
  Caption(m_btnSetting, "TEXT_MENU_SETTING");
  if (m_txtTitle) m_txtTitle->text = LocaleManager::GetLocalizedString("TEXT_TITLE_PAUSE");
}

void InGameMenu::Show() {
  SetCaptions();  // the language may have changed in the settings panel since
  object()->SetActive(true);
  GameStateManager::Instance()->PauseGame();
}

void InGameMenu::CloseMenu() {
  // With m_gameOnject unset the menu stays visible, though the pressed button's other action still
  // runs.
  if (m_gameOnject) m_gameOnject->SetActive(false);
}

void InGameMenu::ResumeGame() { GameStateManager::Instance()->ResumeGame(); }
void InGameMenu::RestartGame() { GameStateManager::Instance()->set_m_gameState(RESET_GAME_PLAY); }
void InGameMenu::BackToMainMenu() { GameStateManager::Instance()->set_m_gameState(SELECT_GAME_SCENE_AND_LEVEL); }

void InGameMenu::OpenGameSetting() {
  if (m_settingController) m_settingController->Show();
}

void InGameMenu::HandleBackKey() {
  if (!Platform::IsAndroidLike()) return;
  if (m_settingController && m_settingController->object()->activeInHierarchy()) {
    m_settingController->HandleBackKey();
    // Stops here so that one key press cannot close the panel and also resume play.
    return;
  }
  // Pressing the button, not calling CloseMenu alone, also runs the ResumeToPlay bound in Awake.
  if (m_btnClose) m_btnClose->Press();
}

void ExitScreen::Start() {
  if (m_yesButton) m_yesButton->AddListener([this] { OnYesBtnClicked(); });
  if (m_noButton) m_noButton->AddListener([this] { OnNoButtonClicked(); });
}

void ExitScreen::OnYesBtnClicked() { Platform::RequestQuit(); }
void ExitScreen::OnNoButtonClicked() { object()->SetActive(false); }
void ExitScreen::show() { object()->SetActive(true); }

}  // namespace tb
