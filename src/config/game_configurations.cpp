#include "config/game_configurations.h"

#include <utility>

#include "config/config_reader.h"
#include "engine/core/log.h"
#include "engine/core/reset.h"

namespace tb {
namespace {

GameConfigurations::LoadTextFn& LoadTextHook() {
  static GameConfigurations::LoadTextFn hook;
  return hook;
}

GameConfigurations::SetStateFn& SetStateHook() {
  static GameConfigurations::SetStateFn hook;
  return hook;
}

void ReportState(int state) {
  if (SetStateHook()) SetStateHook()(state);
}

}  // namespace

std::unique_ptr<GameConfigurations> GameConfigurations::_instance;

GameConfigurations& GameConfigurations::Instance() {
  static const bool registered = RegisterOnce([] { _instance.reset(); });
  (void)registered;
  if (!_instance) _instance = std::make_unique<GameConfigurations>();
  return *_instance;
}

void GameConfigurations::SetHooks(LoadTextFn loadText, SetStateFn setState) {
  LoadTextHook() = std::move(loadText);
  SetStateHook() = std::move(setState);
}

void GameConfigurations::Init(const std::string& config_file) {
  ReportState(WAITNG_FOR_LOADING_GAME_CONFIG);

  if (game_config) {
    Log::Warning(config_file + ": the configuration is already loaded; keeping it");
    ReportState(LOAD_GAME_CONFIG_DONE);
    return;
  }

  std::optional<std::string> text;
  if (LoadTextHook()) text = LoadTextHook()(config_file);
  if (!text) {
    Log::Error(config_file + ": cannot load the configuration text resource");
    return;
  }

  ConfigLoadResult result = ParseGameConfiguration(*text);
  for (const std::string& warning : result.warnings) Log::Warning(config_file + ": " + warning);
  if (!result.config) {
    for (const std::string& error : result.errors) Log::Error(config_file + ": " + error);
    return;
  }

  OrderEnemiesForDisplay(*result.config);
  game_config = std::move(result.config);
  ReportState(LOAD_GAME_CONFIG_DONE);
}

}  // namespace tb
