// The benchmarks' smoke run, which shows that every benchmark still runs
// without measuring anything: RUNNER_BENCH_SMOKE set in the environment to
// other than 0 (CI's step sets it; scripts/bench then runs only the first
// case of each benchmark and leaves out the LÖVE and Lua comparisons).
// Fixed iteration counts go through BenchSmoke_Iterations, and a benchmark
// whose one run is long cuts its own sizes with BenchSmoke_Pick.
#pragma once

#include <cstdint>

bool BenchSmoke_Active();

// `full`, or `smoke` in the smoke run.
inline int64_t BenchSmoke_Pick(int64_t full, int64_t smoke) {
  return BenchSmoke_Active() ? smoke : full;
}

// A fixed iteration count: `n`, or one in the smoke run.
inline int64_t BenchSmoke_Iterations(int64_t n) { return BenchSmoke_Pick(n, 1); }
