// The front end's start-up (sources, listener) and the preparation of the
// sounds' data: sample buffers for WAV sounds and for Ogg sounds decoded on
// load; compressed sounds keep their bytes for the Ogg manager.
#include "runner/audio/audio_groups.h"
#include "runner/audio/audio_main.h"
#include "runner/audio/audio_records.h"
#include "runner/audio/kkopenal.h"
#include "runner/audio/ogg_audio.h"
#include "runner/audio/sound_asset.h"
#include "runner/audio/sound_hardware.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/data/options.h"

// Brings the audio front end up and turns each sound asset's loaded bytes into what playback
// needs. Audio_Init starts the hardware layer and calls Audio_Start only when audio is neither
// switched off nor disabled in the options. Audio_Start makes the sources and places the listener
// at the origin, facing +z with +y up. Audio_Prepare lets the groups assign sounds first and then
// prepares each sound with group 0, while Audio_PrepareGroup prepares one group's sounds and
// counts each one on the group record. Sound_Prepare reads a 32-bit length ahead of the data and
// then decodes an Ogg sound at once, keeps compressed bytes for the Ogg manager, or builds a WAV
// sample buffer.
void Audio_Init() {
  SoundHardware_Init();
  if (g_NoAudio) {
    g_Audio.enabled = false;
    return;
  }
  g_Audio.enabled = g_GameOptions.audio_enabled;
  if (g_Audio.enabled) Audio_Start();
}

void Audio_Start() {
  g_AudioListener = AudioListener();
  Audio_CreateSources(g_Audio.voice_limit + 1);
  // Inverse-distance attenuation is set once as the model for every source.
  alDistanceModel(AL_INVERSE_DISTANCE);
  g_AudioListener.position[0] = g_AudioListener.position[1] = g_AudioListener.position[2] = 0.0f;
  g_AudioListener.at[0] = 0.0f;
  g_AudioListener.at[1] = 0.0f;
  g_AudioListener.at[2] = 1.0f;
  g_AudioListener.up[0] = 0.0f;
  g_AudioListener.up[1] = 1.0f;
  g_AudioListener.up[2] = 0.0f;
  AudioListener_Apply();
  Audio_CheckALError("Audio_Init");
}

void Audio_CreateSources(int32_t n) {
  g_Audio.source_count = n;
  g_Audio.voice_limit = n - 1;
  MemoryManager::Free(g_Audio.sources);
  g_Audio.sources = static_cast<int32_t*>(MM_Alloc(sizeof(int32_t) * uint64_t(n)));
  alGenSources(n, g_Audio.sources);
  // A failure is only reported; the channel setup below still runs.
  if (const int32_t code = alGetError()) {
    OutputConsole->Output("Error creating audio sources %d\n", code);
  }
  g_OggAudio.CreateChannels(4, n);
  g_Audio.voice_limit = n;
  Audio_CheckALError("Audio_CreateSources");
}

void Sound_Prepare(SoundAsset* s, int32_t group) {
  if (g_NoAudio || s->data == nullptr) return;
  // With groups, a sound is prepared only by the call for its own group; without groups, every
  // sound is forced into group 0, so the single Audio_Prepare pass covers them all.
  if (AudioGroups_Exist()) {
    if (s->group != group) return;
  } else {
    s->group = 0;
  }
  // Streamed sounds get no buffer here; their stored path is freed and set to null.
  if (s->streamed) {
    MemoryManager::Free(s->stream_path);
    s->stream_path = nullptr;
    return;
  }
  uint32_t length = 0;
  // The first four bytes hold the payload length, lowest byte first: bytes 10 00 00 00 give 16.
  // The payload starts at data + 4.
  for (int i = 0; i < 4; ++i) length |= uint32_t(s->data[i]) << (8 * i);
  const uint8_t* bytes = s->data + 4;
  if (s->decompress_on_load) {
    s->compressed_data = bytes;
    s->compressed_length = int32_t(length);
    s->sample_buffer = g_OggAudio.DecompressOgg(s);
    alBufferMarkDecoded(s->sample_buffer);
    return;
  }
  // Only a pointer into the asset's data is kept, so those bytes must stay alive while the Ogg
  // manager plays them.
  if (s->compressed) {
    s->compressed_data = bytes;
    s->compressed_length = int32_t(length);
    return;
  }
  const int32_t buffer = SoundHardware_LoadWAV(bytes, int32_t(length));
  // The buffer is kept only when AL reports no error and the id is nonzero; otherwise
  // sample_buffer is left as it was.
  if (alGetError() == AL_NO_ERROR && buffer != 0) s->sample_buffer = buffer;
}

void Audio_PrepareGroup(int32_t group) {
  AudioGroup* record = AudioGroups_Get(group);
  for (int32_t i = 0; i < g_Audio.sounds.length; ++i) {
    SoundAsset* s = g_Audio.sounds.items[i];
    if (s == nullptr || s->group != group) continue;
    Sound_Prepare(s, group);
    if (record != nullptr) AudioGroup_CountPrepared(record);
  }
}

void Audio_Prepare() {
  if (Audio_Off()) return;
  // Groups are assigned before the loop so that the group test in Sound_Prepare sees final values;
  // with groups, sounds outside group 0 wait for Audio_PrepareGroup.
  AudioGroups_AssignSounds(g_Audio.sounds.items, g_Audio.sounds.length);
  for (int32_t i = 0; i < g_Audio.sounds.length; ++i) {
    if (SoundAsset* s = g_Audio.sounds.items[i]) Sound_Prepare(s, 0);
  }
}
