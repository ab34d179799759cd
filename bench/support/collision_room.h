// The collision benchmarks' room: obj_bee instances at seeded random spots
// over 4,000 by 4,000 and one obj_mover at the origin, and the loop that
// runs a position query from spot to spot across it.
#pragma once

#include <benchmark/benchmark.h>

#include "runner/base/memory_manager.h"
#include "runner/base/random.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/instances/object_class.h"
#include "tests/support/instance_test_support.h"

namespace collision_bench {

constexpr int32_t kMover = 1, kBee = 2;
constexpr int32_t kBoxSprite = 0;

// Solid bees without masks measure the search alone; bees and mover with
// 16 x 16 box masks measure the per-instance tests too.
enum class Bees { kSolidUnmasked, kBoxMasked };

inline bool FindBox(int32_t sprite, InstanceSprite* out) {
  if (sprite != kBoxSprite) return false;
  *out = {1, 8, 8, 0, 0, 15, 15, false, false};
  return true;
}

class Room {
 public:
  Room(int32_t bees, Bees kind) {
    MemoryManager::EnablePools();
    GC_SetThreadedFreeing(false);
    const bool masked = kind == Bees::kBoxMasked;
    if (masked) g_InstanceSpriteServices.find = FindBox;
    test_support::AddObject(kMover, "obj_mover");
    CObjectClass* bee_object = test_support::AddObject(kBee, "obj_bee");
    if (!masked) bee_object->flags |= OBJECT_CLASS_SOLID;
    Object_LinkParents();
    g_pObjectContainer = new GCObjectContainer();
    Room_SetLastInstanceId(100000);
    g_CurrentRoom = &room_;
    Random_SetSeed(7);
    for (int32_t k = 0; k < bees; ++k) {
      CInstance* bee =
          room_.AddInstanceAtDepth(float(Random_Int(4000)), float(Random_Int(4000)), 0, kBee);
      if (masked) bee->SetSpriteIndex(kBoxSprite);
    }
    self = room_.AddInstanceAtDepth(0, 0, 0, kMover);
    if (masked) self->SetSpriteIndex(kBoxSprite);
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

// The query from the mover at spots along the room's anti-diagonal, in a
// room of state.range(0) bees.
template <typename Query>
void Run(benchmark::State& state, Bees kind, Query query) {
  Room room(int32_t(state.range(0)), kind);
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

}  // namespace collision_bench
