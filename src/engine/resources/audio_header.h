// Reads what the game needs of a sound file (channels, sample rate, length) from the headers of a
// RIFF/WAVE or Ogg Vorbis file, without decoding it. Whatever the lengths inside the file say, the
// reader stays within the bytes it is given, so a damaged or hostile file cannot hang or crash it.
#pragma once

#include <string>
#include <string_view>

namespace tb {

struct AudioHeader {
  int channels = 0;
  int sampleRate = 0;  // samples per second
  float length = 0;    // seconds
};

// The header of the WAV or OGG file in `bytes`, as far as it can be read. Empty when the file is
// sound the game can play; otherwise what is damaged ("a chunk at byte 36 runs past the end of the
// file"), and the fields hold what was read before the damage.
std::string ReadAudioHeader(std::string_view bytes, AudioHeader& header);

}  // namespace tb
