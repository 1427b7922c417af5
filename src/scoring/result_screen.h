// The panel shown when a level is over for good: completed or failed, the score against the target,
// zero to three stars with a comment, a sound and falling flowers, and two buttons (main menu; next
// level or replay). The level end calls Init, then Show.
#pragma once

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/routine.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/ui.h"

namespace tb {

class ResultScreen : public Component {
 public:
  Ref<Text> m_resultTxt;
  Ref<Image> m_starIcon;
  Ref<Text> m_scoreTxt;
  Ref<Text> m_commentTxt;
  Ref<Button> m_replayBtn;
  Ref<Button> m_mainMenuBtn;
  Ref<Text> m_replayText;
  Ref<Text> m_mainMenuText;
  const std::string m_UISpritePath = "Sprites/Quillmark/UI/";
  bool mIsLevelcompleted = false;
  Ref<AudioSource> mSound;
  Template mGif;  // cloned for the flowers effect

  // Stars of a score against a target: 3 at 175 %, 2 at 150 %, 1 at 100 %, else (and NaN) 0.
  static int RateStars(int score, int targetScore);

  void Init(int score, int targetScore);
  // The same panel for a result decided elsewhere (a level against the bot): `completed` chooses
  // the headline, sound and buttons, `stars` (0..3) the icon and comment.
  void Init(int score, int targetScore, bool completed, int stars);
  void Show();
  void Hide();
  bool IsHaveNextLevel() const;
  void RestartGame();
  void SwitchToNextLevel();
  void BackToMainMenu();
  void HandleBackKey();

  static constexpr float kCountUpSeconds = 0.8f;  // the score line counts up from 0 in this time
  static constexpr float kStarSeconds = 0.35f;    // between two stars appearing
  // Seconds from Show until the panel shows its final score and stars.
  float RevealSeconds() const { return kCountUpSeconds + kStarSeconds * static_cast<float>(m_stars); }

 private:
  // Counts the score line up, then adds the stars one by one, each with a sound.
  Routine Reveal();
  std::string ScoreLine(int score) const;
  int m_score = 0, m_target = 0, m_stars = 0;  // of the last Init
};

}  // namespace tb
