// Heap allocations made by the benchmark binary: this binary's malloc, calloc, realloc and aligned
// allocations count themselves (operator new ends in malloc, so C++ and C allocations, Box2D's and
// stb's included, are all seen). Single counter for the process; read it around the timed loop.
#pragma once

#include <benchmark/benchmark.h>

namespace tb::bench {

// Allocations since the process started.
long long Allocations();

// Sets the counter "allocs" to the allocations per iteration since `startCount` (a value of
// Allocations() taken just before the timed loop).
void ReportAllocations(benchmark::State& state, long long startCount);

}  // namespace tb::bench
