// Position queries in rooms of 1,000 and 10,000 instances spread over a
// 4,000 by 4,000 room: instance_place against an object and against all
// instances (both through the collision tree), against one instance id
// (the direct walk), and place_free (solid instances, through the tree).
// The instances have no masks, so each query measures the search.
#include <benchmark/benchmark.h>

#include "bench/support/collision_room.h"
#include "runner/core/script/target_services.h"
#include "runner/world/instances/collision_queries.h"

namespace {

using collision_bench::Bees;
using collision_bench::kBee;

template <typename Query>
void RunQueries(benchmark::State& state, Query query) {
  collision_bench::Run(state, Bees::kSolidUnmasked, query);
}

void BM_InstancePlaceObject(benchmark::State& state) {
  RunQueries(state, [](CInstance* self, float x, float y) {
    return Command_InstancePlace(self, x, y, kBee) != nullptr;
  });
}
BENCHMARK(BM_InstancePlaceObject)->Arg(1000)->Arg(10000);

void BM_InstancePlaceAll(benchmark::State& state) {
  RunQueries(state, [](CInstance* self, float x, float y) {
    return Command_InstancePlace(self, x, y, TARGET_ALL) != nullptr;
  });
}
BENCHMARK(BM_InstancePlaceAll)->Arg(1000)->Arg(10000);

void BM_InstancePlaceId(benchmark::State& state) {
  RunQueries(state, [](CInstance* self, float x, float y) {
    return Command_InstancePlace(self, x, y, 100001) != nullptr;
  });
}
BENCHMARK(BM_InstancePlaceId)->Arg(1000)->Arg(10000);

void BM_PlaceFree(benchmark::State& state) {
  RunQueries(state, [](CInstance* self, float x, float y) {
    return Command_PlaceFree(self, x, y);
  });
}
BENCHMARK(BM_PlaceFree)->Arg(1000)->Arg(10000);

}  // namespace
