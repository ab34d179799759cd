// Stream records and the forwarding of the sync-group operations.
#include "runner/audio/audio_streams.h"

#include <cstring>

#include "runner/audio/audio_groups.h"
#include "runner/audio/audio_main.h"
#include "runner/audio/audio_playback.h"
#include "runner/audio/audio_records.h"
#include "runner/audio/ogg_audio.h"
#include "runner/audio/sound_asset.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/script/debugger_state.h"
#include "runner/io/load_save.h"

namespace {

// Returns a copy of a NUL-terminated string, including its terminator, in memory from MM_Alloc;
// text must not be null.
char* CopyText(const char* text) {
  const size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(MM_Alloc(n));
  std::memcpy(copy, text, n);
  return copy;
}

}  // namespace

// The name is looked up in the save area first and then in the bundle. The record goes into the
// first null slot of the streams table, and the table grows by one only when no slot is free. The
// id is kAudioStreamBase plus the slot, so slot 2 gives kAudioStreamBase + 2.
int32_t Audio_CreateStream(const char* name) {
  char path[2048];
  path[0] = '\0';
  if (LoadSave_SaveFileExists(name)) {
    LoadSave_MapToSavePath(path, sizeof(path), name);
  } else if (LoadSave_BundleFileExists(name)) {
    LoadSave_MapToBundlePath(path, sizeof(path), name);
  } else {
    OutputConsole->Output("audio_create_stream : could not file file '%s'\n", name);
    return -1;
  }
  AudioTable<SoundAsset>& table = g_Audio.streams;
  int32_t slot = -1;
  for (int32_t i = 0; i < table.length && slot < 0; ++i) {
    if (table.items[i] == nullptr) slot = i;
  }
  if (slot < 0) {
    slot = table.length;
    AudioTable_SetLength(&table, table.length + 1);
  }
  // The record has no sample buffer and zero length; file_name and stream_path are separate copies
  // of the same resolved path.
  auto* s = new SoundAsset();
  Sound_InitRecord(s);
  s->sample_buffer = 0;
  s->channel_count = 1;
  s->length = 0.0f;
  s->streamed = 1;
  s->compressed = 1;
  s->file_name = CopyText(path);
  s->stream_path = CopyText(path);
  table.items[slot] = s;
  const int32_t id = kAudioStreamBase + slot;
  OutputConsole->Output("create stream %d\n", id);
  return id;
}

// Stops every voice whose sound_id matches and then marks the record destroyed. The slot keeps its
// pointer, so Audio_CreateStream does not reuse that slot at this point.
int32_t Audio_DestroyStream(int32_t id) {
  if (!Audio_IsStreamId(id)) {
    OutputConsole->Output("audio_destroy_stream : Invalid stream id: %d\n", id);
    return -1;
  }
  const int32_t slot = id - kAudioStreamBase;
  // An id past the table, or one that lands on an empty slot, also gives -1, but prints no
  // message.
  if (slot >= g_Audio.streams.length || g_Audio.streams.items[slot] == nullptr) return -1;
  for (int32_t i = 0; i < g_Audio.voices.length; ++i) {
    AudioVoice* v = g_Audio.voices.items[i];
    if (v->sound_id == id) Voice_Stop(v, true);
  }
  g_Audio.streams.items[slot]->destroyed = 1;
  return 1;
}

int32_t Audio_CreateSyncGroup(bool looping) {
  const int32_t group = g_OggAudio.CreateSyncGroup(looping);
  Audio_CheckALError("Audio_CreateSyncGroup");
  return group;
}

void Audio_DestroySyncGroup(int32_t group) { g_OggAudio.DestroySyncGroup(group); }

// Accepts only an existing compressed sound whose audio group is loaded. Before playing, it fills
// in a missing stream_path from the bundle, then hands the sound to the Ogg manager with the
// group.
int32_t Audio_PlayInSyncGroup(int32_t group, int32_t sound_id) {
  if (Audio_Off()) return -1;
  SoundAsset* s = Audio_GetSoundRecord(sound_id);
  if (s == nullptr) {
    OutputConsole->Output("Error: no sound exists for soundid %d\n", sound_id);
    return -1;
  }
  if (!Sound_IsCompressed(s)) {
    OutputConsole->Output("Error: cannot play uncompressed sounds in a sync group\n");
    return -1;
  }
  if (!AudioGroup_IsLoaded(s->group)) {
    OutputConsole->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(sound_id), s->group);
    return -1;
  }
  if (s->stream_path == nullptr && s->file_name != nullptr) {
    char path[1024];
    LoadSave_MapToBundlePath(path, sizeof(path), s->file_name);
    // The path is kept only when mapping gave a non-empty string and the bundle holds the file;
    // otherwise stream_path stays null.
    if (path[0] != '\0' && LoadSave_BundleFileExists(s->file_name)) s->stream_path = CopyText(path);
  }
  return g_OggAudio.PlaySound(-1, s, false, 0.0f, 1, group);
}

void Audio_StartSyncGroup(int32_t group) { g_OggAudio.StartSyncGroup(group); }
void Audio_StopSyncGroup(int32_t group) { g_OggAudio.StopSyncGroup(group); }
void Audio_PauseSyncGroup(int32_t group) { g_OggAudio.PauseSyncGroup(group); }
void Audio_ResumeSyncGroup(int32_t group) { g_OggAudio.ResumeSyncGroup(group); }

float Audio_SyncGroupGetTrackPos(int32_t group) { return g_OggAudio.SyncGroupTrackPos(group); }

// Gives false whenever audio is disabled, without asking the Ogg manager.
bool Audio_SyncGroupIsPlaying(int32_t group) {
  return Audio_IsEnabled() && g_OggAudio.SyncGroupIsPlaying(group);
}

void Audio_SyncGroupDebug(int32_t group) {
  // Group -1 clears every debug overlay flag; any other group replaces all the flags with the
  // audio-channels view alone.
  DebugOverlayFlags = group == -1 ? 0 : DEBUG_OVERLAY_AUDIO_CHANNELS;
  g_OggAudio.SetDebugSyncGroup(group);
}
