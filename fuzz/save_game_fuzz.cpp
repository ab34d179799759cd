// Fuzz target of saved games: each input is a save stream queued for
// loading into a small running game and loaded as the frame start does.
// A stream the check refuses changes nothing; one it passes replaces the
// rooms and instances. Nothing may read outside the input, crash or leak;
// what a load left unreachable is collected after each input, so that the
// run's memory stays flat unless something really leaks.
#include <cstdint>
#include <cstring>

#include "fuzz/save_game_fuzz_game.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/script_exception.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  save_game_fuzz::StartGame();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const int32_t index = Buffer_Create(int32_t(size) + 1, BUFFER_GROW, 1);
  Buffer_WriteBytes(index, data, int32_t(size));
  if (LoadGame_QueueBuffer(index)) {
    try {
      LoadGame_RunQueued();
    } catch (const KKVSLException&) {
      // "Save game format has changed": a runtime error, before any change.
    }
  }
  Buffer_Free(index);
  GC_CollectCore(GC_GENERATION_COUNT - 1, 0, true);
  return 0;
}
