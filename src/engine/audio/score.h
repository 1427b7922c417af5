// Music kept as notes: a score file (JSON) lists short instruments ("patches") and the events that
// start them; rendering sums the events into one loop and levels it, giving 16-bit mono samples.
// A minute of music is a few kilobytes to download instead of hundreds. The content tools write
// scores with the same arithmetic in the same order (tools/sound/score.py), so the game plays what
// the tools measured. Rendering runs a slice at a time, so a long score does not stall a frame.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tb {

struct ScorePatch {
  enum class Type { Tone, Noise, Kick };
  enum class Wave { Sine, Square, Pulse, Tri, Saw };
  Type type = Type::Tone;
  Wave wave = Wave::Sine;
  double dur = 0, vol = 0;            // seconds held (a tone's release follows), volume
  double a = 0, d = 0, s = 0, r = 0;  // a tone's envelope: attack, decay, sustain level, release
  double decay = 0, lowpass = 1;      // a noise's fall per second and smoothing (1: none)
};

struct ScoreEvent {
  std::int64_t start = 0;  // sample the patch starts at
  std::uint32_t patch = 0;
  std::int64_t value = 0;  // a tone's MIDI note, a noise's seed
};

struct ScorePost {
  bool limit = false;  // false: multiply by x; true: x * tanh(v / x)
  double x = 1;
};

struct Score {
  int rate = 22050;
  std::int64_t samples = 0;  // loop length; sound past the end wraps to the start
  std::vector<ScorePatch> patches;
  std::vector<ScoreEvent> events;
  std::vector<ScorePost> post;
  std::int64_t work = 0;  // samples the events add, the cost of rendering them
};

// Limits that keep a damaged or hostile file from taking the memory or the time of the game.
inline constexpr int kScoreMaxSeconds = 600;
inline constexpr std::size_t kScoreMaxEvents = 200000;
inline constexpr std::size_t kScoreMaxPatches = 4096;
inline constexpr double kScoreMaxEventSeconds = 30;
inline constexpr std::int64_t kScoreMaxWork = 200'000'000;
// A score at the limits of events is some 4 MB of text; a larger file is refused before parsing.
inline constexpr std::size_t kScoreMaxFileBytes = 8u << 20;

// The score in `text`, or nullopt with `error` saying what is wrong with it.
std::optional<Score> ParseScore(std::string_view text, std::string& error);

// Work units of rendering, the currency of a slice's budget: about a nanosecond of a desktop's time
// each, as measured per sample for every kind of work, so a budget is a time whatever the score does.
inline constexpr std::int64_t kScoreClearCost = 3;  // zeroing one sample of the mix (its memory first touched)
inline constexpr std::int64_t kScoreToneCost = 5;
inline constexpr std::int64_t kScoreNoiseCost = 8;   // an exponential per sample
inline constexpr std::int64_t kScoreKickCost = 25;   // two exponentials and a sine
inline constexpr std::int64_t kScoreLevelCost = 4;   // quantising one sample
inline constexpr std::int64_t kScoreGainCost = 1;    // one gain step on one sample
inline constexpr std::int64_t kScoreLimitCost = 20;  // one limiter step (a tanh) on one sample
// What the resource cache renders a frame: about a millisecond on a desktop, a few on a phone's browser.
inline constexpr std::int64_t kScoreSliceWork = 1'000'000;
// The work of rendering `score` from start to end, in the units above.
std::int64_t ScoreRenderWork(const Score& score);
// More work than this (600 frames of the resource cache's budget: ten seconds of waiting for the
// music on a desktop, many more on a phone; the shipped loops take 60 to 110) is too much for a music
// loop: check-config reports such a score.
inline constexpr std::int64_t kScoreSaneWork = 600 * kScoreSliceWork;

// Renders a score in slices: each Step does about `budget` units of work (every kind counted:
// clearing the mix, summing the events, levelling) and takes what it did off `budget`; a slice
// stops within a few hundred units of it, since an event is split across slices like the rest.
// Values below 1e-280 are dropped to zero as they arise, so no denormal number slows the sums; no
// sample of a score can show the difference (the gains the format allows cannot lift them to 1/32767).
// The loop is summed in float (each sum rounded to float as it is stored, a sum below the smallest
// normal float stored as zero), as the tools sum it, in blocks made as the slices need them and
// given back as they are levelled: at most 4 bytes a sample of mix and the 2 of the levelled loop.
class ScoreRenderer {
 public:
  explicit ScoreRenderer(std::shared_ptr<const Score> score);
  // True once the samples are complete.
  bool Step(std::int64_t& budget);
  bool done() const { return done_; }
  // Bytes of samples the renderer holds now: the mix's blocks and the levelled loop.
  std::size_t HeldBytes() const;
  // The rendered loop (mono, the score's rate); empty before done.
  std::vector<std::int16_t> TakeSamples();

  // The event being summed: where it is and what its sound carries from one sample to the next.
  struct Voice {
    std::int64_t length = 0;  // samples
    std::int64_t next = 0;    // of the event's own samples
    std::size_t at = 0;       // in the mix
    double step = 0;          // a tone's phase step per sample
    double ph = 0;            // a tone's or a kick's phase
    double y = 0;             // a noise's smoothed value
    std::uint32_t x = 0;      // a noise's generator state
  };

 private:
  std::shared_ptr<const Score> score_;
  std::vector<std::vector<float>> mix_;  // the loop's sums, in blocks made as the slices clear them
  std::size_t cleared_ = 0;              // samples of the mix made so far
  std::vector<std::int16_t> out_;
  std::size_t nextEvent_ = 0;
  bool inEvent_ = false;
  Voice voice_;
  std::size_t nextSample_ = 0;  // of the levelling pass
  bool done_ = false;
};

// The whole score at once (tests, tools).
std::vector<std::int16_t> RenderScore(const Score& score);

}  // namespace tb
