// The audio's rows in the loader's chunk registry and its entries in the
// world's audio table.
#include "runner/audio/audio_install.h"

#include "runner/audio/audio_chunks.h"
#include "runner/audio/audio_main.h"
#include "runner/audio/audio_playback.h"
#include "runner/data/audio_services.h"
#include "runner/data/chunk_handlers.h"

namespace {

// "AUDO" holds the entries of the default group.
bool DefaultGroupEntries(const DataImage& image, uint64_t body, uint64_t length) {
  return Audio_WAVs(image, body, length, 0);
}

// The audio starts and is prepared after the rooms.
bool StartAudio() {
  Audio_Init();
  Audio_Prepare();
  return true;
}

// "AGRP" is read only while the options enable audio.
constexpr ChunkHandler kChunkRows[] = {
    {.tag = "SOND", .load = Audio_Load, .prepare = StartAudio},
    {.tag = "AGRP", .load = AudioGroup_Load},
    {.tag = "AUDO", .load = DefaultGroupEntries},
};

}  // namespace

void Audio_InstallServices() {
  ChunkHandlers_Register(kChunkRows);
  g_AudioServices.stop_all = Audio_StopAll;
  g_AudioServices.find_sound = Audio_FindByName;
}
