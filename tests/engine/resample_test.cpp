/*
 * Checks MonoResampler, which turns mono 16-bit samples into frames at another rate with the same
 * sample on every channel. Sine makes the input, and Convert runs a resampler from start to finish
 * in slices of a given size. The tests compare its output with another slicing of the same input
 * or with the ideal sine, and check the frame count for ordinary and empty conversions.
 */
#include "engine/audio/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace tb {
namespace {

std::vector<std::int16_t> Sine(int rate, double hz, double seconds, double amplitude = 12000) {
  std::vector<std::int16_t> s(static_cast<std::size_t>(rate * seconds));
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate)));
  return s;
}

// Each call gets the start of the whole buffer, so the resampler itself must keep its place
// between slices. The -1 fill makes a frame that one slicing skips differ from the whole pass.
std::vector<std::int16_t> Convert(const std::vector<std::int16_t>& in, int inRate, int outRate, int channels,
                                  std::size_t slice) {
  MonoResampler r(in, inRate, outRate, channels);
  std::vector<std::int16_t> out(r.frames() * static_cast<std::size_t>(channels), -1);
  while (!r.finished()) r.Convert(slice, out.data());
  return out;
}

// The music is converted a slice per frame: however it is sliced, the samples are the same.
TEST(MonoResamplerTest, SlicesGiveTheSamplesOfOneWholePass) {
  const auto in = Sine(22050, 440, 0.5);
  for (const int outRate : {44100, 48000}) {
    const auto whole = Convert(in, 22050, outRate, 2, 1u << 30);
    // 4096 does not divide the output evenly: at 44100 Hz the 11025 samples become 22050 frames,
    // five full slices and a last one of 1570.
    for (const std::size_t slice : {1u, 7u, 1000u, 4096u}) {
      SCOPED_TRACE(std::to_string(outRate) + " Hz in slices of " + std::to_string(slice));
      EXPECT_EQ(Convert(in, 22050, outRate, 2, slice), whole);
    }
  }
}

// A tone keeps its pitch, level and shape at the device's rate, on every channel.
TEST(MonoResamplerTest, ATonePlaysTheSameAtTheDeviceRate) {
  struct Case {
    int outRate, channels;
  };
  for (const Case c : {Case{44100, 2}, Case{48000, 2}, Case{44100, 1}, Case{22050, 1}}) {
    SCOPED_TRACE(std::to_string(c.outRate) + " Hz, " + std::to_string(c.channels) + " channels");
    const auto in = Sine(22050, 1000, 1.0);
    MonoResampler r(in, 22050, c.outRate, c.channels);
    EXPECT_EQ(r.frames(), static_cast<std::size_t>(std::ceil(in.size() * static_cast<double>(c.outRate) / 22050)));
    const auto out = Convert(in, 22050, c.outRate, c.channels, 1u << 30);
    double worst = 0;
    // Four frames at each end are left out, so every compared frame has input on both sides.
    // Writing k + 4 on the left avoids the unsigned wrap that frames() - 4 would give for a very
    // short result.
    for (std::size_t k = 4; k + 4 < r.frames(); ++k) {
      const double want = 12000 * std::sin(2 * M_PI * 1000 * static_cast<double>(k) / c.outRate);
      for (int ch = 0; ch < c.channels; ++ch)
        worst = std::max(worst,
                         std::abs(out[k * static_cast<std::size_t>(c.channels) + static_cast<std::size_t>(ch)] - want));
    }
    EXPECT_LT(worst, 12000 * 0.01) << "within 1 % of full scale (-40 dB)";
  }
}

// An output rate of 0 must give zero frames, just as empty input does.
TEST(MonoResamplerTest, NothingToConvertGivesNoFrames) {
  const std::vector<std::int16_t> none;
  EXPECT_EQ(MonoResampler(none, 22050, 44100, 2).frames(), 0u);
  EXPECT_TRUE(MonoResampler(none, 22050, 44100, 2).finished());
  const std::vector<std::int16_t> one{1000};
  EXPECT_EQ(MonoResampler(one, 22050, 0, 2).frames(), 0u);
}

}  // namespace
}  // namespace tb
