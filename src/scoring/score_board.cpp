/*
 * Keeps the running scores and writes them to whichever of two layout panels the type selects.
 * Init only stores numbers; Start looks up the labels and images by child name, fills them and
 * then activates the panel, so the type has to be set before Start. Each score change updates the
 * number, its label and, for the player, the star bar, and then emits a trace. Labels or images
 * that were not found are skipped, while the scores still count.
 */
#include "scoring/score_board.h"

#include <cmath>
#include <string>

#include "engine/core/trace.h"
#include "engine/ui/ui.h"
#include "persistence/locale_manager.h"

namespace tb {
namespace {

Text* TextAt(SceneObject* panel, const char* name) {
  SceneObject* o = panel ? panel->FindChild(name) : nullptr;
  return o ? o->GetComponent<Text>() : nullptr;
}
Image* ImageAt(SceneObject* panel, const char* name) {
  SceneObject* o = panel ? panel->FindChild(name) : nullptr;
  return o ? o->GetComponent<Image>() : nullptr;
}
void SetText(Text* label, int value) {
  if (label) label->text = std::to_string(value);
}
// The volatile store rounds the value to a float at this point, so the many small bar steps add up
// the same way everywhere.
float F(float v) {
  volatile float r = v;
  return r;
}

}  // namespace

void ScoreBoard::Init(int scoreBoardType, int TotalTime, int targetScore) {
  m_scoreBoardType = scoreBoardType;
  m_totalTime = TotalTime;
  m_targetScore = targetScore;
}

SceneObject* ScoreBoard::Panel() const { return m_scoreBoardType == 1 ? m_scoreBoard_1.get() : m_scoreBoard_2.get(); }

// The two layouts use different child names for the player's score, but both end up in
// m_currentScoreText, so ShowPlayerScore needs no case for the layout. Points scored before Start
// are already in m_currentScore and appear here. The panel is activated last, with its labels
// filled.
void ScoreBoard::Start() {
  SceneObject* panel = Panel();
  if (m_scoreBoardType == 1) {
    m_currentScoreText = TextAt(panel, "PlayerCurrentScore");
    SetText(TextAt(panel, "TargetScore"), m_targetScore);
    m_remainTimeText = TextAt(panel, "RemainTime");
    m_fullTime = ImageAt(panel, "FullTime");
    m_scoreFullStar = ImageAt(panel, "ScoreFullStar");
    if (m_fullTime) m_fullTime->set_fillAmount(1.0f);
    if (m_scoreFullStar) m_scoreFullStar->set_fillAmount(0.0f);
    m_playerCoinsIcon = ImageAt(panel, "player_coins");
  } else {
    m_currentScoreText = TextAt(panel, "PlayerScore");
    m_botScoreText = TextAt(panel, "BotScore");
    m_remainTimeText = TextAt(panel, "RemainTime");
    m_botCoinsIcon = ImageAt(panel, "bot_coins");
    m_playerCoinsIcon = ImageAt(panel, "player_coins");
    ShowBotScore();
  }
  ShowPlayerScore();
  SetText(m_remainTimeText.get(), m_totalTime);
  if (panel) panel->SetActive(true);
}

void ScoreBoard::ShowPlayerScore() { SetText(m_currentScoreText.get(), m_currentScore); }
void ScoreBoard::ShowBotScore() { SetText(m_botScoreText.get(), m_currentBotScore); }

// The factors give each star a third of the bar. With a target of 100, the points up to 100 add
// 1/300 each, those up to 150 add 2/300 and those up to 175 add 4/300, which is one third every
// time, so the bar fills at 175 %. The comparisons are strict: a score of exactly 100 still counts
// with factor 1.
float ScoreBoard::ConvertAPointToStarPercent() const {
  const float r = F(static_cast<float>(m_currentScore) / static_cast<float>(m_targetScore));
  const float m = r > 1.5f ? 4.0f : (r > 1.0f ? 2.0f : 1.0f);
  const float third = 1.0f / 3.0f;  // the float nearest one third
  return F(F(third / static_cast<float>(m_targetScore)) * m);
}

void ScoreBoard::MoveStarBar(float delta) {
  if (m_scoreBoardType != 1 || !m_scoreFullStar) return;
  // Incremental on purpose: the image keeps its fill in 0..1, so a full bar stays full.
  m_scoreFullStar->set_fillAmount(F(m_scoreFullStar->fillAmount() + delta));
}

void ScoreBoard::IncreaseScore(bool forPlayer, int amount) {
  if (!forPlayer) {
    m_currentBotScore += amount;
    ShowBotScore();
  } else {
    m_currentScore += amount;
    ShowPlayerScore();
    // Comes after the score has changed, because the step size is read from m_currentScore.
    MoveStarBar(ConvertAPointToStarPercent());
  }
  TraceScore();
}

void ScoreBoard::DecreaseScore(bool forPlayer) {
  if (!forPlayer) {
    m_currentBotScore -= 1;
    ShowBotScore();
  } else {
    m_currentScore -= 1;
    ShowPlayerScore();
    MoveStarBar(-ConvertAPointToStarPercent());
  }
  TraceScore();
}

// With 45 of 60 seconds left the bar stands at 0.75. The label drops the fraction, so 12.9 shows
// as 12 and the last second shows as 0.
void ScoreBoard::SetTimerBar(float remainTime) {
  if (m_scoreBoardType == 1 && m_fullTime) {
    const float fraction = F(remainTime / static_cast<float>(m_totalTime));
    m_fullTime->set_fillAmount(std::isnan(fraction) ? 0.f : fraction);  // 0 / 0 with a zero limit
  }
  if (m_remainTimeText) m_remainTimeText->text = std::to_string(math::TruncToInt(remainTime));
}

// Looks the name labels up on every call instead of using fields from Start, so it also works
// before the board has started.
void ScoreBoard::OnlanguageChanged() {
  if (m_scoreBoardType == 1) return;
  SceneObject* panel = m_scoreBoard_2.get();
  if (Text* bot = TextAt(panel, "BotName")) bot->text = LocaleManager::GetLocalizedString("BOT_NAME");
  if (Text* player = TextAt(panel, "PlayerName")) player->text = LocaleManager::GetLocalizedString("PLAYER_NAME");
}

void ScoreBoard::Show() {
  if (object()) object()->SetActive(true);
}

void ScoreBoard::Hide() {
  if (object()) object()->SetActive(false);
}

void ScoreBoard::TraceScore() const {
  if (Trace::enabled()) Trace::Emit("score", {{"player", m_currentScore}, {"bot", m_currentBotScore}});
}

}  // namespace tb
