// Position queries in rooms of 1,000 and 10,000 instances spread over a
// 4,000 by 4,000 room: instance_place against an object and against all
// instances (both through the collision tree), against one instance id
// (the direct walk), and place_free (solid instances, through the tree).
// The instances have no masks, so each query measures the search.
#include <benchmark/benchmark.h>

#include "runner/base/memory_manager.h"
#include "runner/base/random.h"
#include "runner/foundation/gc.h"
#include "runner/foundation/gc_container.h"
#include "runner/instances/collision_queries.h"
#include "runner/instances/instance.h"
#include "runner/script/target_services.h"
#include "tests/support/instance_test_support.h"

namespace {

constexpr int32_t kMover = 1, kBee = 2;

class Room {
 public:
  explicit Room(int32_t bees) {
    MemoryManager::EnablePools();
    GC_SetThreadedFreeing(false);
    test_support::AddObject(kMover, "obj_mover");
    test_support::AddObject(kBee, "obj_bee")->flags |= OBJECT_CLASS_SOLID;
    Object_LinkParents();
    g_pObjectContainer = new GCObjectContainer();
    Room_SetLastInstanceId(100000);
    g_CurrentRoom = &room_;
    Random_SetSeed(7);
    for (int32_t k = 0; k < bees; ++k) {
      room_.AddInstanceAtDepth(float(Random_Int(4000)), float(Random_Int(4000)), 0, kBee);
    }
    self = room_.AddInstanceAtDepth(0, 0, 0, kMover);
  }
  ~Room() {
    g_pObjectContainer = nullptr;
    test_support::FreeInstancesAndRoom();
    GC_CollectCore(4, 0, true);
  }
  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;

  CInstance* self = nullptr;

 private:
  CRoom room_;
};

template <typename Query>
void RunQueries(benchmark::State& state, Query query) {
  Room room(int32_t(state.range(0)));
  // The first query puts the object's instances into the tree.
  int32_t found = query(room.self, 0.0f, 0.0f) ? 1 : 0;
  float x = 0.0f;
  for (auto _ : state) {
    x = x >= 3990.0f ? 0.0f : x + 7.0f;
    found += query(room.self, x, 4000.0f - x) ? 1 : 0;
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations());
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
