/*
 * Turns mono samples into interleaved frames at another rate, fitting a cubic through four
 * neighbouring inputs. Each Convert resumes at done_ and writes at the frame's absolute index, so
 * callers pass the start of the same full-size buffer every time. The input is held by reference
 * and must outlive the converter.
 */
#include "engine/audio/resample.h"

#include <algorithm>
#include <cmath>

namespace tb {

MonoResampler::MonoResampler(const std::vector<std::int16_t>& in, int inRate, int outRate, int outChannels)
    : in_(in),
      step_(inRate > 0 && outRate > 0 ? static_cast<double>(inRate) / outRate : 1.0),
      channels_(std::max(1, outChannels)) {
  // Empty input or a rate of 0 or less leaves no frames, so finished() is true at once. Three
  // samples from 22050 to 44100 give step 0.5 and 6 frames.
  if (!in.empty() && inRate > 0 && outRate > 0)
    frames_ = static_cast<std::size_t>(std::ceil(static_cast<double>(in.size()) / step_));
}

void MonoResampler::Convert(std::size_t maxFrames, std::int16_t* out) {
  const std::size_t end = std::min(frames_, done_ + maxFrames);
  const std::int16_t* in = in_.data();
  const auto n = static_cast<std::ptrdiff_t>(in_.size());
  const auto at = [&](std::ptrdiff_t i) { return static_cast<float>(in[std::clamp<std::ptrdiff_t>(i, 0, n - 1)]); };
  const auto channels = static_cast<std::size_t>(channels_);
  for (std::size_t k = done_; k < end; ++k) {
    // The position from the frame's index, never accumulated, so slices agree with a whole pass.
    const double pos = static_cast<double>(k) * step_;
    const auto i = static_cast<std::ptrdiff_t>(pos);
    const auto t = static_cast<float>(pos - static_cast<double>(i));
    float p0, p1, p2, p3;
    if (i >= 1 && i + 2 < n) {
      const std::int16_t* p = in + i;
      p0 = p[-1], p1 = p[0], p2 = p[1], p3 = p[2];
    } else {
      // Near either end, missing neighbours repeat the first or last sample.
      p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    }
    const float v =
        p1 + 0.5f * t * (p2 - p0 + t * (2.f * p0 - 5.f * p1 + 4.f * p2 - p3 + t * (3.f * (p1 - p2) + p3 - p0)));
    // The cubic can overshoot its inputs, so it is clamped before narrowing.
    const auto s = static_cast<std::int16_t>(std::lrintf(std::clamp(v, -32768.f, 32767.f)));
    std::int16_t* o = out + k * channels;
    for (std::size_t ch = 0; ch < channels; ++ch) o[ch] = s;
  }
  done_ = end;
}

}  // namespace tb
