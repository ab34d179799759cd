// Instance against instance: two 64 x 64 disc sprites whose boxes overlap,
// tested with their precise masks (built from the frames' alpha) and with
// the bounding boxes only (the same sprites loaded without precision), over
// a cycle of offsets where four in five box overlaps are also mask hits
// (a miss scans the whole overlap, a hit stops at its first pixel).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/render/texture_table.h"
#include "runner/world/instances/instance.h"
#include "tests/support/instance_test_support.h"

namespace {

constexpr int32_t kSize = 64;
constexpr int32_t kObject = 1;

// An opaque disc filling the frame, R, G, B, A bytes.
std::vector<uint8_t> Disc() {
  std::vector<uint8_t> rgba(size_t(kSize) * kSize * 4, 0);
  const int32_t r = kSize / 2;
  for (int32_t y = 0; y < kSize; ++y) {
    for (int32_t x = 0; x < kSize; ++x) {
      const int32_t dx = x - r;
      const int32_t dy = y - r;
      if (dx * dx + dy * dy >= r * r) continue;
      uint8_t* p = &rgba[(size_t(y) * kSize + x) * 4];
      p[0] = 0xC0;
      p[3] = 0xFF;
    }
  }
  return rgba;
}

class Pair {
 public:
  explicit Pair(bool precise) {
    MemoryManager::EnablePools();
    GC_SetThreadedFreeing(false);
    SpriteCollision_InstallServices();
    test_support::AddObject(kObject, "obj_disc");
    Object_LinkParents();
    g_pObjectContainer = new GCObjectContainer();
    Room_SetLastInstanceId(100000);
    g_CurrentRoom = &room_;
    const int32_t sprite = Sprite_AddEmpty();
    SpriteLoadOptions options;
    options.precise = precise;
    options.remove_background = true;
    const std::vector<uint8_t> disc = Disc();
    Sprite_Get(sprite)->LoadFromImage(disc.data(), kSize, kSize, options);
    a = room_.AddInstanceAtDepth(0, 0, 0, kObject);
    b = room_.AddInstanceAtDepth(0, 0, 0, kObject);
    a->SetSpriteIndex(sprite);
    b->SetSpriteIndex(sprite);
  }
  ~Pair() {
    g_pObjectContainer = nullptr;
    test_support::FreeInstancesAndRoom();
    Sprite_Free();
    GR_Texture_FreeAll();
    GC_CollectCore(4, 0, true);
  }
  Pair(const Pair&) = delete;
  Pair& operator=(const Pair&) = delete;

  CInstance* a = nullptr;
  CInstance* b = nullptr;

 private:
  CRoom room_;
};

void RunPairs(benchmark::State& state, bool precise) {
  Pair pair(precise);
  // Offsets whose boxes overlap, from corner to corner.
  std::vector<float> offsets;
  for (int32_t dy = -60; dy <= 60; dy += 6) {
    for (int32_t dx = -60; dx <= 60; dx += 6) {
      offsets.push_back(float(dx));
      offsets.push_back(float(dy));
    }
  }
  size_t at = 0;
  int64_t hits = 0;
  for (auto _ : state) {
    pair.b->SetPosition(offsets[at], offsets[at + 1]);
    at = at + 2 < offsets.size() ? at + 2 : 0;
    hits += pair.a->CollisionInstance(pair.b, true, true) ? 1 : 0;
  }
  state.counters["hit share"] = double(hits) / double(state.iterations());
  state.SetItemsProcessed(state.iterations());
}

void BM_InstancePairPreciseMasks(benchmark::State& state) { RunPairs(state, true); }
BENCHMARK(BM_InstancePairPreciseMasks);

void BM_InstancePairBoxesOnly(benchmark::State& state) { RunPairs(state, false); }
BENCHMARK(BM_InstancePairBoxesOnly);

}  // namespace
