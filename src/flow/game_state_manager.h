// Keeps the one application-wide flow state and advances it once per frame: in a few states it
// loads the configuration or a scene and moves on; elsewhere the scene's components write the state.
// Lives on a hidden object that survives scene loads; reach it only through Instance().
#pragma once

#include <string>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/routine.h"
#include "flow/game_loader.h"
#include "flow/game_state.h"

namespace tb {

class GameStateManager : public Component {
 public:
  static GameStateManager* Instance();

  GameStateManager();

  GAME_STATE m_gameState() const { return gameState_; }
  void set_m_gameState(GAME_STATE s);
  GAME_STATE m_lastState() const { return lastState_; }
  void set_m_lastState(GAME_STATE s) { lastState_ = s; }
  void SetGameState(GAME_STATE s) { set_m_gameState(s); }

  bool IsGamePlaying() const { return gameState_ == GAME_PLAY; }
  bool IsCurrentState(GAME_STATE s) const { return gameState_ == s; }
  // Pausing while paused changes nothing: only one level of pause is remembered.
  void PauseGame();
  // Only when paused: resumes all audio and restores the remembered state.
  void ResumeGame();
  // The pause menu's and the settings panel's close: back to play, with the audio as ResumeGame
  // brings it back. The state becomes GAME_PLAY, or READY_TO_PLAY when the pause came during the
  // ready countdown.
  void ResumeToPlay();
  // Un-pauses every paused looping sound and music; music the music switch turned off stays paused.
  static void ResumeAllAudio();
  // Releases assets no longer referenced, then starts loading `sceneName` (replaces the scene later).
  // A request for the scene this machine is already loading (pending, or arrived in this very frame)
  // changes nothing: a state written again while its scene is on the way must not load it twice.
  void LoadScene(const std::string& sceneName);
  // A routine for the caller to start: waits `time` seconds, then does what LoadScene does.
  Routine LoadSceneAfterTime(std::string scene, int time);

  GameInfo* m_currentSelectedGame = nullptr;  // catalogue entry 0, set on construction

  void Start() override;
  void Update() override;

  // Called on every state write (the trace uses it).
  static void SetStateObserver(void (*observer)(GAME_STATE));

 private:
  void Dispatch();  // the per-state action of one step
  GAME_STATE gameState_ = GAME_LOGO;
  GAME_STATE lastState_ = GAME_LOGO;
  std::string requestedScene_;   // the scene this machine last asked for; empty before the first
  bool requestPending_ = false;  // that request was still pending at the end of the last step
  static inline Ref<GameStateManager> _instance;
  friend struct GameStateManagerReset;
};

}  // namespace tb
