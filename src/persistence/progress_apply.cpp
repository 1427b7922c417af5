// Taking a progress file into the running game, and making one of it: the parts of
// persistence/progress_file.h that touch the save manager, the preference store and the settings
// (the reading and writing of the format stay apart, in progress_file.cpp, so it can be fuzzed alone).
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/prefs.h"
#include "persistence/game_setting.h"
#include "persistence/nrbf_writer.h"
#include "persistence/progress_file.h"
#include "persistence/save_manager.h"

namespace tb {

bool CurrentProgressFile(std::string& text, std::string& error) {
  GameSetting::Instance().SaveSetting();
  std::vector<std::uint8_t> bytes;
  if (!WriteReadableSaveStream(SaveManager::Instance().GetGameSave(), bytes, error)) return false;
  text = WriteProgressFile(std::string(bytes.begin(), bytes.end()), Prefs::Values());
  return true;
}

bool ApplyProgress(const ProgressContent& content, std::string& error) {
  const PrefsTable before = Prefs::Values();
  if (!Prefs::ReplaceAll(content.prefs)) {
    error = "the settings could not be written";
    return false;
  }
  if (!SaveManager::Instance().ReplaceFile(content.saveBytes, error)) {
    if (!Prefs::ReplaceAll(before)) Log::Error("the settings could not be put back after a failed import");
    GameSetting::Instance().ReloadSetting();
    return false;
  }
  GameSetting::Instance().ReloadSetting();
  // The player has just shown the progress matters: where the platform may clear it, ask it not to.
  DataFolder::AskToKeep();
  Log::Info("progress imported: " + std::to_string(content.TotalStars()) + " stars");
  return true;
}

}  // namespace tb
