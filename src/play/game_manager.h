// The controller of one level: builds the selected level (background, music, obstacles, guns, score
// board, star total), runs the ready countdown and the level timer, keeps the playfield stocked with
// enemies on position slots, and owns the play scene's back key, focus and lost-network handling.
// One per load of the play scene; reach it through Instance(). Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ads/ads_manager.h"
#include "config/game_configuration.h"
#include "engine/resources/resources.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/scene_object.h"

namespace tb {

class AudioSource;
class Button;
class GameSettingController;
class Image;
class InGameMenu;
class MessageBox;
class ResultScreen;
class ScoreBoard;
class Text;

class GameManager : public Component {
 public:
  // The one registered controller, for code that runs in a level. Without a live one the caller
  // broke that rule: a Debug build stops; a release build makes and registers a bare controller
  // with the defaults below, attached to no scene object (it builds nothing and never steps).
  static GameManager* Instance();
  // The registered controller, or null when no level is loaded: for code that may run outside one.
  static GameManager* Current();
  // The value USE_CHEAT takes in every controller made from now on (the --cheat option).
  static void SetCheatDefault(bool on);
  static bool CheatDefault();

  GameManager();  // registers itself as the instance
  ~GameManager() override;

  // ---- Set with the scene. Panels may be absent; every use checks.
  bool USE_CHEAT = false;  // every level lasts 10 s of play; the time bar still shows the configured limit
  Ref<InGameMenu> m_ingameMenu;
  Ref<ResultScreen> m_resultScreen;
  Ref<MessageBox> m_messageBox;        // network message and continue offers
  Ref<SceneObject> m_adWaitIndicator;  // loading indicator while an ad is being fetched
  Ref<Image> m_adWaitRing;             // its turning ring
  Ref<Button> m_menuButton;
  Ref<ScoreBoard> m_scorePanel;
  Ref<Text> m_readyText;             // caption of the countdown
  Ref<Text> m_readyTiming;           // the countdown digits
  float m_readyRemainingTime = 0.f;  // seconds left in the ready countdown
  Template enemy;                    // a GameEnemy object tagged "EnemyObject"
  Template obstacle;                 // a GameObstacle object
  Template gun;                      // a GunManager object tagged "Gun"
  Template mGif;                     // a GifObject, for the star that flies to the star icon

  // ---- Run-wide: kept across scene loads.
  static int curScene;                                  // index in Game_Scenes of the scene being (or last) played
  static std::vector<std::string> listOfEnemiesKilled;  // Ids killed in the current pass, kill order
  static std::vector<bool> isPositionDisplayArr;        // one occupied flag per EnemySpawnPositions entry of curScene

  int LastEnemySpawnIndex = -1;  // index in the scene's Enemies of the last enemy spawned, -1 before the first
  Ref<AudioSource> backgroundAudioSource;  // this object's source, playing the level music
  float m_enemySpeedRate = 1.f;            // multiplied into every enemy's speed

  float m_playingTime = 0.f;              // seconds played since the timer last started
  float m_pacedTime = 0.f;                // seconds played in this level, continues included: the pacing's clock
  int m_levelLimitTime = 0;               // seconds allowed since the timer last started
  bool m_allowExtraTime = false;          // a continue offer may still be made in this level
  static int m_levelFailedCount;          // failures counted towards the next advertisement
  bool m_shouldShowResultScreen = false;  // the running advertisement came from the failure count
  bool m_isLevelCompleted = false;        // result of the last end of level
  bool m_isPlayWithBot = false;           // a bot gunner competes in this level

  Ref<SceneObject> mGameStarIcon;  // the star icon of the play screen (UI)
  Ref<Text> mGameStarAmount;       // the game's saved star total

  // Into the configuration, which lives for the run; absent until Init has picked the level.
  const GameScene* m_currentScene = nullptr;
  const GameLevel* m_currentLevel = nullptr;
  std::string m_currentGameId;

  // ---- Level controller.
  void Init();
  void LoadAllResources();
  // Warm-up of what a level of `scene` shows once it plays: its guns, its enemies' frames and their
  // sounds, and with `effects` every effect's frames. The level asks for all of it at its start;
  // the selection asks earlier, without the effects (large, the last content to come in on the web,
  // and decoded while the level plays), and holds it.
  static std::vector<std::shared_ptr<Resources::AsyncRequest>> WarmUpLevel(const GameScene& scene, bool effects);
  void SetBackground(int sceneIdx);
  void UpdateStarAmount();
  void SetReadyTextVisible(bool visible);
  // The countdown shows "Go!" (its last half second): a gun released now fires, as "Go!" says.
  bool IsGoShown() const;
  void ShowIngameMenu();
  void HandleBackKey();
  void SetMenuIconEnable();
  void ShowNoInternetConnectionPopup();
  void RetryConnect();
  void ExitGame();
  static bool HasInternetConnection();
  float GetRemainPlayTime() const;  // never negative
  int GetCurScene() const { return curScene; }

  // ---- Spawning and position slots.
  void SpawnEnemies(int sceneIdx);
  void SpawnEnemy(const Enemy& _enemy);
  // Picks and claims a free slot of the enemy's category; (0, 0, 0) without claiming when none is free.
  Position CalculateEnemyPosition(const Enemy& e);
  // Slot index of a converted position (exact comparison, first match), or -1.
  static int GetIndexFromPostion(const Position& pos);
  // Claims the slot at `pos` when it exists and is free.
  bool IsPositionValid(const Position& pos);
  // Inverts the occupied flag of the slot at `pos` (an enemy that claimed it has left).
  static void UpdatePositionStatus(Vec3 pos);
  // Frees slot `slotIdx` (no-op for -1 or out of range): for an enemy that remembers what it claimed.
  static void ReleasePositionSlot(int slotIdx);
  void SpawnObstacles(int lvl);
  // The level's pacing: enemies allowed out at once now (the scene's NumberEnemiesDisplay unless
  // the level ramps up to it), and whether spawning holds after a rush of kills.
  int EnemiesAllowed(const GameScene& scene) const;
  bool InLull() const;
  // An enemy was killed (by anyone): counts towards a rush.
  void NoteKill();

  // ---- End of level, in level_end.cpp. The timer calls OnLevelFinish once the play time reaches
  // the limit. The offers, the failure count, the result screen and saving are declared here and
  // defined there as they are built; until then OnLevelFinish only moves the flow to LEVEL_FINISH.
  void OnLevelFinish();
  void CheckFailedCount();
  void OnPlayerAcceptedSpendStar();
  void OnPlayerCancelSpendStar();
  void OnPlayerAcceptedViewAds();
  void OnPlayerCanceledViewAds();
  void OnViewAdsResult(VIEW_ADS_RESULT result);
  void OnLevelContinue();
  void ShowResultScreen();
  void SaveGame();
  bool IsTimeOut() const;       // m_playingTime reached the limit (10 s with USE_CHEAT)
  int GetBotScoreNeed() const;  // the level's target minus the bot's score; 0 without a level or board
  float PlayLimit() const;      // the limit IsTimeOut tests, seconds

  // ---- Engine hooks.
  void Start() override;
  void Update() override;
  void OnApplicationFocus(bool hasFocus) override;

  // The slot claimed by the last CalculateEnemyPosition, -1 when it placed the enemy at the origin.
  int lastClaimedSlot() const { return m_lastClaimedSlot; }

 private:
  static GameManager* Register(GameManager* gm);
  bool ResultScreenActive() const;
  // The ready countdown is the one after an accepted continue, not the level's first.
  bool InContinueCountdown() const { return !m_allowExtraTime; }
  void HideResultScreen();
  void ResultScreenBackKey();
  void SpawnGuns();
  void PlayMusic();

  // Shows a continue offer in the message box and remembers it until it is answered, so an offer
  // covered by the no-network message comes back after a successful retry.
  void ShowOffer(const std::string& title, const std::string& message, std::function<void()> yes,
                 std::function<void()> no, const std::string& yesText, const std::string& noText);
  std::function<void()> m_pendingOffer;  // re-shows the open offer; empty when none is open

  // The level could not be built: says so in the message box, whose button (and the back key)
  // returns to the selection screen.
  void ShowSetUpFailure(const std::string& reason);

  int m_lastClaimedSlot = -1;
  bool m_initDone = false;
  // Countdown and last-seconds feedback; no rule depends on them.
  void ShowCountdown();                   // the digits or "Go!", with a tick when the text changes
  void StartArrivedMusic();               // plays the level music once its download is in
  void ShowAdWait();                      // the loading indicator while an ad is being fetched
  void WarnLastSeconds(float remaining);  // ticks and pulses the time text in the last seconds
  float m_goHeldFor = -1.f;               // seconds "Go!" has stayed into play; -1 when not shown
  bool m_countdownShown = false;          // the countdown text has been set since it was shown
  int m_warnedSecond = 0;                 // last warned whole second, 0 outside the warning
  Rgba m_timeTextColor{1, 1, 1, 1};       // the time text's own colour, restored after the warning
  int m_timeTextSize = 40;                // and its own font size (design pixels)
  bool m_focusPaused = false;             // the running pause was made by a loss of focus
  bool m_networkPaused = false;           // the running pause was made by the lost network
  bool m_musicArriving = false;           // the level music is still being downloaded (web)
  float m_lullUntil = 0.f;                // m_pacedTime when the running lull ends; past: none
  std::vector<float> m_rushKillTimes;     // m_pacedTime of the kills since the last lull, within RushTime
  std::vector<int> m_candidates;          // scratch of CalculateEnemyPosition: slot indices open to the enemy
  std::vector<char> m_tried;              // scratch: candidates already tried
  // Scratch of SpawnEnemies: the Ids of the enemies on screen, for this call only.
  std::vector<std::string_view> m_aliveIds;
  // Every Id of the scene's enemy list is in the killed list (a pass is over, also with repeated Ids).
  static bool EveryIdKilled(const std::vector<Enemy>& enemies);
};

}  // namespace tb
