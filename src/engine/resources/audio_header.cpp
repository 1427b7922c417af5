/*
 * Picks a reader by the file's leading bytes; the reader returns an empty string on success or a
 * text naming the damage. The WAV reader walks the chunks from the front and needs the format
 * chunk before the sample data, because the length is data bytes divided by byte rate. The Ogg
 * reader takes channels and rate near the start, then searches backwards from the end for the
 * sample total. Both fill the header as they go, so a failure leaves the earlier fields set.
 */
#include "engine/resources/audio_header.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tb {
namespace {

// Each byte is widened to unsigned before its shift, so a top byte of 128 or more cannot overflow
// a signed int.
std::uint32_t Le32(const unsigned char* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::string At(const char* what, std::uint64_t pos) { return std::string(what) + " at byte " + std::to_string(pos); }

std::string ReadWave(const unsigned char* b, std::uint64_t n, AudioHeader& h) {
  std::uint64_t pos = 12;
  std::uint32_t byteRate = 0;
  bool haveFormat = false;
  // Positions are 64-bit: a chunk length near 4 GiB cannot wrap the walk back to where it was.
  while (pos + 8 <= n) {
    const std::uint32_t len = Le32(b + pos + 4);
    const std::uint64_t body = pos + 8;
    if (std::memcmp(b + pos, "fmt ", 4) == 0) {
      if (len < 16 || body + 16 > n) return At("the format chunk", pos) + " is shorter than 16 bytes";
      h.channels = Le16(b + body + 2);
      h.sampleRate = static_cast<int>(Le32(b + body + 4));
      byteRate = Le32(b + body + 8);
      // A rate of 2^31 or more turns negative in the cast and is refused here too; a zero byte
      // rate would divide by zero below.
      if (h.channels == 0 || h.sampleRate <= 0 || byteRate == 0)
        return At("the format chunk", pos) + " gives no channels, sample rate or byte rate";
      haveFormat = true;
    } else if (std::memcmp(b + pos, "data", 4) == 0) {
      if (!haveFormat) return At("the sample data", pos) + " comes before the format chunk";
      const std::uint64_t avail = std::min<std::uint64_t>(len, n - body);
      // Counts only the bytes present: 88200 bytes at 44100 per second give 2 seconds.
      h.length = static_cast<float>(static_cast<double>(avail) / byteRate);
      if (avail < len)
        return At("the sample data", pos) + " is cut short: " + std::to_string(avail) + " of " + std::to_string(len) +
               " bytes";
      return {};
    }
    if (body + len > n) return At("a chunk", pos) + " runs past the end of the file";
    // Chunks start on even offsets: a body at 44 with length 5 puts the next chunk at 50.
    pos = body + len + (len & 1);  // a missing pad byte at the very end ends the walk
  }
  return haveFormat ? "no sample data" : "no format chunk";
}

std::string ReadOgg(const unsigned char* b, std::uint64_t n, AudioHeader& h) {
  // Identification header: sample rate at offset 12 of the vorbis packet in the first page.
  bool identified = false;
  // The bound keeps the furthest read, the rate's last byte at i + 15, inside the data.
  for (std::uint64_t i = 0; i + 16 < std::min<std::uint64_t>(n, 512); ++i)
    if (b[i] == 1 && std::memcmp(b + i + 1, "vorbis", 6) == 0) {
      h.channels = b[i + 11];
      h.sampleRate = static_cast<int>(Le32(b + i + 12));
      identified = true;
      break;
    }
  if (!identified) return "no Vorbis identification header in the first page";
  if (h.channels == 0 || h.sampleRate <= 0) return "the Vorbis identification header gives no channels or sample rate";
  // Last page's granule position is the total sample count.
  for (std::uint64_t i = n - 14;; --i) {
    if (std::memcmp(b + i, "OggS", 4) == 0) {
      const std::uint64_t granule = Le32(b + i + 6) | (std::uint64_t(Le32(b + i + 10)) << 32);
      h.length = static_cast<float>(static_cast<double>(granule) / h.sampleRate);
      return {};
    }
    if (i == 0) break;
  }
  return "no last page";
}

}  // namespace

std::string ReadAudioHeader(std::string_view bytes, AudioHeader& header) {
  header = AudioHeader{};
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::uint64_t n = bytes.size();
  if (n >= 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WAVE", 4) == 0) return ReadWave(b, n, header);
  if (n >= 4 && std::memcmp(b, "OggS", 4) == 0) return n < 28 ? "cut short in its first page" : ReadOgg(b, n, header);
  return "neither a WAV (RIFF/WAVE) nor an OGG file";
}

}  // namespace tb
