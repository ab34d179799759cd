// instance_place and collision_rectangle in rooms of 1,000 and 10,000
// instances with 16 x 16 box masks, spread over a 4,000 by 4,000 room:
// through the collision tree, and by a walk of the target's instances with
// the same per-instance test (what the query costs without the tree).
#include <benchmark/benchmark.h>

#include "bench/support/collision_room.h"
#include "runner/core/script/target_services.h"
#include "runner/world/instances/collision_queries.h"
#include "runner/world/instances/instance_commands.h"
#include "runner/world/instances/object_class.h"

namespace {

using collision_bench::Bees;
using collision_bench::kBee;

template <typename Query>
void RunQueries(benchmark::State& state, Query query) {
  collision_bench::Run(state, Bees::kBoxMasked, query);
}

// The direct branch's loop over the object's instances.
template <typename Test>
bool WalkBees(Test test) {
  const CObjectClass* bees = Object_FindByIndex(kBee);
  for (const ObjectInstanceNode* n = bees->all_instances.head; n != nullptr; n = n->next) {
    if (Instance_IsLive(n->instance) && test(n->instance)) return true;
  }
  return false;
}

void BM_InstancePlaceTree(benchmark::State& state) {
  RunQueries(state, [](CInstance* self, float x, float y) {
    return Command_InstancePlace(self, x, y, kBee) != nullptr;
  });
}
BENCHMARK(BM_InstancePlaceTree)->Arg(1000)->Arg(10000);

void BM_InstancePlaceWalk(benchmark::State& state) {
  RunQueries(state, [](CInstance* self, float x, float y) {
    const float old_x = self->x;
    const float old_y = self->y;
    self->SetPosition(x, y);
    const bool hit = WalkBees([self](CInstance* i) { return i->CollisionInstance(self, true, true); });
    self->SetPosition(old_x, old_y);
    return hit;
  });
}
BENCHMARK(BM_InstancePlaceWalk)->Arg(1000)->Arg(10000);

void BM_CollisionRectangleTree(benchmark::State& state) {
  RunQueries(state, [](CInstance* self, float x, float y) {
    return Command_CollisionRectangle(self, x, y, x + 40.0f, y + 24.0f, kBee, true, true) !=
           nullptr;
  });
}
BENCHMARK(BM_CollisionRectangleTree)->Arg(1000)->Arg(10000);

void BM_CollisionRectangleWalk(benchmark::State& state) {
  RunQueries(state, [](CInstance*, float x, float y) {
    return WalkBees([x, y](CInstance* i) {
      return i->CollisionRectangle(x, y, x + 40.0f, y + 24.0f, true);
    });
  });
}
BENCHMARK(BM_CollisionRectangleWalk)->Arg(1000)->Arg(10000);

}  // namespace
