// The run's seeded random source. Integer draws are half-open: Range(a, b) returns a..b-1
// (a when b <= a). Seeded from --seed, so a headless run with the same seed plays the same game.
#pragma once

#include <cstdint>
#include <random>

namespace tb {

class Random {
 public:
  static void Seed(std::uint64_t seed);
  static int Range(int minInclusive, int maxExclusive);
  // Float in [min, max].
  static float RangeF(float min, float max);
  static float Value();  // [0, 1]

 private:
  static std::mt19937_64& Engine();
};

}  // namespace tb
