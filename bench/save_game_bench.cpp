// A saved game of 1,000 instances with 10 variables each, saved into a
// buffer and loaded back, against the same bytes written by one loop of
// buffer writes, side by side; the second reports how many times longer
// the save and load take.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdint>
#include <cstring>

#include "bench/support/bench_game.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/io/buffer.h"
#include "runner/views/saves/game_save.h"
#include "runner/views/views_install.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_table.h"

namespace {

constexpr int32_t kInstances = 1000;
constexpr int32_t kVariables = 10;

double g_save_load_ns = 0;
int32_t g_stream_bytes = 0;

// CPU time of this thread: the ratio holds on a busy machine.
double CpuNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// One live room, current, with a layer and the instances on it.
void MakeGame() {
  static bool made = false;
  if (made) return;
  made = true;
  bench_game::PrepareRunner();
  Views_InstallServices();
  Object_Init();
  const int32_t object = Object_AddInternal();
  LiveRooms_SetLength(1);
  LiveRooms.items[0] = new CRoom();
  g_CurrentRoom = LiveRooms.items[0];
  g_CurrentRoomIndex = 0;
  CLayer* layer = LayerManager_CreateLayer(g_CurrentRoom, 100, "things");
  for (int32_t k = 0; k < kInstances; ++k) {
    CInstance* i = g_CurrentRoom->AddInstanceOnLayer(float(k % 40) * 8, float(k / 40) * 8, layer, object);
    for (int32_t v = 0; v < kVariables; ++v) RValue_SetReal(i->GetOrCreateSlot(v), k * 0.5 + v);
  }
}

void BM_SaveAndLoadGame(benchmark::State& state) {
  MakeGame();
  const int32_t buffer = Buffer_Create(1 << 16, BUFFER_GROW, 1);
  const double start = CpuNanoseconds();
  for (auto _ : state) {
    Buffer_Get(buffer)->Seek(BUFFER_SEEK_START, 0);
    SaveGame_ToBuffer(buffer);
    g_stream_bytes = Buffer_Get(buffer)->position;
    LoadGame_QueueBuffer(buffer);
    const bool loaded = LoadGame_RunQueued();
    benchmark::DoNotOptimize(loaded);
  }
  g_save_load_ns = (CpuNanoseconds() - start) / double(state.iterations());
  Buffer_Free(buffer);
  state.counters["stream_bytes"] = g_stream_bytes;
}
BENCHMARK(BM_SaveAndLoadGame)->Unit(benchmark::kMicrosecond);

// As many bytes as the saved stream, one 32-bit value per write.
void BM_SameBytesBufferWriteLoop(benchmark::State& state) {
  MakeGame();
  const int32_t words = g_stream_bytes > 0 ? g_stream_bytes / 4 : kInstances * 100;
  const int32_t buffer = Buffer_Create(1 << 16, BUFFER_GROW, 1);
  RValue value;
  RValue_SetReal(&value, 0);
  const double start = CpuNanoseconds();
  for (auto _ : state) {
    Buffer_Get(buffer)->Seek(BUFFER_SEEK_START, 0);
    for (int32_t w = 0; w < words; ++w) {
      value.real = double(w & 0xFFFF);
      Buffer_Write(buffer, BUFFER_S32, &value);
    }
    benchmark::DoNotOptimize(Buffer_Get(buffer)->data);
  }
  const double own = (CpuNanoseconds() - start) / double(state.iterations());
  if (g_save_load_ns > 0 && own > 0) state.counters["save_load_over_writes"] = g_save_load_ns / own;
  state.counters["stream_bytes"] = double(words) * 4;
  Buffer_Free(buffer);
}
BENCHMARK(BM_SameBytesBufferWriteLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
