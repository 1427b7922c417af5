/*
 * Turns a save file or an exported progress file into JSON text, and builds a save file from such
 * text. RunSaveCommand picks the action, and Dump or Write does the work and returns the exit
 * code. Both pass the data through a GameSave tree in memory, and no state is kept between calls.
 */
#include "persistence/save_command.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "engine/platform/data_folder.h"
#include "persistence/nrbf_reader.h"
#include "persistence/nrbf_writer.h"
#include "persistence/progress_file.h"
#include "persistence/save_json.h"
#include "persistence/save_manager.h"
#include "persistence/save_repair.h"

namespace tb {
namespace {

constexpr const char* kUsage =
    "usage: save dump FILE         (a save file, or a progress file the settings panel exported)\n"
    "       save write JSON FILE   (JSON: a file, or the JSON text itself when it starts with '{')\n";

// Write reads its JSON files through here too, so the size limit of a save stream,
// kNrbfMaxStreamBytes, also bounds them.
bool ReadFile(const std::string& path, std::string& bytes, std::string& error) {
  bool tooLarge = false;
  return ReadSaveFileBytes(path, bytes, error, tooLarge);
}

int Dump(const std::string& path, std::ostream& out, std::ostream& err) {
  std::string bytes;
  std::string ioError;
  if (!ReadFile(path, bytes, ioError)) {
    err << "save dump: " << path << ": " << ioError << "\n";
    return 1;
  }
  // A save stream starts with a zero byte; a progress file is JSON.
  const std::size_t first = bytes.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && bytes[first] == '{') {
    ProgressContent content;
    ProgressReadError refused;
    if (!ReadProgressFile(bytes, content, refused)) {
      err << "save dump: " << path << ": " << refused.detail << "\n";
      return 1;
    }
    // ReadProgressFile has tidied the tree already. The settings follow as a second text, so the
    // whole output cannot go back into `save write`, whose parser refuses anything after the first
    // value.
    out << SaveTreeToJson(content.tree) << "\n" << SerializePrefs(content.prefs);
    return 0;
  }
  GameSave read;
  NrbfReadError error;
  if (!ReadSaveStream({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, read, error)) {
    err << "save dump: " << path << ": " << error.ToString() << "\n";
    return 1;
  }
  // The tree as the game loads it, so what is dumped can be written back as it is.
  SaveRepairNotes notes;
  const GameSave tree = TidySaveTree(read, notes);
  if (notes.count > 0) err << "save dump: " << path << ": " << notes.Summary() << "\n";
  out << SaveTreeToJson(tree) << "\n";
  return 0;
}

int Write(const std::string& jsonArg, const std::string& path, std::ostream& err) {
  std::string json;
  // Only the very first character counts: JSON text with a blank before the '{' is taken as a
  // path.
  if (!jsonArg.empty() && jsonArg.front() == '{') {
    json = jsonArg;
  } else {
    std::string ioError;
    if (!ReadFile(jsonArg, json, ioError)) {
      err << "save write: " << jsonArg << ": " << ioError << "\n";
      return 1;
    }
  }
  GameSave tree;
  std::string error;
  if (!SaveTreeFromJson(json, tree, error)) {
    err << "save write: " << jsonArg << ": " << error << "\n";
    return 1;
  }
  std::vector<std::uint8_t> bytes;
  // Built in memory before the target is touched, so a tree refused here leaves a file already at
  // `path` unchanged.
  if (!WriteReadableSaveStream(tree, bytes, error)) {
    err << "save write: " << path << ": not written: " << error << "\n";
    return 1;
  }
  if (!WriteFileAtomically(path, bytes.data(), bytes.size())) {
    err << "save write: " << path << ": cannot write the file\n";
    return 1;
  }
  return 0;
}

}  // namespace

int RunSaveCommand(int argc, char** argv, std::ostream& out, std::ostream& err) {
  // The counts below include the word "save", so `save dump FILE` has argc 3. A missing action
  // becomes an empty string, which matches neither and ends in the usage text.
  const std::string action = argc >= 2 && argv[1] ? argv[1] : "";
  if (action == "dump" && argc == 3) return Dump(argv[2], out, err);
  if (action == "write" && argc == 4) return Write(argv[2], argv[3], err);
  err << kUsage;
  return 2;
}

}  // namespace tb
