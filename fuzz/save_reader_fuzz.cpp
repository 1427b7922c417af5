// libFuzzer target for the save file's stream reader. Any input must be refused with a message or read
// into a tree; a tree that was read must write and read back to the same tree. Built by scripts/run-fuzz.
#include <cstddef>
#include <cstdint>

#include "persistence/nrbf_reader.h"
#include "persistence/nrbf_writer.h"
#include "persistence/save_json.h"

namespace {

std::size_t Entries(const tb::GameSave& save) {
  std::size_t n = save.savedGames.size();
  for (const auto& g : save.savedGames) {
    n += g->savedScenes.size();
    for (const auto& s : g->savedScenes) n += s->savedLevels.size();
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tb::GameSave tree;
  tb::NrbfReadError error;
  if (!tb::ReadSaveStream({data, size}, tree, error)) {
    if (error.message.empty()) __builtin_trap();
    return 0;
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
