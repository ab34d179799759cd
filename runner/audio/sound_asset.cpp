// Sound records: their start values and release.
#include "runner/audio/sound_asset.h"

#include "runner/audio/kkopenal.h"
#include "runner/base/memory_manager.h"

// All fields start at zero or null; then gain and pitch get 1, sample_buffer gets the -1 that
// means none, and channel_count gets 1.
void Sound_InitRecord(SoundAsset* s) {
  *s = SoundAsset{};
  s->gain = 1.0f;
  s->pitch = 1.0f;
  s->sample_buffer = -1;
  s->channel_count = 1;
}

void Sound_ReleaseBuffer(SoundAsset* s) {
  // alIsBuffer keeps -1 and any name that is not a buffer away from alDeleteBuffers.
  if (alIsBuffer(s->sample_buffer)) alDeleteBuffers(1, &s->sample_buffer);
  s->sample_buffer = -1;
}

void Sound_FreeRecord(SoundAsset* s) {
  MemoryManager::Free(s->file_name);
  s->file_name = nullptr;
  MemoryManager::Free(s->stream_path);
  s->stream_path = nullptr;
  Sound_ReleaseBuffer(s);
  s->queue_voice = nullptr;
}
