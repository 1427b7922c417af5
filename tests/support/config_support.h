// Installs a configuration for a test: the text is read by the real GameConfigurations::Init as if
// it were the shipped "Json/Game_configuration"; other resources still come from the asset root.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/options.h"
#include "app/wiring.h"
#include "config/game_configurations.h"
#include "engine/resources/resources.h"
#include "flow/game_state_manager.h"

namespace tb::test {

// Wires the services as the game does and loads `json` as the configuration. Fails the test when
// the text is not a valid configuration.
inline void InstallConfig(const std::string& json) {
  WireServices(Options{});
  GameConfigurations::SetHooks(
      [json](const std::string& path) -> std::optional<std::string> {
        if (path == "Json/Game_configuration") return json;
        return Resources::LoadText(path);
      },
      [](int state) { GameStateManager::Instance()->set_m_gameState(static_cast<GAME_STATE>(state)); });
  GameConfigurations::Instance().Init("Json/Game_configuration");
  ASSERT_TRUE(GameConfigurations::Instance().game_config) << "fixture configuration did not load";
}

// Loads the shipped configuration the same way.
inline void InstallShippedConfig() {
  WireServices(Options{});
  GameConfigurations::Instance().Init("Json/Game_configuration");
}

}  // namespace tb::test
