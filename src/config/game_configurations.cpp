#include "config/game_configurations.h"

#include <filesystem>
#include <utility>

#include "config/config_reader.h"
#include "config/config_validation.h"
#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/resources/resources.h"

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

  const std::string where = config_file + ": ";
  ConfigLoadResult result = ParseGameConfiguration(*text);
  for (const std::string& warning : result.warnings) Log::Warning(where + warning);
  if (!result.config) {
    for (const std::string& error : result.errors) Log::Error(where + error);
    return;
  }

  // Content faults (a negative time, an unknown gun, a missing sprite) leave the game playable, so
  // they do not stop it, but an author must see them: each is logged with its JSON path. Checked in
  // file order, before the enemies are sorted, so the paths name the file's positions.
  const bool allIn = Resources::AllContentIn();
  for (const std::string& problem :
       ValidateConfiguration(*result.config, allIn ? Resources::root() : std::filesystem::path{})) {
    Log::Warning(where + problem);
    if (!allIn) logged_.insert(problem);
  }
  if (!allIn) {
    unchecked_ = std::make_unique<GameConfiguration>(*result.config);
    uncheckedFile_ = config_file;
  }

  OrderEnemiesForDisplay(*result.config);
  game_config = std::move(result.config);
  ReportState(LOAD_GAME_CONFIG_DONE);
}

void GameConfigurations::CheckArrivedContent() {
  if (!unchecked_ || !Resources::AllContentIn()) return;
  for (const std::string& problem : ValidateConfiguration(*unchecked_, Resources::root()))
    if (!logged_.count(problem)) Log::Warning(uncheckedFile_ + ": " + problem);
  unchecked_.reset();
  logged_.clear();
}

}  // namespace tb
