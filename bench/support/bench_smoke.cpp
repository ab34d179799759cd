// The smoke run's switch, read once from the environment.
#include "bench/support/bench_smoke.h"

#include <cstdlib>

bool BenchSmoke_Active() {
  static const bool active = [] {
    const char* value = std::getenv("RUNNER_BENCH_SMOKE");
    return value != nullptr && value[0] != '\0' && value[0] != '0';
  }();
  return active;
}
