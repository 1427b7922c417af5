#include "flow/game_logo.h"

#include "engine/core/time.h"
#include "flow/game_state_manager.h"
#include "flow/startup.h"

namespace tb {

void GameLogo::Start() { Startup::OnLogoStart(); }

void GameLogo::Update() {
  GameStateManager* gsm = GameStateManager::Instance();
  if (gsm->m_gameState() != GAME_LOGO) return;
  mLogoTime += Time::deltaTime();
  if (mLogoTime >= kLogoSeconds) gsm->set_m_gameState(LOAD_GAME_CONFIG);
}

}  // namespace tb
