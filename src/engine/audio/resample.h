// Converts rendered mono 16-bit samples to a sound device's rate and channel count, a slice at a
// time, so that a minute of music is converted over a few frames instead of in one long one.
// Four-point (Catmull-Rom) interpolation: cheap, and clean for music rendered at half the device
// rate. A slice's samples do not depend on how the work was sliced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tb {

class MonoResampler {
 public:
  MonoResampler(const std::vector<std::int16_t>& in, int inRate, int outRate, int outChannels);

  // Output frames in all (one sample per channel each).
  std::size_t frames() const { return frames_; }
  std::size_t done() const { return done_; }
  bool finished() const { return done_ >= frames_; }
  // Converts up to `maxFrames` more frames into `out` (frames() * channels samples, interleaved).
  void Convert(std::size_t maxFrames, std::int16_t* out);

 private:
  const std::vector<std::int16_t>& in_;
  double step_;  // input samples per output frame
  int channels_;
  std::size_t frames_ = 0;
  std::size_t done_ = 0;
};

}  // namespace tb
