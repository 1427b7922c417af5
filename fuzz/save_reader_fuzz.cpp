// libFuzzer target for the save file's stream reader. Any input must be refused with a message of one
// printable line or read into a tree; a tree that was read must write and read back to the same tree;
// tidied as the game loads it, it keeps every invariant, and the checked writer either refuses it with
// a reason or writes a file that reads back to it. Built by scripts/run-fuzz.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "persistence/nrbf_reader.h"
#include "persistence/nrbf_writer.h"
#include "persistence/save_json.h"
#include "persistence/save_repair.h"

namespace {

std::size_t Entries(const tb::GameSave& save) {
  std::size_t n = save.savedGames.size();
  for (const auto& g : save.savedGames) {
    n += g->savedScenes.size();
    for (const auto& s : g->savedScenes) n += s->savedLevels.size();
  }
  return n;
}

bool OneLine(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return text.size() < 1024;
}

// Ids unique in every list, no nulls, stars and balances within what levels give.
bool Tidy(const tb::GameSave& save) {
  std::set<std::string> games;
  for (const auto& g : save.savedGames) {
    if (!g || !games.insert(g->id).second) return false;
    std::set<std::string> scenes;
    long long levels = 0;
    for (const auto& s : g->savedScenes) {
      if (!s || !scenes.insert(s->id).second) return false;
      std::set<std::int32_t> ids;
      for (const auto& l : s->savedLevels) {
        if (!l || !ids.insert(l->id).second) return false;
        if (l->highestStartNumber < 0 || l->highestStartNumber > tb::kMaxStarsPerLevel) return false;
        ++levels;
      }
    }
    if (g->starEarned < 0 || g->starEarned > tb::kMaxStarsPerLevel * levels) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tb::GameSave tree;
  tb::NrbfReadError error;
  if (!tb::ReadSaveStream({data, size}, tree, error)) {
    if (error.message.empty() || !OneLine(error.ToString())) __builtin_trap();
    return 0;
  }
  tb::SaveRepairNotes notes;
  const tb::GameSave tidy = tb::TidySaveTree(tree, notes);
  if (!Tidy(tidy) || !OneLine(notes.Summary())) __builtin_trap();
  std::vector<std::uint8_t> checked;
  std::string why;
  if (tb::WriteReadableSaveStream(tidy, checked, why)) {
    tb::GameSave back;
    if (!tb::ReadSaveStream(checked, back, error)) __builtin_trap();
    if (tb::SaveTreeToJson(back) != tb::SaveTreeToJson(tidy)) __builtin_trap();
  } else if (why.empty()) {
    __builtin_trap();
  }
  // Lists shared in the input are written once per owner, so very large shared trees may pass the
  // reader's limits when written again; the round trip is checked below that size.
  if (Entries(tree) > tb::kNrbfMaxRecords / 4) return 0;
  const auto bytes = tb::WriteSaveStream(tree);
  tb::GameSave again;
  if (!tb::ReadSaveStream(bytes, again, error)) __builtin_trap();
  if (tb::SaveTreeToJson(again) != tb::SaveTreeToJson(tree)) __builtin_trap();
  return 0;
}
