// Layers at scale, over a writer-built game of one room with 5,000
// instances listed on 8 instance layers (625 each, the records grouped by
// layer as a room editor writes them): the room's start (the live copy,
// its instances made and tied to their layers' elements) and a frame in
// which 1,000 or all of them change depth far enough to move between
// dynamic layers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/script/variable_access.h"
#include "runner/data/data_file.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/room_ids.h"
#include "runner/world/rooms/pending_instances.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "runner/world/rooms/variables_game.h"
#include "tools/datafile/data_file_writer.h"

namespace {

constexpr int32_t kInstances = 5000;
constexpr int32_t kLayers = 8;
constexpr int32_t kFirstId = 100001;

std::vector<uint8_t> BuildGame() {
  datafile::DataFileWriter w;
  datafile::Header header;
  header.last_instance_id = kFirstId + kInstances;
  header.room_order = {0};
  w.Gen8(header);
  w.Strg();
  datafile::Object object;
  object.name = "obj_bee";
  w.Objt({object});
  datafile::RoomRecord room;
  room.name = "rm_hive";
  room.version = 2;
  for (int32_t k = 0; k < kLayers; ++k) {
    datafile::RoomLayerRecord layer;
    layer.name = "Instances_" + std::to_string(k);
    layer.id = k + 1;
    layer.kind = 2;
    layer.depth = k * 100;
    room.layers.push_back(layer);
  }
  for (int32_t k = 0; k < kInstances; ++k) {
    datafile::RoomInstanceEntry entry;
    entry.x = k % 640;
    entry.y = k / 640;
    entry.id = kFirstId + k;
    room.instances.push_back(entry);
    room.layers[size_t(k / (kInstances / kLayers))].instance_ids.push_back(entry.id);
  }
  w.Room({room});
  return w.Finish();
}

// Loads the game once; the image stays for the program's life, as the
// loader expects, with its one zero byte after the file.
bool LoadOnce() {
  static std::vector<uint8_t> image = BuildGame();
  static const bool loaded = [] {
    MemoryManager::EnablePools();
    GC_SetThreadedFreeing(false);
    Variable_BuiltIn_Init();
    const auto size = int32_t(image.size());
    image.push_back(0);
    const bool ok = ReadGameHeader(image.data(), size) && ProcessGameChunks(image.data(), size) &&
                    PrepareGame();
    if (!ok) std::fprintf(stderr, "the benchmark's game does not load\n");
    return ok;
  }();
  return loaded;
}

void EndAndCollect() {
  EndGame();
  Room_SetLastInstanceId(kFirstId + kInstances);
  GC_CollectCore(4, 0, true);
}

void BM_RoomStartOverEightLayers(benchmark::State& state) {
  if (!LoadOnce()) return state.SkipWithError("load");
  for (auto _ : state) {
    StartGame();
    state.PauseTiming();
    if (g_CurrentRoom == nullptr || g_CurrentRoom->layers.count != kLayers) {
      state.SkipWithError("the room did not start on its layers");
      break;
    }
    EndAndCollect();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RoomStartOverEightLayers)->Unit(benchmark::kMillisecond);

// Each frame state.range(0) movers swap between depths 1000 and 1040, far
// enough apart that each leaves its dynamic layer for the other's. The depth
// is set through its variable's setter, as scripts set it, so the listing of
// each change is timed with the deferred step that applies them.
void BM_FrameOfDepthChanges(benchmark::State& state) {
  if (!LoadOnce()) return state.SkipWithError("load");
  StartGame();
  const int32_t depth_row = Variable_BuiltIn_Find("depth");
  std::vector<CInstance*> movers;
  for (int32_t k = 0; k < state.range(0); ++k) {
    movers.push_back(Instance_FindByID(kFirstId + k * (kInstances / state.range(0))));
  }
  double depth = 1000.0;
  for (auto _ : state) {
    depth = depth == 1000.0 ? 1040.0 : 1000.0;
    RValue value;
    RValue_SetReal(&value, depth);
    for (CInstance* i : movers) Variable_SetValueDirect(i, depth_row, WHOLE_VALUE_INDEX, &value);
    ProcessPendingInstances();
  }
  if (double(movers[0]->depth) != depth) state.SkipWithError("the movers did not move");
  EndAndCollect();
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FrameOfDepthChanges)
    ->Arg(1000)
    ->Arg(kInstances)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace
