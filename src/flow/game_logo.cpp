#include "flow/game_logo.h"

#include "engine/core/time.h"
#include "engine/platform/prefs.h"
#include "engine/resources/resources.h"
#include "flow/game_intro.h"
#include "flow/game_state_manager.h"
#include "flow/startup.h"
#include "persistence/game_setting.h"

namespace tb {

void GameLogo::Start() {
  Startup::OnLogoStart();
  // The intro's music renders from its notes during the logo (where music is rendered), so the
  // intro starts with it.
  // The stored choice is read as it is: the settings themselves load after the logo.
  if (Prefs::GetInt(GameSetting::KEY_SKIP_TUTORIAL, 0) != 1) Resources::LoadAsync(GameIntro::kIntroSoundPath);
}

void GameLogo::Update() {
  GameStateManager* gsm = GameStateManager::Instance();
  if (gsm->m_gameState() != GAME_LOGO) return;
  mLogoTime += Time::deltaTime();
  if (mLogoTime >= kLogoSeconds) gsm->set_m_gameState(LOAD_GAME_CONFIG);
}

}  // namespace tb
