#include "screens/select_game_scene_and_level.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "config/game_configurations.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/platform/input.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"
#include "engine/scene/world.h"
#include "flow/game_loader.h"
#include "flow/game_state_manager.h"
#include "flow/names.h"
#include "persistence/locale_manager.h"
#include "persistence/save_manager.h"
#include "play/game_manager.h"
#include "screens/game_setting_controller.h"
#include "screens/message_box.h"

namespace tb {
namespace {

const GameConfiguration* Config() { return GameConfigurations::Instance().game_config.get(); }

// Places a UI element with its pivot at `p`, canvas units from the bottom-left corner of its parent.
void PlaceAt(SceneObject* o, Vec2 p) {
  if (auto* r = o ? o->GetComponent<UIRect>() : nullptr) {
    r->anchor = {0, 0};
    r->anchoredPosition = p;
  }
}

}  // namespace

Vec2 SelectGameSceneAndLevel::CanvasSize() {
  const float k = Canvas::ScaleFactor();
  if (!(k > 0.f)) return {static_cast<float>(m_defaultScreenWidth), static_cast<float>(m_defaultScreenHeight)};
  const ScreenRect px = Canvas::pixelRect();
  return {px.w / k, px.h / k};
}

const GameScene* SelectGameSceneAndLevel::ShownScene() const {
  const GameConfiguration* config = Config();
  if (!config || m_currentDisplayScenceIdx < 0 ||
      m_currentDisplayScenceIdx >= static_cast<int>(config->Game_Scenes.size()))
    return nullptr;
  return &config->Game_Scenes[static_cast<std::size_t>(m_currentDisplayScenceIdx)];
}

void SelectGameSceneAndLevel::Awake() {
  const Vec2 canvas = CanvasSize();
  m_scaleX = canvas.x / static_cast<float>(m_defaultScreenWidth);
  m_scaleY = canvas.y / static_cast<float>(m_defaultScreenHeight);

  m_SelectSceneLevelObject = object()->FindChild("SelecScenceAndLevel");
  if (!m_SelectSceneLevelObject) throw std::runtime_error("selection screen: no child \"SelecScenceAndLevel\"");
  const GameConfiguration* config = Config();
  if (!config) throw std::runtime_error("selection screen: the configuration is not loaded");

  m_numOfScene = static_cast<int>(config->Game_Scenes.size());
  m_currentDisplayScenceIdx = GameManager::curScene;
  if (m_currentDisplayScenceIdx < 0 || m_currentDisplayScenceIdx >= m_numOfScene) {
    // Only a level of a configured scene is ever played, so this is a stale or damaged value.
    Log::Warning("selection screen: last played scene " + std::to_string(m_currentDisplayScenceIdx) +
                 " is not configured; showing the first");
    m_currentDisplayScenceIdx = 0;
  }

  Ref<SelectGameSceneAndLevel> self(this);
  auto bind = [&self](Ref<Button>& b, void (SelectGameSceneAndLevel::*fn)()) {
    if (b)
      b->AddListener([self, fn] {
        if (self) (self.get()->*fn)();
      });
  };
  bind(m_btnPrev, &SelectGameSceneAndLevel::OnPreviousSceneButtonClicked);
  bind(m_btnNext, &SelectGameSceneAndLevel::OnNextSceneButtonClicked);
  bind(m_btnHint, &SelectGameSceneAndLevel::ShowHint);
  bind(m_btnSetting, &SelectGameSceneAndLevel::ShowSettings);
  if (m_settings) m_settings->m_closeReturnsToPlay = false;
  UpdateStarTotal();
  // The play screen's own pictures, then (UpdateSceneInfo) what the shown scene's levels show once
  // they play.
  m_warmUps = Resources::LoadFolderAsync(kUiPictureFolder);

  UpdateNavigationButtonStatus();
  UpdateSceneInfo();
  UpdateLevelInfo();
  SetActive(true);

  auto call = [self](void (SelectGameSceneAndLevel::*fn)()) {
    return [self, fn] {
      if (self) (self.get()->*fn)();
    };
  };
  const auto text = [](const char* key) { return LocaleManager::GetLocalizedString(key); };
  if (m_exitPopup) {
    m_exitPopup->Init(text(kExitMessage), call(&SelectGameSceneAndLevel::ExitGame),
                      call(&SelectGameSceneAndLevel::ClosePopup), text(kExitYes), text(kExitNo));
    m_exitPopup->SetTitle(text(kExitTitle));
    m_exitPopup->SetYesIsDestructive(true);  // leaving on red, staying on green
    m_exitPopup->Hide();
  }
  if (m_internetDialog) {
    m_internetDialog->Init(text(kNoInternetMessage), call(&SelectGameSceneAndLevel::ExitGame),
                           call(&SelectGameSceneAndLevel::RetryConnect), text(kNoInternetYes), text(kNoInternetNo));
    m_internetDialog->SetTitle(text(kNoInternetTitle));
    m_internetDialog->SetYesIsDestructive(true);
    m_internetDialog->Hide();
  }
}

void SelectGameSceneAndLevel::Update() {
  if (m_loadingObject && m_loadingObject->activeInHierarchy() && m_fullTimeImage)
    m_fullTimeImage->object()->Rotate(-10.f * Time::frameScale());  // 10 degrees per 60 Hz frame
  if (m_pictureWaiting) UpdateSceneInfo();
  if (m_levelWarmUpDue) {
    m_levelWarmUpDue = false;
    const GameScene* scene = ShownScene();
    if (scene && m_warmedScenes.insert(m_currentDisplayScenceIdx).second) {
      auto level = GameManager::WarmUpLevel(*scene, false);
      m_warmUps.insert(m_warmUps.end(), level.begin(), level.end());
    }
  }

  if (GameManager::HasInternetConnection()) {
    if (m_internetDialog) m_internetDialog->Hide();
    HandleBackKey();
  } else if (m_internetDialog && !m_internetDialog->object()->activeSelf()) {
    m_internetDialog->Show();
  }
}

void SelectGameSceneAndLevel::HandleBackKey() {
  if (!Platform::IsAndroidLike() || !Input::GetKeyDown(Key::Back)) return;
  // An open settings panel closes first; only then does the key ask about leaving.
  if (m_settings && m_settings->object()->activeSelf()) {
    m_settings->HandleBackKey();
    return;
  }
  if (m_exitPopup) m_exitPopup->Show();
}

void SelectGameSceneAndLevel::UpdateNavigationButtonStatus() {
  // A disabled button ignores presses; it is also drawn dimmed so the player sees why.
  auto set = [](Ref<Button>& b, bool on) {
    if (!b) return;
    b->set_enabled(on);
    b->interactable = on;
  };
  set(m_btnPrev, m_currentDisplayScenceIdx > 0);
  set(m_btnNext, m_currentDisplayScenceIdx < m_numOfScene - 1);
}

void SelectGameSceneAndLevel::OnNextSceneButtonClicked() {
  // The button is disabled on the last scene; a direct call past the end is ignored.
  if (m_currentDisplayScenceIdx >= m_numOfScene - 1) return;
  ++m_currentDisplayScenceIdx;
  UpdateSceneInfo();
  UpdateNavigationButtonStatus();
  UpdateLevelInfo();
}

void SelectGameSceneAndLevel::OnPreviousSceneButtonClicked() {
  if (m_currentDisplayScenceIdx <= 0) return;
  --m_currentDisplayScenceIdx;
  UpdateSceneInfo();
  UpdateNavigationButtonStatus();
  UpdateLevelInfo();
}

void SelectGameSceneAndLevel::UpdateSceneInfo() {
  const GameScene* shown = ShownScene();
  if (!shown || !m_SelectSceneLevelObject) return;
  const GameScene& scene = *shown;
  const Vec2 canvas = CanvasSize();

  if (SceneObject* bg = m_SelectSceneLevelObject->FindChild("Background")) {
    // The 16:9 picture (as wide as the canvas) covers the canvas at one scale: on a narrower
    // screen it grows until it is as high, the sides cropped; a wider one crops top and bottom.
    const float cover = std::max(1.f, canvas.y / (canvas.x / 1.7777778f));
    bg->set_localScale({cover, cover, 0.f});
    if (auto* img = bg->GetComponent<Image>()) {
      // On the web a scene's picture may still be downloading: the last one stays until it is in.
      m_pictureWaiting = !Resources::PackageReady("scene:" + scene.Id);
      if (!m_pictureWaiting) {
        img->sprite = Resources::LoadSprite(scene.Background.SpritePath);
        if (img->sprite)
          img->color = {1, 1, 1, 1};  // the picture as drawn; the builder's colour is for a missing one
        else
          Log::Warning("selection screen: no picture at \"" + scene.Background.SpritePath + "\"");
      }
    }
  }
  // Where music is rendered from its notes, the shown scene's music renders while the player
  // chooses, so the level starts with it.
  if (!scene.Background.MusicPath.empty()) Resources::LoadAsync(scene.Background.MusicPath);
  // Its levels' pictures are asked for in the next frame: one that builds or turns the screen is
  // long already.
  if (!m_pictureWaiting) m_levelWarmUpDue = true;
  if (SceneObject* name = m_SelectSceneLevelObject->FindChild("SceneName")) {
    if (auto* r = name->GetComponent<UIRect>()) {
      r->anchor.y = 0.f;
      r->anchoredPosition.y = canvas.y * 0.25f * 3.8f;
    }
    if (auto* t = name->GetComponent<Text>()) t->text = scene.Name;
  }
}

void SelectGameSceneAndLevel::UpdateLevelInfo() {
  std::vector<SceneObject*> old;
  for (SceneObject* o : World::objects())
    if (!o->destroyed() && (o->CompareTag(kLevelButtonTag) || o->CompareTag(kLockedButtonTag))) old.push_back(o);
  for (SceneObject* o : old) SceneObject::Destroy(o);

  const GameScene* shown = ShownScene();
  if (!shown || !m_SelectSceneLevelObject) return;
  const GameScene& scene = *shown;
  const std::string& gameId = Config()->GameId;
  const Vec2 canvas = CanvasSize();
  const float W = canvas.x, H = canvas.y;
  Ref<SelectGameSceneAndLevel> self(this);

  auto scaleClone = [this](SceneObject* o) {
    const Vec3 s = o->localScale();
    o->set_localScale({s.x * m_scaleX, s.y * m_scaleY, 0.f});
  };

  const int count = static_cast<int>(scene.GameLevels.size());
  for (int i = 0; i < count; ++i) {
    // Columns at a quarter, a half and three quarters of the width; rows from three quarters of
    // the height down by quarters (a fourth row stands on the bottom edge).
    const int rowIdx = i / 3;  // whole rows above this one
    const float col = static_cast<float>(i % 3), row = static_cast<float>(rowIdx);
    const Vec2 pos{W * 0.25f + W * 0.25f * col, H * 0.25f * 3.f + H * (-0.25f) * row};
    if (IsLevelLocked(m_currentDisplayScenceIdx, i)) {
      SceneObject* clone = m_lockLevelButton.Instantiate();
      if (!clone) return;  // the template is missing; logged by Instantiate
      clone->SetParent(m_SelectSceneLevelObject.get());
      PlaceAt(clone, pos);
      scaleClone(clone);
      clone->SetActive(true);
      continue;
    }
    SceneObject* clone = m_levelButton.Instantiate();
    if (!clone) return;
    PlaceAt(clone, pos);
    clone->SetParent(m_SelectSceneLevelObject.get());
    if (SceneObject* label = clone->FindChild("LevelName"))
      if (auto* t = label->GetComponent<Text>()) t->text = std::to_string(i + 1);
    if (auto record = SaveManager::Instance().GetLevel(gameId, scene.Id, i + 1))
      if (SceneObject* stars = clone->FindChild("FullStarNumberIcon"))
        if (auto* img = stars->GetComponent<Image>())
          img->set_fillAmount(static_cast<float>(record->highestStartNumber) / 3.f);  // kept within 0..1
    if (auto* b = clone->GetComponent<Button>())
      b->AddListener([self, i] {
        if (self) self->OnLevelButtonClick(i);
      });
    scaleClone(clone);
    clone->SetActive(true);
  }
}

std::shared_ptr<Resources::AsyncRequest> SelectGameSceneAndLevel::WarmUpScenePicture() {
  const GameConfiguration* config = Config();
  if (!config || config->Game_Scenes.empty()) return nullptr;
  const int shown = GameManager::curScene;
  const bool known = shown >= 0 && shown < static_cast<int>(config->Game_Scenes.size());
  const GameScene& scene = config->Game_Scenes[static_cast<std::size_t>(known ? shown : 0)];
  if (!Resources::PackageIn("scene:" + scene.Id)) return nullptr;
  return Resources::LoadSpriteAsync(scene.Background.SpritePath);
}

std::vector<std::shared_ptr<Resources::AsyncRequest>> SelectGameSceneAndLevel::WarmUpPictures() {
  std::vector<std::shared_ptr<Resources::AsyncRequest>> out;
  // Every panel's pictures, the settings panel's flags too.
  for (const char* folder : {kUiPictureFolder, GameSettingController::kFlagFolder}) {
    auto pictures = Resources::LoadFolderAsync(folder);
    out.insert(out.end(), pictures.begin(), pictures.end());
  }
  return out;
}

bool SelectGameSceneAndLevel::IsLevelLocked(int sceneIdx, int levelIdx) const {
  const GameConfiguration* config = Config();
  if (!config || sceneIdx < 0 || sceneIdx >= static_cast<int>(config->Game_Scenes.size())) return true;
  const GameScene& scene = config->Game_Scenes[static_cast<std::size_t>(sceneIdx)];
  if (levelIdx < 0 || levelIdx >= static_cast<int>(scene.GameLevels.size())) return true;
  if (!scene.GameLevels[static_cast<std::size_t>(levelIdx)].IsLocked) return false;
  return SaveManager::Instance().FindLevel(config->GameId, scene.Id, levelIdx + 1) == -1;
}

void SelectGameSceneAndLevel::OnLevelButtonClick(int selectedIndex) {
  if (!GameManager::HasInternetConnection()) return;  // the per-frame step shows the Internet dialog
  const GameScene* scene = ShownScene();
  if (!scene || selectedIndex < 0 || selectedIndex >= static_cast<int>(scene->GameLevels.size())) {
    // The level controller would have no level to build.
    Log::Error("selection screen: level " + std::to_string(selectedIndex) + " of scene " +
               std::to_string(m_currentDisplayScenceIdx) + " is not configured");
    return;
  }
  GameLoader* loader = GameLoader::Instance();
  loader->m_selectedSceneIdx = m_currentDisplayScenceIdx;
  loader->m_selectedLevel = selectedIndex;
  GameStateManager::Instance()->SetGameState(SELECT_GAME_SCENE_AND_LEVEL_DONE);

  // Nothing else can be pressed while the play scene loads.
  if (m_loadingObject) m_loadingObject->SetActive(true);
  for (Button* b : World::FindObjectsOfType<Button>()) b->interactable = false;
}

void SelectGameSceneAndLevel::SetActive(bool isActive) { object()->SetActive(isActive); }

void SelectGameSceneAndLevel::ShowHint() { GameStateManager::Instance()->SetGameState(GAME_INTRO); }

void SelectGameSceneAndLevel::ShowSettings() {
  if (m_settings) m_settings->Show();
}

void SelectGameSceneAndLevel::UpdateStarTotal() {
  if (!m_starTotal) return;
  const GameConfiguration* config = Config();
  auto game = config ? SaveManager::Instance().GetGame(config->GameId) : nullptr;
  m_starTotal->text = std::to_string(game ? game->starEarned : 0);
}

void SelectGameSceneAndLevel::RetryConnect() {
  if (GameManager::HasInternetConnection() && m_internetDialog) m_internetDialog->Hide();
}

void SelectGameSceneAndLevel::ExitGame() { Platform::RequestQuit(); }

void SelectGameSceneAndLevel::ClosePopup() {
  if (m_exitPopup) m_exitPopup->Hide();
}

}  // namespace tb
