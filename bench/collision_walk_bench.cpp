// instance_place and collision_rectangle in rooms of 1,000 and 10,000
// instances with 16 x 16 box masks, spread over a 4,000 by 4,000 room:
// through the collision tree, and by a walk of the target's instances with
// the same per-instance test (what the query costs without the tree).
#include <benchmark/benchmark.h>

#include "runner/base/memory_manager.h"
#include "runner/base/random.h"
#include "runner/foundation/gc.h"
#include "runner/foundation/gc_container.h"
#include "runner/instances/collision_queries.h"
#include "runner/instances/instance.h"
#include "runner/instances/instance_commands.h"
#include "runner/instances/instance_sprite_services.h"
#include "runner/instances/object_class.h"
#include "runner/script/target_services.h"
#include "tests/support/instance_test_support.h"

namespace {

constexpr int32_t kMover = 1, kBee = 2;
constexpr int32_t kBoxSprite = 0;

bool FindBox(int32_t sprite, InstanceSprite* out) {
  if (sprite != kBoxSprite) return false;
  *out = {1, 8, 8, 0, 0, 15, 15, false, false};
  return true;
}

class Room {
 public:
  explicit Room(int32_t bees) {
    MemoryManager::EnablePools();
    GC_SetThreadedFreeing(false);
    g_InstanceSpriteServices.find = FindBox;
    test_support::AddObject(kMover, "obj_mover");
    test_support::AddObject(kBee, "obj_bee");
    Object_LinkParents();
    g_pObjectContainer = new GCObjectContainer();
    Room_SetLastInstanceId(100000);
    g_CurrentRoom = &room_;
    Random_SetSeed(7);
    for (int32_t k = 0; k < bees; ++k) {
      CInstance* bee =
          room_.AddInstanceAtDepth(float(Random_Int(4000)), float(Random_Int(4000)), 0, kBee);
      bee->SetSpriteIndex(kBoxSprite);
    }
    self = room_.AddInstanceAtDepth(0, 0, 0, kMover);
    self->SetSpriteIndex(kBoxSprite);
  }
  ~Room() {
    g_pObjectContainer = nullptr;
    test_support::FreeInstancesAndRoom();
    InstanceSpriteServices_Reset();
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
