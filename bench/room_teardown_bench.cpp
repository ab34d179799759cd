// Taking many instances out of a room: the room's end (a switch to an
// empty room frees the room and its instances), the destruction of every
// instance of one object followed by the purge, and the same for one of two
// objects whose instances alternate in their common parent's list. Each run
// fills an instance layer with state.range(0) instances made as scripts
// make them; the filling and the collection that frees the instances
// afterwards are not timed. The complexity fits should say linear. One
// room end is also timed with solid blocks that have a mask, so that each
// instance has an entry in the collision tree.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/bench_game.h"
#include "runner/core/foundation/gc.h"
#include "runner/world/instances/collision_tree.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_commands.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/rooms/instance_create.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "tools/datafile/data_file_writer.h"

namespace {

constexpr int32_t kBee = 0, kWasp = 1, kInsect = 2, kBlock = 3;
constexpr int32_t kHive = 0, kEmpty = 1;
constexpr int32_t kLayerId = 1;

std::vector<uint8_t> BuildGame() {
  datafile::DataFileWriter w;
  datafile::Header header;
  header.room_order = {kHive, kEmpty};
  w.Gen8(header);
  w.Strg();
  datafile::Object bee;
  bee.name = "obj_bee";
  bee.parent = kInsect;
  datafile::Object wasp;
  wasp.name = "obj_wasp";
  wasp.parent = kInsect;
  datafile::Object insect;
  insect.name = "obj_insect";
  datafile::Object block;
  block.name = "obj_block";
  block.solid = true;
  w.Objt({bee, wasp, insect, block});
  datafile::RoomRecord hive;
  hive.name = "rm_hive";
  hive.version = 2;
  datafile::RoomLayerRecord layer;
  layer.name = "Instances";
  layer.id = kLayerId;
  layer.kind = 2;
  hive.layers.push_back(layer);
  datafile::RoomRecord empty;
  empty.name = "rm_empty";
  empty.version = 2;
  w.Room({hive, empty});
  return w.Finish();
}

// The game loaded and its first room started, once for the program's
// life.
bool StartOnce() {
  static std::vector<uint8_t> image = BuildGame();
  static const bool started = [] {
    bench_game::PrepareRunner();
    if (!bench_game::LoadGame(&image)) return false;
    StartGame();
    return g_CurrentRoom != nullptr && g_CurrentRoomIndex == kHive;
  }();
  return started;
}

// The hive entered afresh and filled on a grid, with bees only or with
// bees and wasps in turn.
bool FillHive(int32_t count, bool wasps) {
  if (g_CurrentRoomIndex == kHive) SwitchRoom(kEmpty);
  SwitchRoom(kHive);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t object = wasps && k % 2 == 1 ? kWasp : kBee;
    if (Instance_CreateLayer(object, float(k % 1000), float(k / 1000), kLayerId) == nullptr) {
      return false;
    }
  }
  return g_CurrentRoom != nullptr && g_CurrentRoom->active.count == count;
}

void Collect() { GC_CollectGenerations(4); }

// The blocks' mask: a 16 x 16 box centred on the instance.
constexpr int32_t kBoxSprite = 0;

bool FindBox(int32_t sprite, InstanceSprite* out) {
  if (sprite != kBoxSprite) return false;
  *out = {1, 8, 8, 0, 0, 15, 15, false, false};
  return true;
}

// The hive entered afresh and filled with masked blocks on the grid, each
// with its entry in the collision tree.
bool FillHiveWithBlocks(int32_t count) {
  if (g_CurrentRoomIndex == kHive) SwitchRoom(kEmpty);
  SwitchRoom(kHive);
  for (int32_t k = 0; k < count; ++k) {
    CInstance* block = Instance_CreateLayer(kBlock, float(k % 1000), float(k / 1000), kLayerId);
    if (block == nullptr) return false;
    block->SetSpriteIndex(kBoxSprite);
  }
  CollisionTree_UpdateQueued();
  for (const CInstance* i = g_CurrentRoom->active.head; i != nullptr; i = i->room_next) {
    if ((i->instance_flags & INSTANCE_FLAG_IN_COLLISION_TREE) == 0) return false;
  }
  return g_CurrentRoom->active.count == count;
}

void BM_RoomEnd(benchmark::State& state) {
  if (!StartOnce()) return state.SkipWithError("the game does not start");
  const auto count = int32_t(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    if (!FillHive(count, false)) return state.SkipWithError("the hive is not filled");
    state.ResumeTiming();
    SwitchRoom(kEmpty);
    state.PauseTiming();
    Collect();
    state.ResumeTiming();
  }
  state.SetComplexityN(count);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RoomEnd)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_RoomEndWithTreeEntries(benchmark::State& state) {
  if (!StartOnce()) return state.SkipWithError("the game does not start");
  const auto count = int32_t(state.range(0));
  const InstanceSpriteServices before = g_InstanceSpriteServices;
  g_InstanceSpriteServices.find = FindBox;
  for (auto _ : state) {
    state.PauseTiming();
    if (!FillHiveWithBlocks(count)) {
      g_InstanceSpriteServices = before;
      return state.SkipWithError("the blocks are not in the tree");
    }
    state.ResumeTiming();
    SwitchRoom(kEmpty);
    state.PauseTiming();
    Collect();
    state.ResumeTiming();
  }
  g_InstanceSpriteServices = before;
  state.SetComplexityN(count);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RoomEndWithTreeEntries)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void DestroyBeesAndPurge(benchmark::State& state, bool wasps) {
  if (!StartOnce()) return state.SkipWithError("the game does not start");
  const auto count = int32_t(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    if (!FillHive(count, wasps)) return state.SkipWithError("the hive is not filled");
    state.ResumeTiming();
    Instance_DestroyTarget(nullptr, nullptr, kBee, true);
    g_CurrentRoom->PurgeDeletedInstances();
    state.PauseTiming();
    Collect();
    state.ResumeTiming();
  }
  state.SetComplexityN(count);
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_DestroyAllAndPurge(benchmark::State& state) { DestroyBeesAndPurge(state, false); }
BENCHMARK(BM_DestroyAllAndPurge)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Half the instances go; the wasps stay until the next run's room switch.
void BM_DestroyOneOfTwoAndPurge(benchmark::State& state) { DestroyBeesAndPurge(state, true); }
BENCHMARK(BM_DestroyOneOfTwoAndPurge)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// The collection that frees what the row above destroyed, timed alone: the
// order in which it gives cells back decides how scattered the next run's
// instances are, so its own cost belongs beside that row's.
void BM_CollectOneOfTwo(benchmark::State& state) {
  if (!StartOnce()) return state.SkipWithError("the game does not start");
  const auto count = int32_t(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    if (!FillHive(count, true)) return state.SkipWithError("the hive is not filled");
    Instance_DestroyTarget(nullptr, nullptr, kBee, true);
    g_CurrentRoom->PurgeDeletedInstances();
    state.ResumeTiming();
    Collect();
  }
  state.SetComplexityN(count);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CollectOneOfTwo)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// The memory floor beside the rows above: cells of an instance's size made
// one after another (as a room's filling makes them), then each read on
// `lines` of its cache lines and given back in the order made. No
// teardown can touch less of its instances, so this row's growth from 1k
// to 100k is what memory alone adds to each of the rows above.
void FloorTouchAndFree(benchmark::State& state, int32_t lines) {
  bench_game::PrepareRunner();
  const auto count = int32_t(state.range(0));
  std::vector<uint64_t*> cells(size_t(count), nullptr);
  uint64_t sum = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (auto& cell : cells) cell = static_cast<uint64_t*>(MM_Alloc(512));
    state.ResumeTiming();
    for (uint64_t* cell : cells) {
      for (int32_t line = 0; line < lines; ++line) sum += cell[line * 8];
      MemoryManager::Free(cell);
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetComplexityN(count);
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_FloorFree(benchmark::State& state) { FloorTouchAndFree(state, 0); }
BENCHMARK(BM_FloorFree)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Three lines: those a removal from the room reads of each instance.
void BM_FloorTouch3AndFree(benchmark::State& state) { FloorTouchAndFree(state, 3); }
BENCHMARK(BM_FloorTouch3AndFree)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
