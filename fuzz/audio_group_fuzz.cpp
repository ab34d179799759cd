// Fuzz target of the audio-group file: each input is the file of group 1
// of a small game whose group holds a sound of every kind. The file is
// checked, its entries bound to the sounds, every bound sound prepared (on
// this thread: the load thread is refused), the load finished, and the
// group unloaded again. Nothing may read outside the input, crash or leak.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/audio_group_fuzz_game.h"
#include "fuzz/fuzz_setup.h"
#include "runner/audio/alc_device.h"
#include "runner/audio/audio_groups.h"
#include "runner/audio/audio_install.h"
#include "runner/audio/audio_main.h"
#include "runner/audio/kkopenal.h"
#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/data/chunk_handlers.h"
#include "runner/data/chunk_walk.h"
#include "runner/io/request_context.h"

namespace {

std::vector<uint8_t> g_game;

bool NoThread(ThreadObject*, int (*)(ThreadObject*), void*, const char*, int) { return false; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_QuietConsoles();
  Audio_InstallServices();
  alcMakeContextCurrent(alcCreateContext(new ALCdevice_struct()));
  datafile::DataFileWriter writer;
  datafile::WriteSounds(writer, audio_group_fuzz::Sounds(), {"default", "fuzzed"});
  g_game = writer.Finish();
  const DataImage game{g_game.data(), g_game.size()};
  ChunkWalk walk(game);
  ChunkHeader chunk;
  while (walk.Next(&chunk)) {
    if (!Chunk_Is(chunk, "SOND") && !Chunk_Is(chunk, "AGRP")) continue;
    const ChunkHandler* rows = nullptr;
    const int32_t count = ChunkHandlers_ForTag(chunk.tag, &rows);
    for (int32_t i = 0; i < count; ++i) {
      if (rows[i].load != nullptr) rows[i].load(game, chunk.body, chunk.length);
    }
  }
  g_Audio.enabled = true;
  Audio_Prepare();
  AudioGroups_SetThreadStart(NoThread);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // The block shape the file is read into: size + 1 bytes, the last 0.
  auto* image = static_cast<uint8_t*>(MM_AllocNoZero(size + 1));
  std::memcpy(image, data, size);
  image[size] = 0;
  if (AudioGroup_LoadImage(AudioGroups_Get(1), image, int32_t(size), "audiogroup1.dat")) {
    AudioGroup_Update();
    AudioGroup_Unload(1);
    AudioGroup_Update();
  }
  // The load's event and its map.
  HttpRequests_FreeAll();
  alGetError();
  return 0;
}
