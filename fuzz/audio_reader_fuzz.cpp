// libFuzzer target for the audio header reader (the channels, rate and length of a WAV or OGG file,
// read from its headers when a sound is loaded and by check-config). Sources it needs:
// src/engine/resources/audio_header.cpp. No files are read. Built and run by scripts/run-fuzz (target
// "audio"); by hand, from the repository root:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc \
//     fuzz/audio_reader_fuzz.cpp src/engine/resources/audio_header.cpp -o audio_reader_fuzz
//   ./audio_reader_fuzz -max_total_time=60 fuzz/corpus/audio assets/AudioClips/Quillmark/UI
// Besides crashes and hangs (a chunk length that wraps the walk) it checks that a header read as
// sound has channels, a rate and a length that is a number of seconds no longer than the bytes allow.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/resources/audio_header.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  tb::AudioHeader header;
  const std::string damage = tb::ReadAudioHeader(bytes, header);
  Require(std::isfinite(header.length) && header.length >= 0);
  Require(damage.find('\n') == std::string::npos);
  if (!damage.empty()) return 0;
  Require(header.channels > 0 && header.sampleRate > 0);
  // A WAV's samples are inside the file: at one byte a second at the least, no longer than its size.
  if (bytes.starts_with("RIFF")) Require(header.length <= static_cast<float>(size));
  return 0;
}
