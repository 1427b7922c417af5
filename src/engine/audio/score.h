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

// The samples one event adds from its start (what the renderer sums).
std::vector<double> ScoreEventSamples(const ScorePatch& patch, std::int64_t value, int rate);

// Renders a score in slices: each Step does about `budget` samples of work and takes what it did
// off `budget` (an event is not split, so it may go below zero).
class ScoreRenderer {
 public:
  explicit ScoreRenderer(std::shared_ptr<const Score> score);
  // True once the samples are complete.
  bool Step(std::int64_t& budget);
  bool done() const { return done_; }
  // The rendered loop (mono, the score's rate); empty before done.
  std::vector<std::int16_t> TakeSamples();

 private:
  std::shared_ptr<const Score> score_;
  std::vector<double> mix_;
  std::vector<std::int16_t> out_;
  std::size_t nextEvent_ = 0;
  std::size_t nextSample_ = 0;  // of the levelling pass
  bool done_ = false;
};

// The whole score at once (tests, tools).
std::vector<std::int16_t> RenderScore(const Score& score);

}  // namespace tb
