/*
 * Draws all random numbers from one shared 64-bit Mersenne Twister, so a repeated run must make
 * the same draws in the same order to get the same results.
 */
#include "engine/core/random.h"

#include "engine/core/reset.h"

namespace tb {
namespace {
std::mt19937_64 g_engine{12345};
const bool kRandomReset = RegisterOnce([] { g_engine.seed(12345); });
}  // namespace

std::mt19937_64& Random::Engine() { return g_engine; }
void Random::Seed(std::uint64_t seed) { g_engine.seed(seed); }

int Random::Range(int minInclusive, int maxExclusive) {
  // An empty range returns without drawing, so the sequence does not advance.
  if (maxExclusive <= minInclusive) return minInclusive;
  // Draw by hand instead of std::uniform_int_distribution so results agree on every standard library.
  std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  return static_cast<int>(minInclusive + static_cast<std::int64_t>(g_engine() % span));
}

// Keeps the top 24 bits, which a float holds exactly.
float Random::Value() { return static_cast<float>(g_engine() >> 40) / static_cast<float>((1ull << 24) - 1); }

float Random::RangeF(float min, float max) { return min + (max - min) * Value(); }

}  // namespace tb
