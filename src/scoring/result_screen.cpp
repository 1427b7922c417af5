/*
 * Fills the result panel in Init and plays its build-up in Show. Init writes the final texts and
 * star icon at once, wires the two buttons and stores score, target and stars; Show then starts
 * Reveal, a routine that sets the icon back to zero stars and works up again to those stored
 * values. Init therefore has to run before Show. The button handlers act by setting a state on
 * GameStateManager, and going on to the next level first moves the selection held by GameLoader.
 */
#include "scoring/result_screen.h"

#include <algorithm>

#include "config/game_configurations.h"
#include "engine/audio/sound_manager.h"
#include "engine/platform/platform.h"
#include "engine/resources/resources.h"
#include "flow/game_loader.h"
#include "flow/game_state_manager.h"
#include "persistence/locale_manager.h"
#include "targets/gif_object.h"

namespace tb {
namespace {
// Row n of kRatings belongs to n stars, because Init and Reveal use the star count as the index.
// The comment is a text key, not a finished text.
struct Rating {
  int stars;
  const char* comment;
  const char* icon;
};
constexpr Rating kRatings[] = {
    {0, "TEXT_RESULT_CHICKEN_GUNNER", "MessageBox/zero_star"},
    {1, "TEXT_RESULT_BEGINER_GUNNER", "MessageBox/one_star"},
    {2, "TEXT_RESULT_MEDIUM_GUNNER", "MessageBox/two_star"},
    {3, "TEXT_RESULT_SUPER_GUNNER", "MessageBox/three_star"},
};
constexpr const char* kStarSoundPath = "AudioClips/Quillmark/Enemies/Die/pop";
void SetText(const Ref<Text>& t, const std::string& s) {
  if (t) t->text = s;
}
}  // namespace

// The tests run from the highest threshold down, so the first one that passes decides. 300 of 200
// gives a ratio of 1.5, so p is 150 and the result is 2. With a target of 0, a positive score
// gives infinity and 3 stars, while 0 of 0 fails every comparison and falls through to 0.
int ResultScreen::RateStars(int score, int targetScore) {
  volatile float ratio = static_cast<float>(score) / static_cast<float>(targetScore);
  const float p = ratio * 100.f;
  if (p >= 175.f) return 3;
  if (p >= 150.f) return 2;
  if (p >= 100.f) return 1;
  return 0;  // also not-a-number
}

void ResultScreen::Init(int score, int targetScore) {
  Init(score, targetScore, score >= targetScore, RateStars(score, targetScore));
}

void ResultScreen::Init(int score, int targetScore, bool completed, int stars) {
  mIsLevelcompleted = completed;
  SetText(m_resultTxt, LocaleManager::GetLocalizedString(completed ? "TEXT_LEVEL_COMPLETED" : "TEXT_LEVEL_FAILED"));
  // A star count outside the table is pulled in to its ends: 5 becomes 3 and -1 becomes 0. From
  // here on r.stars is used, so the loop in Reveal cannot index past the last row.
  const Rating& r = kRatings[std::clamp(stars, 0, 3)];
  if (m_mainMenuBtn) m_mainMenuBtn->AddListener([this] { BackToMainMenu(); });
  SetText(m_mainMenuText, LocaleManager::GetLocalizedString("TEXT_MENU_MAINMENU"));
  // The second button goes by the stars and the levels left, not by `completed`. One button serves
  // both cases, so its handler and its caption have to be chosen together.
  if (r.stars >= 1 && IsHaveNextLevel()) {
    if (m_replayBtn) m_replayBtn->AddListener([this] { SwitchToNextLevel(); });
    SetText(m_replayText, LocaleManager::GetLocalizedString("TEXT_MENU_NEXT_LEVEL"));
  } else {
    if (m_replayBtn) m_replayBtn->AddListener([this] { RestartGame(); });
    SetText(m_replayText, LocaleManager::GetLocalizedString("TEXT_MENU_REPLAY"));
  }
  // ScoreLine reads the target from m_target, so the fields are stored before the score line is
  // built.
  m_score = score;
  m_target = targetScore;
  m_stars = r.stars;
  SetText(m_scoreTxt, ScoreLine(score));
  if (m_starIcon) m_starIcon->sprite = Resources::LoadSprite(m_UISpritePath + r.icon);
  SetText(m_commentTxt, LocaleManager::GetLocalizedString(r.comment));
}

std::string ResultScreen::ScoreLine(int score) const {
  std::string line = LocaleManager::GetLocalizedString("TEXT_RESULT_SCORE");
  line = LocaleManager::ReplaceSymbolByValue(line, "%my_score", std::to_string(score));
  return LocaleManager::ReplaceSymbolByValue(line, "%target_score", std::to_string(m_target));
}

Routine ResultScreen::Reveal() {
  constexpr int kCountSteps = 16;
  const std::string finalIcon = m_starIcon && m_starIcon->sprite ? m_starIcon->sprite->path : "";
  // The path of the icon Init chose was saved just above, because this line replaces it.
  if (m_starIcon) m_starIcon->sprite = Resources::LoadSprite(m_UISpritePath + kRatings[0].icon);
  // The comment sums up the stars, so it waits until the score has counted up and the stars are in.
  SceneObject* comment = m_commentTxt ? m_commentTxt->object() : nullptr;
  if (comment) comment->SetActive(false);
  for (int k = 0; k <= kCountSteps; ++k) {
    // Multiplying before dividing keeps the steps even and makes the last one exact: a score of 50
    // shows 15 at k = 5 and 50 at k = 16.
    SetText(m_scoreTxt, ScoreLine(m_score * k / kCountSteps));
    // There is no wait after the last step, so 16 waits of 0.05 s add up to kCountUpSeconds.
    // RevealSeconds counts on this: three stars take 0.8 + 3 * 0.35 = 1.85 s.
    if (k < kCountSteps) co_await Wait(kCountUpSeconds / kCountSteps);
  }
  auto starClip = Resources::LoadAudioClip(kStarSoundPath);
  for (int n = 1; n <= m_stars; ++n) {
    co_await Wait(kStarSeconds);
    if (m_starIcon) m_starIcon->sprite = Resources::LoadSprite(m_UISpritePath + kRatings[n].icon);
    SoundManager::PlaySoundOnce(nullptr, starClip, 0.6f + 0.2f * static_cast<float>(n));
  }
  if (m_starIcon && !finalIcon.empty()) m_starIcon->sprite = Resources::LoadSprite(finalIcon);
  if (comment) comment->SetActive(true);
}

void ResultScreen::Show() {
  object()->SetActive(true);
  // Stops a reveal still running from an earlier Show, so that two routines do not write the same
  // label and icon.
  StopAllRoutines();
  StartRoutine(Reveal());
  mSound = GetComponent<AudioSource>();
  if (!mSound) mSound = object()->AddComponent<AudioSource>();
  auto clip = Resources::LoadAudioClip(mIsLevelcompleted ? "AudioClips/Quillmark/Gifs/level-complete"
                                                         : "AudioClips/Quillmark/Gifs/gif-sad");
  SoundManager::PlaySoundOnce(mSound.get(), clip);
  if (mGif)
    if (SceneObject* o = mGif.Instantiate())
      if (auto* gif = o->GetComponent<GifObject>()) {
        gif->InitGifObject(false, GIF_TYPE::FUN_EFFECT, {0, 0, 0}, {0, 0, 0}, {2.5f, 2.5f, 2});
        gif->SetSpritePath("Animation/Quillmark/Effects/Funs/flower_falling_0");
      }
}

void ResultScreen::Hide() { object()->SetActive(false); }

// A later scene is enough, whatever the level. In the last scene a further level is needed: with 5
// levels, index 3 gives true and index 4 gives false. The range check in between keeps a bad scene
// index away from the lookup.
bool ResultScreen::IsHaveNextLevel() const {
  const auto& cfg = GameConfigurations::Instance().game_config;
  if (!cfg) return false;
  const GameLoader* gl = GameLoader::Instance();
  const auto& scenes = cfg->Game_Scenes;
  if (gl->m_selectedSceneIdx + 1 < static_cast<int>(scenes.size())) return true;
  if (gl->m_selectedSceneIdx < 0 || gl->m_selectedSceneIdx >= static_cast<int>(scenes.size())) return false;
  return gl->m_selectedLevel + 1 <
         static_cast<int>(scenes[static_cast<std::size_t>(gl->m_selectedSceneIdx)].GameLevels.size());
}

// Steps to the next level of the scene, or to level 0 of the next scene after the last one. The
// scene index is not checked against the end here, so the caller relies on IsHaveNextLevel, as
// Init does. The selection is moved before the state is set, so the reset finds the new level.
void ResultScreen::SwitchToNextLevel() {
  const auto& cfg = GameConfigurations::Instance().game_config;
  GameLoader* gl = GameLoader::Instance();
  const int levels =
      cfg && gl->m_selectedSceneIdx >= 0 && gl->m_selectedSceneIdx < static_cast<int>(cfg->Game_Scenes.size())
          ? static_cast<int>(cfg->Game_Scenes[static_cast<std::size_t>(gl->m_selectedSceneIdx)].GameLevels.size())
          : 0;
  if (gl->m_selectedLevel + 1 < levels) {
    gl->m_selectedLevel += 1;
  } else {
    gl->m_selectedSceneIdx += 1;
    gl->m_selectedLevel = 0;
  }
  GameStateManager::Instance()->set_m_gameState(RESET_GAME_PLAY);
}

void ResultScreen::RestartGame() {
  Hide();
  GameStateManager::Instance()->set_m_gameState(RESET_GAME_PLAY);
}

void ResultScreen::BackToMainMenu() {
  Hide();
  GameStateManager::Instance()->set_m_gameState(SELECT_GAME_SCENE_AND_LEVEL);
}

// Goes through the button rather than calling BackToMainMenu, so the key does what the button was
// wired to do.
void ResultScreen::HandleBackKey() {
  if (Platform::IsAndroidLike() && m_mainMenuBtn) m_mainMenuBtn->Press();
}

}  // namespace tb
