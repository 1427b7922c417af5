#include "engine/audio/score.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

namespace tb {
namespace {

constexpr double kTau = 2 * 3.141592653589793;

// Drops a value too small to be heard at any gain the format allows, before it can become a
// denormal number (whose arithmetic is many times slower).
constexpr double kTiny = 1e-280;
// (0 * v: a zero of the value's sign, as the tools' sum would give.)
double Flush(double v) { return std::abs(v) >= kTiny ? v : 0.0 * v; }

// The mix is summed in float, half the memory of double and well inside a 16-bit sample's step.
// Each sum is rounded to float as it is stored, and a sum below the smallest normal float is stored
// as zero, so no denormal float slows the sums either; the tools sum exactly so.
constexpr double kTinyFloat = std::numeric_limits<float>::min();
void AddToSlot(float& slot, double v) {
  const double sum = static_cast<double>(slot) + v;
  slot = static_cast<float>(std::abs(sum) >= kTinyFloat ? sum : 0.0 * sum);
}

// A text field, or "" when it is missing or not text.
std::string Text(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool Number(const nlohmann::json& j, const char* key, double& out, std::string& error) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number() || !std::isfinite(it->get<double>())) {
    error = std::string("patch field '") + key + "' is missing or not a finite number";
    return false;
  }
  out = it->get<double>();
  return true;
}

bool ParsePatch(const nlohmann::json& j, ScorePatch& p, std::string& error) {
  if (!j.is_object()) {
    error = "a patch is not an object";
    return false;
  }
  const std::string type = Text(j, "type");
  if (type == "tone") {
    p.type = ScorePatch::Type::Tone;
    static const std::pair<const char*, ScorePatch::Wave> kWaves[] = {{"sine", ScorePatch::Wave::Sine},
                                                                      {"square", ScorePatch::Wave::Square},
                                                                      {"pulse", ScorePatch::Wave::Pulse},
                                                                      {"tri", ScorePatch::Wave::Tri},
                                                                      {"saw", ScorePatch::Wave::Saw}};
    const std::string wave = Text(j, "wave");
    const auto* w = std::find_if(std::begin(kWaves), std::end(kWaves), [&](const auto& k) { return wave == k.first; });
    if (w == std::end(kWaves)) {
      error = "unknown wave '" + wave + "'";
      return false;
    }
    p.wave = w->second;
    if (!Number(j, "dur", p.dur, error) || !Number(j, "vol", p.vol, error) || !Number(j, "a", p.a, error) ||
        !Number(j, "d", p.d, error) || !Number(j, "s", p.s, error) || !Number(j, "r", p.r, error))
      return false;
    if (p.dur < 0 || p.a < 0 || p.d < 0 || p.r < 0 || p.dur + p.r > kScoreMaxEventSeconds) {
      error = "a tone's times must be at least 0 and last at most 30 s";
      return false;
    }
  } else if (type == "noise") {
    p.type = ScorePatch::Type::Noise;
    if (!Number(j, "dur", p.dur, error) || !Number(j, "vol", p.vol, error) || !Number(j, "decay", p.decay, error) ||
        !Number(j, "lowpass", p.lowpass, error))
      return false;
    if (p.dur < 0 || p.dur > kScoreMaxEventSeconds || p.decay < 0 || p.lowpass < 0 || p.lowpass > 1) {
      error = "a noise lasts 0 to 30 s, with a decay of at least 0 and a lowpass of 0 to 1";
      return false;
    }
  } else if (type == "kick") {
    p.type = ScorePatch::Type::Kick;
    if (!Number(j, "vol", p.vol, error)) return false;
  } else {
    error = "unknown patch type '" + type + "'";
    return false;
  }
  if (std::abs(p.vol) > 16) {
    error = "a patch's volume is outside -16..16";
    return false;
  }
  // Levels this close to zero sound as silence, and every sample they touch would be denormal.
  for (double* level : {&p.vol, &p.s, &p.decay, &p.lowpass}) *level = Flush(*level);
  return true;
}

std::int64_t EventLength(const ScorePatch& p, int rate) {
  switch (p.type) {
    case ScorePatch::Type::Tone:
      return static_cast<std::int64_t>((p.dur + p.r) * rate);
    case ScorePatch::Type::Noise:
      return static_cast<std::int64_t>(p.dur * rate);
    case ScorePatch::Type::Kick:
      return static_cast<std::int64_t>(0.22 * rate);
  }
  return 0;
}

constexpr int kSineSize = 4096;

// One turn of a sine, read with linear steps between entries, as the content tools read it.
const std::vector<double>& SineTable() {
  static const std::vector<double> table = [] {
    std::vector<double> t(kSineSize + 1);
    for (int i = 0; i <= kSineSize; ++i) t[static_cast<std::size_t>(i)] = std::sin(kTau * i / kSineSize);
    return t;
  }();
  return table;
}

// One sample of a wave at phase p, 0 <= p < 1.
template <ScorePatch::Wave W>
double Osc(double p) {
  if constexpr (W == ScorePatch::Wave::Sine) {
    const double x = p * kSineSize;
    const auto i = static_cast<std::size_t>(x);
    const std::vector<double>& t = SineTable();
    return t[i] + (t[i + 1] - t[i]) * (x - static_cast<double>(i));
  }
  if constexpr (W == ScorePatch::Wave::Square) return p < 0.5 ? 1.0 : -1.0;
  if constexpr (W == ScorePatch::Wave::Pulse) return p < 0.25 ? 1.0 : -1.0;
  if constexpr (W == ScorePatch::Wave::Tri) return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
  if constexpr (W == ScorePatch::Wave::Saw) return 2 * p - 1;
}

double Adsr(double t, const ScorePatch& p) {
  if (t < p.a) return t / p.a;
  if (t < p.a + p.d) return 1 - (1 - p.s) * (t - p.a) / p.d;
  if (t < p.dur) return p.s;
  if (t < p.dur + p.r) return p.s * (1 - (t - p.dur) / p.r);
  return 0.0;
}

using Voice = ScoreRenderer::Voice;

// The mix is kept in blocks of 1 MB, so it is made and given back a block at a time: neither a
// frame that starts a render nor the one that ends it pays for the memory of a whole long loop.
constexpr int kBlockShift = 18;
constexpr std::size_t kBlockSize = std::size_t{1} << kBlockShift;

struct MixRef {
  std::vector<std::vector<float>>& blocks;
  std::size_t n;  // samples
};

// Calls `add(slot)` with the mix's slot of each of the next `count` samples from the voice's place,
// a run within one block at a time, wrapping at the loop's end.
template <class Add>
void ForEachSlot(Voice& v, std::int64_t count, MixRef mix, Add add) {
  while (count > 0) {
    float* block = mix.blocks[v.at >> kBlockShift].data();
    const std::size_t first = v.at & (kBlockSize - 1);
    const std::size_t run = std::min({static_cast<std::size_t>(count), kBlockSize - first, mix.n - v.at});
    for (std::size_t k = first; k < first + run; ++k) add(block[k]);
    v.at += run;
    if (v.at == mix.n) v.at = 0;
    count -= static_cast<std::int64_t>(run);
  }
}

// Adds `count` samples of a tone's event to the mix from the voice's place, as the tools compute
// them: the phase steps on by freq / rate each sample and wraps to 0..1. (The voice's state is
// copied to locals, which the compiler keeps in registers since no slot can alias them.)
template <ScorePatch::Wave W>
void AddTone(const ScorePatch& p, double r, Voice& v, std::int64_t count, MixRef mix) {
  std::int64_t next = v.next;
  double ph = v.ph;
  const double step = v.step;
  ForEachSlot(v, count, mix, [&](float& slot) {
    const double t = static_cast<double>(next++) / r;
    ph += step;
    if (ph >= 1.0) ph -= std::floor(ph);
    AddToSlot(slot, Flush(Flush(Osc<W>(ph) * Adsr(t, p)) * p.vol));
  });
  v.next = next;
  v.ph = ph;
}

void AddNoise(const ScorePatch& p, double r, Voice& v, std::int64_t count, MixRef mix) {
  std::int64_t next = v.next;
  std::uint32_t x = v.x;
  double y = v.y;
  ForEachSlot(v, count, mix, [&](float& slot) {
    const double t = static_cast<double>(next++) / r;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const double u = -1.0 + 2.0 * (static_cast<double>(x) / 4294967296.0);
    y = Flush(y + p.lowpass * (u - y));
    AddToSlot(slot, Flush(Flush(y * Flush(std::exp(-p.decay * t))) * p.vol));
  });
  v.next = next;
  v.x = x;
  v.y = y;
}

void AddKick(const ScorePatch& p, double r, Voice& v, std::int64_t count, MixRef mix) {
  std::int64_t next = v.next;
  double ph = v.ph;
  ForEachSlot(v, count, mix, [&](float& slot) {
    const double t = static_cast<double>(next++) / r;
    ph += (50 + 110 * std::exp(-t * 30)) / r;
    AddToSlot(slot, Flush(std::sin(kTau * ph) * std::exp(-t * 14) * p.vol));
  });
  v.next = next;
  v.ph = ph;
}

std::int64_t SampleCost(const ScorePatch& p) {
  switch (p.type) {
    case ScorePatch::Type::Tone:
      return kScoreToneCost;
    case ScorePatch::Type::Noise:
      return kScoreNoiseCost;
    case ScorePatch::Type::Kick:
      return kScoreKickCost;
  }
  return 1;
}

std::int64_t LevelCost(const Score& s) {
  std::int64_t cost = kScoreLevelCost;
  for (const ScorePost& step : s.post) cost += step.limit ? kScoreLimitCost : kScoreGainCost;
  return cost;
}

std::int16_t Quantise(double v) {
  const double x = v * 32767;
  if (std::isnan(x)) return 0;
  return static_cast<std::int16_t>(std::clamp(x, -32767.0, 32767.0));  // truncates toward zero
}

}  // namespace

std::optional<Score> ParseScore(std::string_view text, std::string& error) {
  if (text.size() > kScoreMaxFileBytes) {
    error = "larger than " + std::to_string(kScoreMaxFileBytes) + " bytes";
    return std::nullopt;
  }
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "not a JSON object";
    return std::nullopt;
  }
  if (Text(j, "format") != "tarrowby-score" || !j.contains("version") || j["version"] != 1) {
    error = "not a version 1 score";
    return std::nullopt;
  }
  Score s;
  const auto rate = j.find("rate");
  const auto samples = j.find("samples");
  if (rate == j.end() || !rate->is_number_integer() || *rate < 8000 || *rate > 48000) {
    error = "'rate' must be a whole number of samples per second from 8000 to 48000";
    return std::nullopt;
  }
  s.rate = rate->get<int>();
  if (samples == j.end() || !samples->is_number_integer() || *samples < 1 ||
      *samples > static_cast<std::int64_t>(kScoreMaxSeconds) * s.rate) {
    error = "'samples' must be a whole number from 1 to 10 minutes of samples";
    return std::nullopt;
  }
  s.samples = samples->get<std::int64_t>();
  const auto patches = j.find("patches");
  const auto events = j.find("events");
  const auto post = j.find("post");
  if (patches == j.end() || !patches->is_array() || patches->size() > kScoreMaxPatches || events == j.end() ||
      !events->is_array() || events->size() > kScoreMaxEvents || post == j.end() || !post->is_array() ||
      post->size() > 32) {
    error = "'patches' (at most 4096), 'events' (at most 200000) and 'post' (at most 32) must be lists";
    return std::nullopt;
  }
  for (const auto& pj : *patches) {
    ScorePatch p;
    if (!ParsePatch(pj, p, error)) return std::nullopt;
    s.patches.push_back(p);
  }
  s.events.reserve(events->size());
  for (const auto& ej : *events) {
    if (!ej.is_array() || ej.size() != 3 || !ej[0].is_number_integer() || !ej[1].is_number_integer() ||
        !ej[2].is_number_integer() || ej[0] < 0 || ej[0] >= s.samples || ej[1] < 0 || ej[1] >= s.patches.size()) {
      error = "an event is not [start inside the loop, patch number, value]";
      return std::nullopt;
    }
    ScoreEvent e{ej[0].get<std::int64_t>(), ej[1].get<std::uint32_t>(), ej[2].get<std::int64_t>()};
    const ScorePatch& p = s.patches[e.patch];
    if (p.type == ScorePatch::Type::Tone && (e.value < 0 || e.value > 127)) {
      error = "a tone's note is outside 0..127";
      return std::nullopt;
    }
    s.work += EventLength(p, s.rate);
    if (s.work > kScoreMaxWork) {
      error = "the events add more samples than a score may";
      return std::nullopt;
    }
    s.events.push_back(e);
  }
  for (const auto& oj : *post) {
    if (!oj.is_array() || oj.size() != 2 || !oj[0].is_string() || !oj[1].is_number() ||
        !std::isfinite(oj[1].get<double>())) {
      error = "a post step is not [\"gain\" or \"limit\", number]";
      return std::nullopt;
    }
    const std::string op = oj[0].get<std::string>();
    ScorePost step{op == "limit", oj[1].get<double>()};
    if ((op != "gain" && op != "limit") || (step.limit && !(step.x > 0)) || std::abs(step.x) > 1e6) {
      error = "a post step is not a gain or a limit above 0";
      return std::nullopt;
    }
    if (!(std::abs(step.x) >= kTiny)) step = ScorePost{false, 0};  // a limit as close to zero silences too
    s.post.push_back(step);
  }
  return s;
}

std::int64_t ScoreRenderWork(const Score& s) {
  std::int64_t work = s.samples * (kScoreClearCost + LevelCost(s));
  for (const ScoreEvent& e : s.events) {
    const ScorePatch& p = s.patches[e.patch];
    work += EventLength(p, s.rate) * SampleCost(p);
  }
  return work;
}

ScoreRenderer::ScoreRenderer(std::shared_ptr<const Score> score) : score_(std::move(score)) {}

bool ScoreRenderer::Step(std::int64_t& budget) {
  const Score& s = *score_;
  const auto n = static_cast<std::size_t>(s.samples);
  // How many samples of work costing `cost` each fit in what is left of the budget (at least one).
  auto fit = [&](std::int64_t cost) { return std::max<std::int64_t>(budget / cost, 1); };
  while (!done_ && budget > 0) {
    if (cleared_ < n) {
      if (mix_.empty() || mix_.back().size() == kBlockSize) {
        mix_.emplace_back();
        mix_.back().reserve(std::min(kBlockSize, n - cleared_));
      }
      std::vector<float>& block = mix_.back();
      const std::size_t count =
          std::min({static_cast<std::size_t>(fit(kScoreClearCost)), kBlockSize - block.size(), n - cleared_});
      block.resize(block.size() + count, 0.0f);
      cleared_ += count;
      budget -= static_cast<std::int64_t>(count) * kScoreClearCost;
      continue;
    }
    if (!inEvent_ && nextEvent_ < s.events.size()) {
      // Events are summed one after another in file order, as the tools sum them.
      const ScoreEvent& e = s.events[nextEvent_];
      const ScorePatch& p = s.patches[e.patch];
      voice_ = Voice{};
      voice_.length = std::max<std::int64_t>(EventLength(p, s.rate), 0);
      voice_.at = static_cast<std::size_t>(e.start);
      if (p.type == ScorePatch::Type::Tone)
        voice_.step = 440.0 * std::pow(2.0, static_cast<double>(e.value - 69) / 12.0) / s.rate;
      // xorshift32, seeded as the content tools seed it.
      voice_.x = static_cast<std::uint32_t>(e.value) * 2654435761u + 0x9E3779B9u;
      if (voice_.x == 0) voice_.x = 1;
      inEvent_ = true;
      --budget;
      continue;
    }
    if (inEvent_) {
      const ScorePatch& p = s.patches[s.events[nextEvent_].patch];
      const std::int64_t cost = SampleCost(p);
      const std::int64_t count = std::min(fit(cost), voice_.length - voice_.next);
      const double r = s.rate;
      switch (p.type) {
        case ScorePatch::Type::Tone: {
          // One loop per wave, so the wave is not chosen again for every sample; in the order of Wave.
          using W = ScorePatch::Wave;
          static constexpr void (*kTones[])(const ScorePatch&, double, Voice&, std::int64_t, MixRef) = {
              AddTone<W::Sine>, AddTone<W::Square>, AddTone<W::Pulse>, AddTone<W::Tri>, AddTone<W::Saw>};
          kTones[static_cast<std::size_t>(p.wave)](p, r, voice_, count, MixRef{mix_, n});
          break;
        }
        case ScorePatch::Type::Noise:
          AddNoise(p, r, voice_, count, MixRef{mix_, n});
          break;
        case ScorePatch::Type::Kick:
          AddKick(p, r, voice_, count, MixRef{mix_, n});
          break;
      }
      budget -= count * cost;
      if (voice_.next == voice_.length) {
        inEvent_ = false;
        ++nextEvent_;
      }
      continue;
    }
    // Levelling and quantising, sample by sample (every sample takes the steps in order).
    if (out_.capacity() < n) out_.reserve(n);
    const std::size_t end = std::min(n, nextSample_ + static_cast<std::size_t>(fit(LevelCost(s))));
    out_.resize(end);
    for (std::size_t i = nextSample_; i < end; ++i) {
      double v = mix_[i >> kBlockShift][i & (kBlockSize - 1)];
      for (const ScorePost& step : s.post) v = Flush(step.limit ? step.x * std::tanh(v / step.x) : v * step.x);
      out_[i] = Quantise(v);
    }
    budget -= static_cast<std::int64_t>(end - nextSample_) * LevelCost(s);
    nextSample_ = end;
    for (std::size_t b = nextSample_ >> kBlockShift; b-- > 0 && !mix_[b].empty();)
      std::vector<float>().swap(mix_[b]);  // levelled: given back
    if (nextSample_ == n) {
      done_ = true;
      mix_.clear();
    }
  }
  return done_;
}

std::size_t ScoreRenderer::HeldBytes() const {
  std::size_t bytes = out_.capacity() * sizeof(std::int16_t);
  for (const std::vector<float>& block : mix_) bytes += block.capacity() * sizeof(float);
  return bytes;
}

std::vector<std::int16_t> ScoreRenderer::TakeSamples() { return done_ ? std::move(out_) : std::vector<std::int16_t>(); }

std::vector<std::int16_t> RenderScore(const Score& score) {
  ScoreRenderer r(std::make_shared<const Score>(score));
  std::int64_t budget = std::numeric_limits<std::int64_t>::max();
  r.Step(budget);
  return r.TakeSamples();
}

}  // namespace tb
