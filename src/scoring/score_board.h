// The in-level panel that keeps and shows the running scores (player, bot, target) and the time
// left. Layout 1 (alone) shows score, target, time bar and star bar; layout 2 (against the bot) both
// scores, names and coin icons. Call Init before the board's first active frame (the level controller
// does so, then Show activates it); the scores start at 0 and are never reset by the board.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/scene_object.h"

namespace tb {

class Image;
class Text;

class ScoreBoard : public Component {
 public:
  int m_currentScore = 0;     // player's points, may go negative
  int m_targetScore = 0;      // the level's target
  int m_currentBotScore = 0;  // bot's points, may go negative
  int m_totalTime = 0;        // the level's time limit, seconds (as passed to Init)
  int m_scoreBoardType = 1;   // 1 alone, anything else against the bot
  // Set with the scene: the two layout panels (children of this object, inactive until chosen).
  Ref<SceneObject> m_scoreBoard_1;
  Ref<SceneObject> m_scoreBoard_2;
  // Found under the chosen panel when the board first becomes active.
  Ref<Text> m_currentScoreText;
  Ref<Text> m_botScoreText;  // layout 2 only
  Ref<Text> m_remainTimeText;
  Ref<Image> m_botCoinsIcon;     // layout 2 only: where the bot's coins fly
  Ref<Image> m_playerCoinsIcon;  // where the player's coins fly

  void Init(int scoreBoardType, int TotalTime, int targetScore);
  // A score change; for the player in layout 1 the star bar moves by the step at the new score.
  void IncreaseScore(bool forPlayer, int amount);
  void DecreaseScore(bool forPlayer);
  int GetPlayerScore() const { return m_currentScore; }
  int GetBotScore() const { return m_currentBotScore; }
  // The star-bar step of one point at the current player score: (1/3 / target) x 1, 2 or 4.
  float ConvertAPointToStarPercent() const;
  // Remaining seconds (float): time bar in layout 1, truncated digits in the time label.
  void SetTimerBar(float remainTime);
  // Layout 2: the player and bot names in the current language.
  void OnlanguageChanged();
  void Show();
  void Hide();

  void Start() override;

  // Layout 1 bars, absent in layout 2 or before the board has started.
  Image* timeBar() const { return m_fullTime.get(); }
  Image* starBar() const { return m_scoreFullStar.get(); }

 private:
  SceneObject* Panel() const;
  void ShowPlayerScore();
  void ShowBotScore();
  void MoveStarBar(float delta);
  void TraceScore() const;

  Ref<Image> m_fullTime;       // "FullTime"
  Ref<Image> m_scoreFullStar;  // "ScoreFullStar"
};

}  // namespace tb
