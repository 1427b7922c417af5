// The selection screen: shows one configured scene at a time (picture and name) with a three-column
// grid of its levels, locked or open with their best stars, and starts the chosen level. Lives on the
// canvas of the selection scene, which must hold a child "SelecScenceAndLevel" (with "Background" and
// "SceneName") and set the widget references and the two button templates before Awake runs.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "config/game_configuration.h"
#include "engine/resources/resources.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/ui.h"

namespace tb {

class GameSettingController;
class MessageBox;

class SelectGameSceneAndLevel : public Component {
 public:
  // Text keys of the two dialogs: the exit question and the no-Internet message.
  static constexpr const char* kExitTitle = "TEXT_TITLE_EXIT";
  static constexpr const char* kExitMessage = "TEXT_EXIT_QUESTION";
  static constexpr const char* kExitYes = "TEXT_MENU_YES";
  static constexpr const char* kExitNo = "TEXT_MENU_CANCEL";
  static constexpr const char* kNoInternetTitle = "TEXT_TITLE_NO_INTERNET";
  static constexpr const char* kNoInternetMessage = "TEXT_NO_INTERNET";
  static constexpr const char* kNoInternetYes = "TEXT_MENU_EXIT_GAME";
  static constexpr const char* kNoInternetNo = "TEXT_MENU_RETRY";

  // Tags of the two button templates; every clone keeps its template's tag.
  static constexpr const char* kLevelButtonTag = "LevelButton";
  static constexpr const char* kLockedButtonTag = "UnlockLevelButton";

  static constexpr int m_defaultScreenWidth = 1920;   // design width
  static constexpr int m_defaultScreenHeight = 1080;  // design height

  // ---- Set with the scene.
  Ref<Button> m_btnPrev;
  Ref<Button> m_btnNext;
  Ref<Button> m_btnHint;
  Ref<Button> m_btnSetting;               // opens the settings panel
  Ref<GameSettingController> m_settings;  // the settings panel; closing it stays on this screen
  Ref<Text> m_starTotal;                  // the stars saved for the game
  Ref<MessageBox> m_exitPopup;            // the exit question
  Ref<MessageBox> m_internetDialog;       // the no-Internet message
  // Button of a locked level: no press action.
  Template m_lockLevelButton;
  // Button of an open level: a Button on its root, a child "LevelName" with a Text and a child
  // "FullStarNumberIcon" with an Image whose fill amount shows the best stars / 3.
  Template m_levelButton;
  Ref<SceneObject> m_loadingObject;  // loading indicator, hidden until a level is chosen
  Ref<Image> m_fullTimeImage;        // the spinning part of the loading indicator

  // ---- Set up in Awake.
  int m_numOfScene = 0;                       // configured scenes
  int m_currentDisplayScenceIdx = 0;          // 0-based index of the scene shown
  bool m_pictureWaiting = false;              // the shown scene's picture is still downloading
  Ref<SceneObject> m_SelectSceneLevelObject;  // parent of the background, the name and the level buttons
  float m_scaleX = 1.f;                       // canvas width / 1920
  float m_scaleY = 1.f;                       // canvas height / 1080
  // The next screen's pictures and sounds, decoded a few a frame while the player chooses, and
  // held so that loading the level (which drops what nothing holds) keeps them.
  std::vector<std::shared_ptr<Resources::AsyncRequest>> m_warmUps;
  std::set<int> m_warmedScenes;   // scenes whose levels' warm-up has been asked for
  bool m_levelWarmUpDue = false;  // the shown scene's levels are warmed up in the next Update

  void Awake() override;
  void Update() override;

  void HandleBackKey();
  void UpdateNavigationButtonStatus();
  void OnNextSceneButtonClicked();
  void OnPreviousSceneButtonClicked();
  void UpdateSceneInfo();
  void UpdateLevelInfo();
  // A level marked locked in the configuration stays locked until the save file holds a record for it.
  bool IsLevelLocked(int sceneIdx, int levelIdx) const;
  void OnLevelButtonClick(int selectedIndex);
  void SetActive(bool isActive);
  void ShowHint();
  void ShowSettings();
  // The game's saved star total into m_starTotal ("0" before any save).
  void UpdateStarTotal();
  void RetryConnect();
  void ExitGame();
  // What the screen before the selection warms up for it (it holds the requests): every UI picture
  // and the flags; and the picture of the scene the selection shows first, null while that scene's
  // content is not in (asked again later, quietly: the intro does not make the page wait for it).
  static std::vector<std::shared_ptr<Resources::AsyncRequest>> WarmUpPictures();
  static std::shared_ptr<Resources::AsyncRequest> WarmUpScenePicture();
  void ClosePopup();

  // The canvas size in its own units (design pixels of the visible area; 1920x1080 at 16:9).
  static Vec2 CanvasSize();

 private:
  // The configured scene at m_currentDisplayScenceIdx, or null (no configuration or out of range).
  const GameScene* ShownScene() const;
};

}  // namespace tb
