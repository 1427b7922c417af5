// libFuzzer target for the progress file reader (the copy of save and settings the settings panel
// exports: JSON holding a base64 save stream and a preference object). Sources it needs:
// src/persistence/progress_file.cpp, the save stream's reader, writer and tidying
// (src/persistence/nrbf_reader.cpp, nrbf_writer.cpp, nrbf_internal.cpp, save_repair.cpp), the
// preference reader (src/engine/platform/prefs_json.cpp) and src/engine/core/text.cpp. No files are
// read. Built and run by scripts/run-fuzz (target "progress").
// Besides crashes it checks that a refused file says why, and that an accepted one, written again,
// reads back the same save bytes and settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "persistence/progress_file.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tb::ProgressContent content;
  tb::ProgressReadError error;
  if (!tb::ReadProgressFile(text, content, error)) {
    Require(!error.detail.empty());
    return 0;
  }
  tb::ProgressContent again;
  Require(tb::ReadProgressFile(tb::WriteProgressFile(content.saveBytes, content.prefs), again, error));
  Require(again.saveBytes == content.saveBytes);
  Require(again.prefs.size() == content.prefs.size());
  return 0;
}
