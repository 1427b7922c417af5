// The end of a level: what happens once the play time has reached the limit.
#include "flow/game_state_manager.h"
#include "play/game_manager.h"

namespace tb {

void GameManager::OnLevelFinish() {
  if (GameStateManager* flow = GameStateManager::Instance()) flow->set_m_gameState(LEVEL_FINISH);
}

}  // namespace tb
