// The service that loads the configuration once at start-up and keeps it for the whole run.
// Every reader goes through GameConfigurations::Instance().game_config, which is absent until Init
// has succeeded and then never replaced: references into the tree stay valid for the run.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "config/game_configuration.h"

namespace tb {

class GameConfigurations {
 public:
  // Flow states that Init reports through the state hook (values of GAME_STATE).
  static constexpr int WAITNG_FOR_LOADING_GAME_CONFIG = 3;
  static constexpr int LOAD_GAME_CONFIG_DONE = 4;

  using LoadTextFn = std::function<std::optional<std::string>(const std::string& resourcePath)>;
  using SetStateFn = std::function<void(int gameState)>;

  // Created on first use; lives until the process ends (tests reset it with ResetAllGlobalState).
  static GameConfigurations& Instance();

  // How Init reads a text resource (absent when it cannot be loaded) and how it moves the flow
  // state. Wiring, not run state: ResetAllGlobalState keeps them. Without a loader Init fails.
  static void SetHooks(LoadTextFn loadText, SetStateFn setState);

  // Reports WAITNG_FOR_LOADING_GAME_CONFIG, loads the text resource at `config_file` (a resource
  // path without extension, e.g. "Json/Game_configuration"), reads it and orders each scene's
  // enemies by DisplayOrder, stores it in game_config and reports LOAD_GAME_CONFIG_DONE. Content
  // problems (ValidateConfiguration against the asset root) are logged as warnings. On any
  // problem every error is logged with its JSON path, game_config stays absent and the state stays
  // WAITNG_FOR_LOADING_GAME_CONFIG. Once a configuration is loaded, a later call keeps it (readers
  // hold references into it) and only reports the two states again.
  // Where content still downloads when Init runs (the web page's packages), the files it names are
  // checked once all of it is in, by CheckArrivedContent: a file on its way is not missing.
  void Init(const std::string& config_file);
  // Once a frame: when Init left the file checks for later and all content is in now, logs the
  // problems that check finds (only those Init did not log already).
  void CheckArrivedContent();

  // The loaded configuration; absent until Init succeeds. Read-only for everyone.
  std::unique_ptr<const GameConfiguration> game_config;

 private:
  static std::unique_ptr<GameConfigurations> _instance;
  // Until the late file check: the configuration in file order (the JSON paths of its problems
  // name file positions), where it came from and what was logged already.
  std::unique_ptr<GameConfiguration> unchecked_;
  std::string uncheckedFile_;
  std::set<std::string> logged_;
};

}  // namespace tb
