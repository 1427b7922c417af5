#include "flow/game_state_manager.h"

#include "config/game_configurations.h"
#include "engine/audio/sound_manager.h"
#include "engine/core/reset.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "flow/names.h"
#include "persistence/game_setting.h"
#include "persistence/locale_manager.h"
#include "persistence/save_manager.h"
#include "play/game_manager.h"

namespace tb {
namespace {
void (*g_observer)(GAME_STATE) = nullptr;
constexpr const char* kHostName = "[GameStateManager]";

// The package holding a configured scene's background, music and enemies ("" when there is none).
std::string ScenePackage(int sceneIdx) {
  const auto& cfg = GameConfigurations::Instance().game_config;
  if (!cfg || sceneIdx < 0 || sceneIdx >= static_cast<int>(cfg->Game_Scenes.size())) return {};
  return "scene:" + cfg->Game_Scenes[static_cast<std::size_t>(sceneIdx)].Id;
}

// On the web the content arrives in packages after the first frame. A screen is built only once
// what it draws is in: until then the state stays (the previous screen keeps drawing and the page
// shows that it is loading) and the check runs again next frame. The first missing package is
// the one asked for, so it is fetched next.
bool PackagesReady(std::initializer_list<std::string> packages) {
  for (const std::string& p : packages)
    if (!p.empty() && !Resources::PackageReady(p)) return false;
  return true;
}
}  // namespace

void GameStateManager::SetStateObserver(void (*observer)(GAME_STATE)) { g_observer = observer; }

GameStateManager* GameStateManager::Instance() {
  if (!_instance) {
    SceneObject* host = SceneObject::Create(kHostName);
    host->set_hidden(true);
    _instance = host->AddComponent<GameStateManager>();
    SceneObject::DontDestroyOnLoad(host);
  }
  return _instance.get();
}

GameStateManager::GameStateManager() : m_currentSelectedGame(&GameLoader::Instance()->m_games[0]) {
  if (g_observer) g_observer(gameState_);
}

void GameStateManager::set_m_gameState(GAME_STATE s) {
  gameState_ = s;
  SetAnimationsHeld(s == GAME_PAUSED);  // a paused picture stands still
  if (g_observer) g_observer(s);
}

void GameStateManager::PauseGame() {
  if (gameState_ == GAME_PAUSED) return;
  SoundManager::PauseAll();
  lastState_ = gameState_;
  set_m_gameState(GAME_PAUSED);
}

void GameStateManager::ResumeGame() {
  if (gameState_ != GAME_PAUSED) return;
  ResumeAllAudio();
  set_m_gameState(lastState_);
}

void GameStateManager::ResumeToPlay() {
  if (gameState_ != GAME_PAUSED) {
    set_m_gameState(GAME_PLAY);
    return;
  }
  ResumeAllAudio();
  // A pause that came in the ready countdown goes back to it: skipping the rest of the countdown
  // would start play under its digits.
  set_m_gameState(lastState_ == READY_TO_PLAY ? READY_TO_PLAY : GAME_PLAY);
}

void GameStateManager::ResumeAllAudio() {
  SoundManager::ResumeAll();
  if (!SoundManager::MusicEnable()) SoundManager::PauseAllMusic();  // the music switch wins
}

void GameStateManager::LoadScene(const std::string& sceneName) {
  // Still pending, or applied at the start of this frame while the last step saw it pending.
  const bool onTheWay = World::sceneLoadPending() || (requestPending_ && World::currentSceneName() == sceneName);
  if (sceneName == requestedScene_ && onTheWay) return;
  Resources::UnloadUnusedAssets();
  World::LoadSceneAsync(sceneName);
  requestedScene_ = sceneName;
  requestPending_ = true;
}

Routine GameStateManager::LoadSceneAfterTime(std::string scene, int time) {
  co_await Wait(static_cast<float>(time));
  LoadScene(scene);
}

void GameStateManager::Start() {
  SaveManager::Instance().LoadFromFile();
  LocaleManager::Init();
}

void GameStateManager::Update() {
  GameConfigurations::Instance().CheckArrivedContent();
  Dispatch();
  requestPending_ = !requestedScene_.empty() && World::sceneLoadPending();
}

void GameStateManager::Dispatch() {
  const GAME_STATE state = gameState_;
  if (state < LOAD_GAME_CONFIG || state > GAME_RESUMED) return;
  switch (state) {
    case LOAD_GAME_CONFIG:
      GameConfigurations::Instance().Init("Json/Game_configuration");
      return;
    case LOAD_GAME_CONFIG_DONE:
      set_m_gameState(GameSetting::Instance().m_isSkipTutorial ? SELECT_GAME_SCENE_AND_LEVEL : GAME_INTRO);
      return;
    case GAME_INTRO:
      if (!PackagesReady({"common", "intro"})) return;
      LoadScene(kIntroSceneName);
      set_m_gameState(WATING_FOR_GAME_INTRO);
      return;
    case GAME_INTRO_DONE:
      set_m_gameState(SELECT_GAME_SCENE_AND_LEVEL);
      return;
    case SELECT_GAME_SCENE_AND_LEVEL:
      // The selection screen shows the picture of the scene played last.
      if (!PackagesReady({"common", ScenePackage(GameManager::curScene)})) return;
      LoadScene(kSelectSceneName);
      set_m_gameState(WAITNG_FOR_SELECTING_SCENE_AND_LEVEL);
      return;
    case SELECT_GAME_SCENE_AND_LEVEL_DONE:
      set_m_gameState(START_GAME_PLAY);
      return;
    case START_GAME_PLAY:
    case RESET_GAME_PLAY:
      if (!PackagesReady({"common", ScenePackage(GameLoader::Instance()->m_selectedSceneIdx)})) return;
      LoadScene(m_currentSelectedGame->m_mainSceneName);
      set_m_gameState(WAITING_FOR_LOAD_GAME);
      return;
    case GAME_RESUMED:
      ResumeGame();
      return;
    default:
      return;
  }
}

struct GameStateManagerReset {
  static void Run() { GameStateManager::_instance.reset(); }
};

static const bool kGsmReset = RegisterOnce([] { GameStateManagerReset::Run(); });

}  // namespace tb
