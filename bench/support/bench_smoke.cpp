// The smoke run's switch, and its cut of fixed iteration counts: every
// benchmark program links with --wrap on Benchmark::Iterations (see
// bench/CMakeLists.txt), so each registration's Iterations(n) comes here
// and asks for one iteration in the smoke run, with no change to the
// registrations themselves.
#include "bench/support/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

bool BenchSmoke_Active() {
  static const bool active = [] {
    const char* value = std::getenv("RUNNER_BENCH_SMOKE");
    return value != nullptr && value[0] != '\0' && value[0] != '0';
  }();
  return active;
}

using benchmark::IterationCount;
using benchmark::internal::Benchmark;

extern "C" Benchmark* __real__ZN9benchmark8internal9Benchmark10IterationsEl(Benchmark* b,
                                                                            IterationCount n);

extern "C" Benchmark* __wrap__ZN9benchmark8internal9Benchmark10IterationsEl(Benchmark* b,
                                                                            IterationCount n) {
  return __real__ZN9benchmark8internal9Benchmark10IterationsEl(b, BenchSmoke_Active() ? 1 : n);
}
