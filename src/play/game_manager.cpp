#include "play/game_manager.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <stdexcept>

#include "config/game_configurations.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/sound_manager.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/reset.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/platform/input.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"
#include "flow/game_loader.h"
#include "flow/game_state_manager.h"
#include "flow/names.h"
#include "flow/scale_util.h"
#include "guns/gun_manager.h"
#include "persistence/game_setting.h"
#include "persistence/locale_manager.h"
#include "persistence/save_manager.h"
#include "play/game_obstacle.h"
#include "play/gun_placement.h"
#include "scoring/result_screen.h"
#include "scoring/score_board.h"
#include "screens/game_setting_controller.h"
#include "screens/in_game_menu.h"
#include "screens/message_box.h"
#include "screens/settings_hooks.h"
#include "targets/game_enemy.h"

namespace tb {

int GameManager::curScene = 0;
std::vector<std::string> GameManager::listOfEnemiesKilled;
std::vector<bool> GameManager::isPositionDisplayArr;
int GameManager::m_levelFailedCount = 0;

namespace {

constexpr float kReadyCountdown = 3.5f;  // seconds of "3", "2", "1", "Go!" before play
constexpr float kGoShownBefore = 0.5f;   // last seconds of the countdown that show "Go!"
constexpr float kGoHeld = 0.5f;          // seconds "Go!" stays up once play has begun
constexpr float kGoWidth = 1000.f;       // design pixels of the line "Go!" stands on
constexpr int kWarnSeconds = 5;          // the last seconds of play that tick and pulse the time
constexpr const char* kTickClip = "AudioClips/Quillmark/UI/countdown";
constexpr float kCheatLimit = 10.f;  // seconds of play per level with USE_CHEAT

Ref<GameManager> s_instance;
std::unique_ptr<GameManager> s_bare;  // the stand-in made when no controller is registered
bool s_cheatDefault = false;

GameStateManager& Flow() {
  GameStateManager* gsm = GameStateManager::Instance();
  if (!gsm) throw std::runtime_error("flow state machine is gone");
  return *gsm;
}

GAME_STATE State() {
  GameStateManager* gsm = GameStateManager::Instance();
  return gsm ? gsm->m_gameState() : GAME_LOGO;
}

const GameConfiguration* Config() { return GameConfigurations::Instance().game_config.get(); }

// The spawn positions of the scene being played; absent without a configuration or scene.
const std::vector<EnemySpawnPosition>* CurrentSlots() {
  const GameConfiguration* cfg = Config();
  if (!cfg || GameManager::curScene < 0 || static_cast<std::size_t>(GameManager::curScene) >= cfg->Game_Scenes.size())
    return nullptr;
  return &cfg->Game_Scenes[static_cast<std::size_t>(GameManager::curScene)].EnemySpawnPositions;
}

Position Converted(const Position& p) {
  const Vec3 v = ScaleUtil::GetNewPosition(Vec3(p.X, p.Y, p.Z));
  return Position{v.x, v.y, v.z};
}

bool SamePosition(const Position& a, const Position& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

// The converted slot positions of the current scene, converted once per level so that a position
// handed out for a slot always finds that slot again, and lookups cost no conversions.
struct SlotCache {
  const std::vector<EnemySpawnPosition>* source = nullptr;
  std::vector<Position> positions;  // converted, same index as the configured slots
  std::vector<int> first;           // index of the first slot at the same converted position
};
SlotCache s_slots;

const SlotCache& Slots(bool rebuild = false) {
  const auto* source = CurrentSlots();
  if (!rebuild && source == s_slots.source) return s_slots;
  s_slots.source = source;
  s_slots.positions.clear();
  s_slots.first.clear();
  if (!source) return s_slots;
  for (std::size_t i = 0; i < source->size(); ++i) {
    const Position c = Converted((*source)[i].Position);
    int first = static_cast<int>(i);
    for (std::size_t k = 0; k < i; ++k)
      if (SamePosition(s_slots.positions[k], c)) {
        first = static_cast<int>(k);
        break;
      }
    s_slots.positions.push_back(c);
    s_slots.first.push_back(first);
  }
  return s_slots;
}

const bool kRegistered = RegisterOnce([] {
  GameManager::curScene = 0;
  GameManager::listOfEnemiesKilled.clear();
  GameManager::isPositionDisplayArr.clear();
  GameManager::m_levelFailedCount = 0;
  s_instance.reset();
  s_bare.reset();
  s_cheatDefault = false;
  s_slots = SlotCache{};
});

bool ActiveObject(const Component* c) { return c && c->object() && c->object()->activeInHierarchy(); }

// Number of live, active enemies: counted without building a list, since it runs every play frame.
int CountEnemies() {
  int n = 0;
  for (const SceneObject* o : World::objects())
    if (!o->destroyed() && o->CompareTag(kEnemyObjectTag) && o->activeInHierarchy()) ++n;
  return n;
}

}  // namespace

// ------------------------------------------------------------------ instance

GameManager* GameManager::Register(GameManager* gm) {
  (void)kRegistered;
  s_instance = gm;
  return gm;
}

GameManager* GameManager::Current() { return s_instance.get(); }

GameManager* GameManager::Instance() {
  if (GameManager* gm = s_instance.get()) return gm;
  // Asking for the level with no level loaded is the caller's fault (Current says whether there is
  // one). A release build goes on with a bare controller that builds nothing.
  (void)TB_ASSERT(false, "GameManager::Instance() with no level loaded; ask Current() where there may be none");
  s_bare = std::make_unique<GameManager>();
  return s_bare.get();
}

void GameManager::SetCheatDefault(bool on) { s_cheatDefault = on; }
bool GameManager::CheatDefault() { return s_cheatDefault; }

GameManager::GameManager() : USE_CHEAT(s_cheatDefault) { Register(this); }

GameManager::~GameManager() = default;

// ------------------------------------------------------------------ level set-up

void GameManager::Start() {
  try {
    Init();
  } catch (const std::exception& e) {
    ShowSetUpFailure(e.what());
  }
}

void GameManager::ShowSetUpFailure(const std::string& reason) {
  Log::Error(std::string("GameManager: the level could not be set up: ") + reason);
  if (Trace::enabled()) Trace::Emit("setup_failed", {{"reason", reason}});
  if (!m_messageBox) return;
  m_messageBox->Init(
      LocaleManager::GetLocalizedString("TEXT_LEVEL_SETUP_FAILED"),
      [] { GameStateManager::Instance()->set_m_gameState(SELECT_GAME_SCENE_AND_LEVEL); },
      LocaleManager::GetLocalizedString("TEXT_MENU_MAINMENU"));
  m_messageBox->SetTitle(LocaleManager::GetLocalizedString("TEXT_TITLE_SETUP_FAILED"));
  m_messageBox->Show();
}

void GameManager::Init() {
  m_initDone = false;
  GameLoader* loader = GameLoader::Instance();
  const GameConfiguration* cfg = Config();
  if (!cfg) throw std::runtime_error("GameManager::Init: no configuration loaded");

  // 1. The selection.
  curScene = loader->m_selectedSceneIdx;
  m_currentGameId = cfg->GameId;
  if (curScene < 0 || static_cast<std::size_t>(curScene) >= cfg->Game_Scenes.size())
    throw std::out_of_range("GameManager::Init: scene index " + std::to_string(curScene) + " is outside Game_Scenes");
  m_currentScene = &cfg->Game_Scenes[static_cast<std::size_t>(curScene)];
  const int levelIdx = loader->m_selectedLevel;
  if (levelIdx < 0 || static_cast<std::size_t>(levelIdx) >= m_currentScene->GameLevels.size())
    throw std::out_of_range("GameManager::Init: level index " + std::to_string(levelIdx) +
                            " is outside GameLevels of scene " + std::to_string(curScene));
  m_currentLevel = &m_currentScene->GameLevels[static_cast<std::size_t>(levelIdx)];
  m_enemySpeedRate = m_currentLevel->Enemy_Speed_Rate;

  // 2. Every enemy available, every slot free.
  listOfEnemiesKilled.clear();
  isPositionDisplayArr.assign(m_currentScene->EnemySpawnPositions.size(), false);
  Slots(true);  // converted for this level's screen

  // 3. The menu button.
  if (m_menuButton) {
    Ref<GameManager> self(this);
    m_menuButton->AddListener([self] {
      if (self) self->ShowIngameMenu();
    });
  }

  // 4. Stored settings, pushed to the sound layer.
  GameSetting::Instance().LoadSetting();

  // 5. Background and obstacles.
  SetBackground(curScene);
  SpawnObstacles(curScene);

  // 6. Music.
  PlayMusic();

  // 7. Guns.
  SpawnGuns();

  // 8. Score board.
  if (m_scorePanel) {
    m_scorePanel->Init(m_isPlayWithBot ? 2 : 1, m_currentLevel->LevelLimittedTime, m_currentLevel->LeveTargetScore);
    m_scorePanel->OnlanguageChanged();
    m_scorePanel->Show();
    Ref<ScoreBoard> board = m_scorePanel;
    SettingsHooks::SetLanguageChangedHook([board] {
      if (board) board->OnlanguageChanged();
    });
  }

  // 9. Star total and warm-up loads.
  UpdateStarAmount();
  LoadAllResources();

  // 10. The timer.
  m_playingTime = 0.f;
  m_pacedTime = 0.f;
  m_lullUntil = 0.f;
  m_rushKillTimes.clear();
  m_allowExtraTime = true;
  m_levelLimitTime = m_currentLevel->LevelLimittedTime;

  // 11. The countdown.
  Flow().set_m_gameState(READY_TO_PLAY);
  m_readyRemainingTime = kReadyCountdown;
  SetReadyTextVisible(true);
  m_initDone = true;
}

void GameManager::SetBackground(int sceneIdx) {
  const GameConfiguration* cfg = Config();
  if (!cfg || sceneIdx < 0 || static_cast<std::size_t>(sceneIdx) >= cfg->Game_Scenes.size())
    throw std::out_of_range("SetBackground: no scene " + std::to_string(sceneIdx));
  const Background& bg = cfg->Game_Scenes[static_cast<std::size_t>(sceneIdx)].Background;
  SceneObject* o = object();
  if (!o) return;
  auto sprite = bg.SpritePath.empty() ? nullptr : Resources::LoadSprite(bg.SpritePath);
  if (auto* sr = GetComponent<SpriteRenderer>()) sr->sprite = sprite;
  if (sprite && sprite->width > 0 && sprite->height > 0) {
    const Vec2 size = sprite->size();
    // Covering the screen at one scale (the sun stays round); the excess is cropped.
    o->set_localScale(ScaleUtil::GetCoverSpriteScale(size.x, size.y));
  }
  if (!bg.VideoPath.empty()) {
    if (auto* video = GetComponent<VideoPlayer>()) {
      video->SetClip(Resources::LoadVideoClip(bg.VideoPath));
      video->SetFrame(0);
      video->Play();
    }
  }
}

void GameManager::PlayMusic() {
  backgroundAudioSource = GetComponent<AudioSource>();
  if (!backgroundAudioSource) return;
  const std::string& path = m_currentScene->Background.MusicPath;
  backgroundAudioSource->clip = path.empty() ? nullptr : Resources::LoadAudioClip(path);
  // On the web the music comes after the level's pictures: it starts once it is in (Update).
  m_musicArriving = !backgroundAudioSource->clip && !path.empty() && Resources::IsArriving(path);
  SoundManager::PlayLoopingMusic(backgroundAudioSource.get());
}

void GameManager::StartArrivedMusic() {
  if (!m_musicArriving || !backgroundAudioSource) return;
  const GAME_STATE state = Flow().m_gameState();
  if (state != READY_TO_PLAY && state != GAME_PLAY) return;  // a pause or the level's end keeps it quiet
  const std::string& path = m_currentScene->Background.MusicPath;
  if (Resources::IsArriving(path)) return;
  if (Trace::enabled()) Trace::Emit("music_arrived", {{"clip", path}});
  PlayMusic();
}

void GameManager::SpawnGuns() {
  const GameConfiguration* cfg = Config();
  const auto& entries = m_currentLevel->GunInLevels;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const GunInLevel& g = entries[k];
    const Gun* rec = nullptr;
    for (const Gun& candidate : cfg->Guns)
      if (candidate.Id == g.GunId) {
        rec = &candidate;
        break;
      }
    // A level without its gun cannot be played: the set-up fails and says where.
    if (!rec)
      throw std::runtime_error("Game_Scenes[" + std::to_string(curScene) + "].GameLevels[" +
                               std::to_string(GameLoader::Instance()->m_selectedLevel) + "].GunInLevels[" +
                               std::to_string(k) + "].GunId: no gun with Id \"" + g.GunId + "\"");
    const GunPlacement place = PlaceGun(entries.size(), g.Gun_Tag);
    if (place.playWithBot) m_isPlayWithBot = true;
    if (rec->BulletIDs.size() <= place.bulletIndex)
      throw std::out_of_range("gun '" + rec->Id + "' has no BulletIDs[" + std::to_string(place.bulletIndex) + "]");
    if (rec->MixColors.empty()) throw std::out_of_range("gun '" + rec->Id + "' has no MixColors");
    if (!gun) {
      Log::Warning("GameManager: the play scene has no gun template; gun '" + g.Gun_Tag + "' not built");
      continue;
    }
    InitGunClone(gun, *rec, g, place);
  }
}

void GameManager::LoadAllResources() { WarmUpLevel(*m_currentScene, true); }

std::vector<std::shared_ptr<Resources::AsyncRequest>> GameManager::WarmUpLevel(const GameScene& scene, bool effects) {
  std::vector<std::shared_ptr<Resources::AsyncRequest>> out;
  const auto ask = [&out](const std::string& path) {
    if (!path.empty()) out.push_back(Resources::LoadAsync(path));
  };
  const auto askFolder = [&out](const std::string& folder) {
    auto pictures = Resources::LoadFolderAsync(folder);
    out.insert(out.end(), pictures.begin(), pictures.end());
  };
  const GameConfiguration* cfg = Config();
  // First what the level's build shows: its guns (each gun's folder, bullets too) and their aim,
  // then the guns' sounds.
  if (cfg) {
    std::set<const Gun*> guns;
    for (const GameLevel& level : scene.GameLevels)
      for (const GunInLevel& g : level.GunInLevels)
        for (const Gun& rec : cfg->Guns)
          if (rec.Id == g.GunId) guns.insert(&rec);
    std::set<std::string> gunFolders;
    for (const Gun* rec : guns)
      if (!rec->SpritePath.empty() && Resources::IsSafePath(rec->SpritePath)) gunFolders.insert(rec->SpritePath);
    for (const std::string& folder : gunFolders) askFolder(folder);
    askFolder(GunManager::kPointFolder);
    for (const Gun* rec : guns) {
      ask(rec->ShootSoundPath);
      ask(rec->HitSoundPath);
    }
  }
  for (const Enemy& e : scene.Enemies) {
    if (!e.EnemyName.empty()) ask(EnemyAnimationPath(e.EnemyName));
    // Sound paths are resource paths from the root, as the enemy itself loads them.
    ask(e.DisplaySoundPath);
    ask(e.DieSoundPath);
  }
  if (!cfg || !effects) return out;
  const Effects& fx = cfg->Effects;
  for (const auto& c : fx.CoinsEffects)
    if (!c.EffectName.empty()) ask(EffectAnimationPath(c.EffectName));
  for (const auto& f : fx.FunEffects)
    if (!f.EffectName.empty()) ask(EffectAnimationPath(f.EffectName));
  for (const auto& g : fx.GifEffects)
    if (!g.EffectName.empty()) ask(EffectAnimationPath(g.EffectName));
  return out;
}

void GameManager::UpdateStarAmount() {
  if (!mGameStarAmount) return;
  auto game = SaveManager::Instance().GetGame(m_currentGameId);
  mGameStarAmount->text = game ? std::to_string(game->starEarned) : "0";
}

void GameManager::SetReadyTextVisible(bool visible) {
  if (visible) {
    m_countdownShown = false;  // the next countdown ticks from its first number
    m_goHeldFor = -1.f;
  }
  if (m_readyText && m_readyText->object()) m_readyText->object()->SetActive(visible);
  if (m_readyTiming && m_readyTiming->object()) m_readyTiming->object()->SetActive(visible);
  if (m_readyText) m_readyText->text = LocaleManager::GetLocalizedString("TEXT_MENU_GAME_READY");
}

// ------------------------------------------------------------------ per frame

void GameManager::Update() {
  if (!m_initDone) {
    // The level was not built: nothing counts or spawns, but the back key still leads out.
    if (Platform::IsAndroidLike() && Input::GetKeyDown(Key::Back)) Flow().set_m_gameState(SELECT_GAME_SCENE_AND_LEVEL);
    return;
  }
  if (!HasInternetConnection()) {
    ShowNoInternetConnectionPopup();
    return;
  }
  SetMenuIconEnable();
  HandleBackKey();
  StartArrivedMusic();
  ShowAdWait();

  GameStateManager& flow = Flow();
  const float dt = Time::deltaTime();
  // Play starts where the countdown ends.
  if (flow.m_gameState() == READY_TO_PLAY) {
    m_readyRemainingTime -= dt;
    ShowCountdown();
    if (m_readyRemainingTime <= 0.f) {
      flow.set_m_gameState(GAME_PLAY);
      m_goHeldFor = 0.f;  // "Go!" stays a moment into play
    }
  }
  if (flow.m_gameState() == GAME_PLAY) {
    if (m_goHeldFor >= 0.f) {
      m_goHeldFor += dt;
      if (m_goHeldFor >= kGoHeld) {
        m_goHeldFor = -1.f;
        SetReadyTextVisible(false);
      }
    }
    m_playingTime += dt;
    m_pacedTime += dt;
    if (IsTimeOut()) {
      WarnLastSeconds(0.f);
      OnLevelFinish();
    } else {
      if (m_scorePanel) m_scorePanel->SetTimerBar(static_cast<float>(m_levelLimitTime) - m_playingTime);
      WarnLastSeconds(PlayLimit() - m_playingTime);
      SpawnEnemies(curScene);
    }
  }
}

bool GameManager::IsGoShown() const {
  return Flow().m_gameState() == READY_TO_PLAY && m_readyRemainingTime > 0.f && m_readyRemainingTime <= kGoShownBefore;
}

void GameManager::ShowCountdown() {
  // Whole seconds "3", "2", "1", then "Go!" for the last half second; also after a continue.
  const float left = m_readyRemainingTime;
  const bool go = left <= kGoShownBefore;
  const std::string text = go ? LocaleManager::GetLocalizedString("TEXT_GAME_GO")
                              : std::to_string(math::TruncToInt(std::ceil(left - kGoShownBefore)));
  if (!m_readyTiming) return;
  if (m_readyTiming->text == text && m_countdownShown) return;
  m_readyTiming->text = text;
  m_countdownShown = true;
  // The digits sit on a round badge; "Go!" (longer in some languages) stands free on a wide line,
  // and the "Ready" caption leaves with the last number: "Go!" is not "ready" any more.
  if (go && m_readyText && m_readyText->object()) m_readyText->object()->SetActive(false);
  if (SceneObject* o = m_readyTiming->object()) {
    if (auto* badge = o->GetComponent<Image>()) badge->set_enabled(!go);
    if (auto* rect = o->GetComponent<UIRect>()) rect->size.x = go ? kGoWidth : rect->size.y;
  }
  // A tick for each number, a louder one for "Go!".
  SoundManager::PlaySoundOnce(nullptr, Resources::LoadAudioClip(kTickClip), go ? 1.f : 0.7f);
  if (go && Trace::enabled()) Trace::Emit("countdown_go", {{"continue", !m_allowExtraTime}});
}

void GameManager::WarnLastSeconds(float remaining) {
  Text* timeText = m_scorePanel ? m_scorePanel->m_remainTimeText.get() : nullptr;
  if (remaining <= 0.f || remaining > static_cast<float>(kWarnSeconds)) {
    if (m_warnedSecond != 0 && timeText) {  // back to normal (level over, or a continue)
      timeText->fontSize = m_timeTextSize;
      timeText->color = m_timeTextColor;
    }
    m_warnedSecond = 0;
    return;
  }
  const int second = math::TruncToInt(std::ceil(remaining));  // 5, 4, 3, 2, 1
  if (second != m_warnedSecond) {
    if (m_warnedSecond == 0 && timeText) {
      m_timeTextColor = timeText->color;
      m_timeTextSize = timeText->fontSize;
    }
    m_warnedSecond = second;
    SoundManager::PlaySoundOnce(nullptr, Resources::LoadAudioClip(kTickClip), 0.5f);
    if (Trace::enabled()) Trace::Emit("time_warning", {{"left", second}});
  }
  if (!timeText) return;
  // Each second the time text swells and turns red, then settles until the next tick.
  const float phase = static_cast<float>(second) - remaining;  // 0 at the tick .. 1 just before the next
  const float swell = 1.f + 0.35f * (1.f - phase) * (1.f - phase);
  timeText->fontSize = static_cast<int>(std::lround(static_cast<float>(m_timeTextSize) * swell));
  timeText->color = Rgba{1.f, 0.25f + 0.5f * phase, 0.2f + 0.4f * phase, 1.f};
}

float GameManager::PlayLimit() const { return USE_CHEAT ? kCheatLimit : static_cast<float>(m_levelLimitTime); }

bool GameManager::IsTimeOut() const { return m_playingTime >= PlayLimit(); }

float GameManager::GetRemainPlayTime() const {
  const float remain = static_cast<float>(m_levelLimitTime) - m_playingTime;
  return remain > 0.f ? remain : 0.f;
}

int GameManager::GetBotScoreNeed() const {
  if (!m_currentLevel || !m_scorePanel) return 0;
  return m_currentLevel->LeveTargetScore - m_scorePanel->m_currentBotScore;
}

void GameManager::SetMenuIconEnable() {
  if (m_menuButton) m_menuButton->interactable = State() == GAME_PLAY;
}

void GameManager::HandleBackKey() {
  if (!Platform::IsAndroidLike() || !Input::GetKeyDown(Key::Back)) return;
  if (AdsManager* ads = AdsManager::Instance()) {
    // While an ad is on screen the key is the ad's: leaving now would throw the continue away and
    // leave the ad's outcome with nobody to hear it.
    if (ads->IsShowingAd()) return;
    // A request that only waits gives up: the level end goes on as if no ad had been available.
    if (ads->IsWaiting()) {
      ads->CancelWaiting();
      return;
    }
  }
  if (ActiveObject(m_ingameMenu.get())) {
    m_ingameMenu->HandleBackKey();
    return;
  }
  if (auto* settings = World::FindObjectOfType<GameSettingController>(); ActiveObject(settings)) {
    settings->HandleBackKey();
    return;
  }
  if (ActiveObject(m_messageBox.get())) {
    m_messageBox->HandleBackKey();
    return;
  }
  if (ResultScreenActive()) {
    ResultScreenBackKey();
    return;
  }
  // The countdown of a continue belongs to the play it resumes: leaving from there would throw
  // away the stars or the ad paid for it. Only the countdown at the level's start leads out.
  if (State() == GAME_PLAY || (State() == READY_TO_PLAY && InContinueCountdown())) {
    ShowIngameMenu();
    return;
  }
  Flow().set_m_gameState(SELECT_GAME_SCENE_AND_LEVEL);
}

void GameManager::ShowIngameMenu() {
  if (ResultScreenActive()) HideResultScreen();
  if (m_ingameMenu) m_ingameMenu->Show();
}

void GameManager::OnApplicationFocus(bool hasFocus) {
  GameStateManager& flow = Flow();
  if (!hasFocus) {
    // Only a pause this loss makes is ours to undo: the pause menu's stays until the player leaves it.
    if (!flow.IsCurrentState(GAME_PAUSED)) {
      flow.PauseGame();
      m_focusPaused = true;
    }
    return;
  }
  if (!m_focusPaused) return;
  m_focusPaused = false;
  flow.ResumeGame();
}

bool GameManager::HasInternetConnection() { return Network::IsReachable(); }

void GameManager::ShowNoInternetConnectionPopup() {
  if (m_messageBox) {
    Ref<GameManager> self(this);
    m_messageBox->Init(
        LocaleManager::GetLocalizedString("TEXT_NO_INTERNET"),
        [self] {
          if (self) self->ExitGame();
        },
        [self] {
          if (self) self->RetryConnect();
        },
        LocaleManager::GetLocalizedString("TEXT_MENU_EXIT_GAME"), LocaleManager::GetLocalizedString("TEXT_MENU_RETRY"));
    m_messageBox->SetTitle(LocaleManager::GetLocalizedString("TEXT_TITLE_NO_INTERNET"));
    m_messageBox->SetYesIsDestructive(true);  // leaving on red, retrying on green
    m_messageBox->Show();
  }
  if (!Flow().IsCurrentState(GAME_PAUSED)) {
    Flow().PauseGame();
    m_networkPaused = true;
  }
}

void GameManager::RetryConnect() {
  if (!HasInternetConnection()) return;  // the next frame shows the box again
  if (m_messageBox) m_messageBox->Hide();
  // Resume only what the lost network paused; a pause menu behind the message stays paused.
  if (m_networkPaused) {
    m_networkPaused = false;
    Flow().ResumeGame();
  }
  // The no-network message took the box from an open continue offer: bring the offer back. On the
  // next frame, since the box hides itself after this button's action.
  if (m_pendingOffer && Flow().IsCurrentState(LEVEL_FINISH))
    Invoke(
        [this] {
          if (m_pendingOffer && Flow().IsCurrentState(LEVEL_FINISH)) m_pendingOffer();
        },
        0.f);
}

void GameManager::ExitGame() { Platform::RequestQuit(); }

bool GameManager::ResultScreenActive() const { return ActiveObject(m_resultScreen.get()); }

void GameManager::HideResultScreen() {
  if (m_resultScreen) m_resultScreen->Hide();
}

void GameManager::ResultScreenBackKey() {
  if (m_resultScreen) m_resultScreen->HandleBackKey();
}

// ------------------------------------------------------------------ spawning

void GameManager::SpawnEnemies(int sceneIdx) {
  const GameConfiguration* cfg = Config();
  if (!cfg || sceneIdx < 0 || static_cast<std::size_t>(sceneIdx) >= cfg->Game_Scenes.size()) return;
  const GameScene& scene = cfg->Game_Scenes[static_cast<std::size_t>(sceneIdx)];
  const std::vector<Enemy>& E = scene.Enemies;
  const int n = static_cast<int>(E.size());

  // A new pass once every enemy of the list has been killed: the killed list has reached the
  // enemy count (or passed it, as a list kept from before could have), or holds every Id.
  if (static_cast<int>(listOfEnemiesKilled.size()) >= n || EveryIdKilled(E)) {
    listOfEnemiesKilled.clear();
    LastEnemySpawnIndex = -1;
  }
  if (InLull()) return;  // a breather after a rush: the field empties for a moment
  const int killed = static_cast<int>(listOfEnemiesKilled.size());
  const int present = CountEnemies();
  const int allowed = EnemiesAllowed(scene);
  if (present + killed >= n) return;  // every enemy present or killed
  if (present >= allowed) return;     // playfield full
  const int count = std::min(allowed - present, n - killed);
  if (count < 1) return;

  // An enemy on screen is not brought out a second time: one Id, one enemy at a time.
  m_aliveIds.clear();
  for (const SceneObject* o : World::objects())
    if (!o->destroyed() && o->CompareTag(kEnemyObjectTag) && o->activeInHierarchy())
      if (const auto* ge = o->GetComponent<GameEnemy>()) m_aliveIds.emplace_back(ge->enemyId);
  const auto listed = [](const auto& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  };

  int i = LastEnemySpawnIndex + 1;
  if (i >= n) i = 0;
  // One full pass at most: with repeated Ids or enemies on screen, fewer than `count` enemies may
  // be free to come, and the walk must not go round for ever looking for them.
  int spawned = 0;
  for (int visited = 0; visited < n && spawned < count; ++visited) {
    const Enemy& e = E[static_cast<std::size_t>(i)];
    if (!listed(listOfEnemiesKilled, e.Id) && !listed(m_aliveIds, e.Id)) {
      SpawnEnemy(e);
      m_aliveIds.emplace_back(e.Id);
      LastEnemySpawnIndex = i;
      ++spawned;
    }
    i = i + 1 < n ? i + 1 : 0;
  }
  m_aliveIds.clear();  // views into this frame's enemies
}

int GameManager::EnemiesAllowed(const GameScene& scene) const {
  const int full = scene.NumberEnemiesDisplay;
  if (!m_currentLevel || m_currentLevel->Pacing.StartEnemies <= 0) return full;
  const LevelPacing& p = m_currentLevel->Pacing;
  const int first = std::min(p.StartEnemies, full);
  if (!(p.RampTime > 0.f) || m_pacedTime >= p.RampTime) return p.RampTime > 0.f ? full : first;
  // One more enemy each time another even share of the ramp has passed.
  return first + math::TruncToInt(static_cast<float>(full - first) * (m_pacedTime / p.RampTime));
}

bool GameManager::InLull() const { return m_pacedTime < m_lullUntil; }

void GameManager::NoteKill() {
  if (!m_currentLevel || State() != GAME_PLAY) return;
  const LevelPacing& p = m_currentLevel->Pacing;
  if (p.RushKills < 2 || InLull()) return;  // kills during a lull do not start the next rush
  const float now = m_pacedTime;
  std::erase_if(m_rushKillTimes, [&](float t) { return now - t > p.RushTime; });
  m_rushKillTimes.push_back(now);
  if (static_cast<int>(m_rushKillTimes.size()) < p.RushKills) return;
  m_rushKillTimes.clear();
  m_lullUntil = now + p.LullTime;
  if (Trace::enabled()) Trace::Emit("lull", {{"until", m_lullUntil}});
}

bool GameManager::EveryIdKilled(const std::vector<Enemy>& enemies) {
  if (enemies.empty()) return false;
  for (const Enemy& e : enemies)
    if (std::find(listOfEnemiesKilled.begin(), listOfEnemiesKilled.end(), e.Id) == listOfEnemiesKilled.end())
      return false;
  return true;
}

void GameManager::SpawnEnemy(const Enemy& _enemy) {
  const Position pos = CalculateEnemyPosition(_enemy);
  const int slot = m_lastClaimedSlot;
  SceneObject* clone = enemy.Instantiate();
  if (!clone) throw std::runtime_error("SpawnEnemy: the enemy template made nothing");
  auto* ge = clone->GetComponent<GameEnemy>();
  if (!ge) {
    SceneObject::Destroy(clone);
    if (slot >= 0) ReleasePositionSlot(slot);
    throw std::runtime_error("SpawnEnemy: the enemy template has no GameEnemy");
  }
  ge->InitEnemy(_enemy.Id, Vec3(pos.X, pos.Y, pos.Z), Vec3(_enemy.Scale.X, _enemy.Scale.Y, 1.f), _enemy.DisplayTime,
                _enemy.EnemyName, _enemy.MoveType, _enemy.DisplaySoundPath, _enemy.DieSoundPath, _enemy.CategoryId);
  ge->m_claimedSlot = slot;
  const EnemyMoveType* mt = nullptr;
  for (const EnemyMoveType& m : Config()->EnemyMoveTypes)
    if (m.Id == _enemy.MoveType) {
      mt = &m;
      break;
    }
  // An enemy's own Speed replaces its shape's; without either it stands still.
  const float speed = _enemy.Speed > 0.f ? _enemy.Speed : (mt ? mt->Speed : 0.f);
  if (mt)
    ge->ConfigMoveType(m_enemySpeedRate, speed, mt->Frequency, mt->Magnitude);
  else
    ge->ConfigMoveType(m_enemySpeedRate, speed, 0.f, 0.f);
  ge->ConfigJourney(_enemy.Distance, _enemy.Axis);
  if (Trace::enabled()) Trace::Emit("spawn", {{"id", _enemy.Id}, {"x", pos.X}, {"y", pos.Y}});
}

Position GameManager::CalculateEnemyPosition(const Enemy& e) {
  m_lastClaimedSlot = -1;
  const Position origin{0.f, 0.f, 0.f};
  const auto* slots = CurrentSlots();
  if (!slots) return origin;
  const SlotCache& cache = Slots();
  // Candidates: the slots open to the enemy's category, in order.
  m_candidates.clear();
  for (std::size_t i = 0; i < slots->size(); ++i)
    for (int cat : (*slots)[i].EnemyCategoriesAvailable)
      if (cat == e.CategoryId) {
        m_candidates.push_back(static_cast<int>(i));
        break;
      }
  if (m_candidates.empty()) return origin;
  const int count = static_cast<int>(m_candidates.size());
  m_tried.assign(m_candidates.size(), 0);
  int triedCount = 0;
  for (;;) {
    const int j = Random::Range(0, count);
    if (m_tried[static_cast<std::size_t>(j)]) {
      if (triedCount == count) return origin;  // every candidate tried: no free slot
      continue;
    }
    m_tried[static_cast<std::size_t>(j)] = 1;
    ++triedCount;
    // Claiming by position: a slot that shares its position with an earlier one is that one.
    const int slot = cache.first[static_cast<std::size_t>(m_candidates[static_cast<std::size_t>(j)])];
    if (slot < 0 || static_cast<std::size_t>(slot) >= isPositionDisplayArr.size()) continue;
    if (isPositionDisplayArr[static_cast<std::size_t>(slot)]) continue;
    isPositionDisplayArr[static_cast<std::size_t>(slot)] = true;
    m_lastClaimedSlot = slot;
    return cache.positions[static_cast<std::size_t>(slot)];
  }
}

int GameManager::GetIndexFromPostion(const Position& pos) {
  const SlotCache& cache = Slots();
  for (std::size_t i = 0; i < cache.positions.size(); ++i)
    if (SamePosition(cache.positions[i], pos)) return static_cast<int>(i);
  return -1;
}

bool GameManager::IsPositionValid(const Position& pos) {
  const int i = GetIndexFromPostion(pos);
  if (i < 0 || static_cast<std::size_t>(i) >= isPositionDisplayArr.size()) return false;
  if (isPositionDisplayArr[static_cast<std::size_t>(i)]) return false;
  isPositionDisplayArr[static_cast<std::size_t>(i)] = true;
  return true;
}

void GameManager::UpdatePositionStatus(Vec3 pos) {
  const int i = GetIndexFromPostion(Position{pos.x, pos.y, pos.z});
  if (i < 0 || static_cast<std::size_t>(i) >= isPositionDisplayArr.size()) return;
  isPositionDisplayArr[static_cast<std::size_t>(i)] = !isPositionDisplayArr[static_cast<std::size_t>(i)];
}

void GameManager::ReleasePositionSlot(int slotIdx) {
  if (slotIdx < 0 || static_cast<std::size_t>(slotIdx) >= isPositionDisplayArr.size()) return;
  isPositionDisplayArr[static_cast<std::size_t>(slotIdx)] = false;
}

void GameManager::SpawnObstacles(int lvl) {
  const GameConfiguration* cfg = Config();
  if (!cfg || lvl < 0 || static_cast<std::size_t>(lvl) >= cfg->Game_Scenes.size())
    throw std::out_of_range("SpawnObstacles: no scene " + std::to_string(lvl));
  for (const Obstacle& o : cfg->Game_Scenes[static_cast<std::size_t>(lvl)].Obstacles) {
    SceneObject* clone = obstacle.Instantiate();
    auto* go = clone ? clone->GetComponent<GameObstacle>() : nullptr;
    if (!go) throw std::runtime_error("SpawnObstacles: the obstacle template has no GameObstacle");
    go->InitObstacle(o.Id, Vec3(o.Position.X, o.Position.Y, o.Position.Z), Vec3(o.Scale.X, o.Scale.Y, 1.f),
                     o.SpritePath);
  }
}

}  // namespace tb
