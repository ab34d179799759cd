// The audio front end's tables, id resolution and voice pool.
#include "runner/audio/audio_main.h"

#include "runner/audio/audio_buffer_sounds.h"
#include "runner/audio/audio_groups.h"
#include "runner/audio/audio_playback.h"
#include "runner/audio/audio_recording.h"
#include "runner/audio/audio_records.h"
#include "runner/audio/kkopenal.h"
#include "runner/audio/ogg_audio.h"
#include "runner/audio/sound_asset.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/timing.h"

namespace {

// Audio_Reset copies this back into g_Audio, so these are the values every restart begins with:
// audio off, 128 sources, up to 127 voices, and empty tables.
constexpr AudioState kFreshState = {
    .enabled = false,
    .source_count = 128,
    .sources = nullptr,
    .voice_limit = 127,
    .next_voice_id = kAudioFirstVoiceId + 1,
    .sounds = {},
    .names = {},
    .buffer_sounds = {},
    .queues = {},
    .streams = {},
    .voices = {},
    .emitters = {},
    .recorders = {},
    .recorder_devices = {},
    .falloff_model = 0,
    .clock = nullptr,
};

// A table of the same length is left untouched. Shrinking from 4 to 2 frees items 2 and 3 with
// free_item before the realloc. Growing nulls the new slots, and a length of 0 or less frees the
// array.
template <typename T>
void Resize(AudioTable<T>* table, int32_t length, void (*free_item)(T*)) {
  if (length == table->length) return;
  if (length < table->length) {
    for (int32_t i = length; i < table->length; ++i) {
      if (table->items[i] != nullptr) free_item(table->items[i]);
    }
  }
  if (length <= 0) {
    MemoryManager::Free(table->items);
    table->items = nullptr;
    table->length = 0;
    return;
  }
  table->items = static_cast<T**>(MM_ReAlloc(table->items, sizeof(T*) * uint64_t(length)));
  for (int32_t i = table->length; i < length; ++i) table->items[i] = nullptr;
  table->length = length;
}

void FreeSound(SoundAsset* s) {
  Sound_FreeRecord(s);
  delete s;
}
void FreeText(char* text) { MemoryManager::Free(text); }
void FreeVoice(AudioVoice* v) { delete v; }
void FreeEmitter(AudioEmitter* e) {
  AudioEmitter_Free(e);
  delete e;
}

template <typename T>
T* Entry(const AudioTable<T>& table, int32_t index) {
  return index >= 0 && index < table.length ? table.items[index] : nullptr;
}

// The state starts at 0, which is what comes back if the call writes nothing.
int32_t SourceState(const AudioVoice* v) {
  int32_t state = 0;
  alGetSourcei(Voice_Source(v), AL_SOURCE_STATE, &state);
  return state;
}

}  // namespace

AudioState g_Audio = kFreshState;

bool Audio_IsEnabled() { return g_Audio.enabled; }

// A clock set in the state replaces the timing layer's time.
int64_t Audio_Now() { return g_Audio.clock != nullptr ? g_Audio.clock() : Timing_Time(); }

void AudioTable_SetLength(AudioTable<SoundAsset>* table, int32_t length) {
  Resize(table, length, FreeSound);
}
void AudioTable_SetLength(AudioTable<char>* table, int32_t length) {
  Resize(table, length, FreeText);
}
void AudioTable_SetLength(AudioTable<AudioVoice>* table, int32_t length) {
  Resize(table, length, FreeVoice);
}
void AudioTable_SetLength(AudioTable<AudioEmitter>* table, int32_t length) {
  Resize(table, length, FreeEmitter);
}
void AudioTable_SetLength(AudioTable<AudioRecorder>* table, int32_t length) {
  Resize(table, length, AudioRecorder_Free);
}

// Id ranges are tried in order: plain sounds, then buffer sounds, queues and streams, each offset
// from its base. For example, kAudioQueueBase + 2 gives queues.items[2]. A stream marked destroyed
// resolves to null.
SoundAsset* Audio_GetSoundRecord(int32_t id) {
  if (id >= 0 && id <= g_Audio.sounds.length) return Entry(g_Audio.sounds, id);
  if (id - kAudioBufferSoundBase >= 0 && id - kAudioBufferSoundBase < g_Audio.buffer_sounds.length) {
    return g_Audio.buffer_sounds.items[id - kAudioBufferSoundBase];
  }
  if (id - kAudioQueueBase >= 0 && id - kAudioQueueBase < g_Audio.queues.length) {
    return g_Audio.queues.items[id - kAudioQueueBase];
  }
  if (id - kAudioStreamBase >= 0 && id - kAudioStreamBase < g_Audio.streams.length) {
    SoundAsset* s = g_Audio.streams.items[id - kAudioStreamBase];
    return s != nullptr && s->destroyed == 0 ? s : nullptr;
  }
  return nullptr;
}

// 0 while no source array exists or the index lies outside it.
int32_t Voice_Source(const AudioVoice* v) {
  const int32_t i = v->source_index;
  return i >= 0 && i < g_Audio.source_count && g_Audio.sources != nullptr ? g_Audio.sources[i]
                                                                          : 0;
}

// Only a voice that is active and not counting down a stop matches, so a stopping voice is no
// longer found by its id.
AudioVoice* Audio_FindVoiceById(int32_t voice_id) {
  for (int32_t i = 0; i < g_Audio.voices.length; ++i) {
    AudioVoice* v = g_Audio.voices.items[i];
    if (v != nullptr && v->active && v->stop_countdown == 0 && v->voice_id == voice_id) return v;
  }
  return nullptr;
}

// Unlike the id search, an inactive voice also matches; the allocator uses this to give a queue
// back the voice it already had.
AudioVoice* Audio_FindVoiceBySound(int32_t sound_id) {
  for (int32_t i = 0; i < g_Audio.voices.length; ++i) {
    AudioVoice* v = g_Audio.voices.items[i];
    if (v != nullptr && v->stop_countdown == 0 && v->sound_id == sound_id) return v;
  }
  return nullptr;
}

// The voice leaves its emitter's list before the pointer is cleared. Clearing AL_BUFFER detaches
// whatever buffer the source still holds.
void Voice_Reset(AudioVoice* v) {
  v->active = 0;
  v->stop_countdown = 0;
  v->stopped = 0;
  if (v->emitter != nullptr) AudioEmitter_RemoveVoice(v->emitter, v);
  v->emitter = nullptr;
  // Only a queue's source holds queued buffers of the front end's; the Ogg
  // workers own the queues of compressed voices.
  if (Audio_IsQueueId(v->sound_id)) Audio_PostQueueEvents(v, v->sound_id, true);
  alSourcei(Voice_Source(v), AL_BUFFER, 0);
}

// Search order: a queue reuses its own voice, then a scan looks for a reusable voice, then the
// pool grows up to the limit, and only then is a voice taken from a lower-priority sound.
AudioVoice* Audio_AllocVoice(int32_t sound_id, float priority) {
  if (g_NoAudio) return nullptr;
  const SoundAsset* s = Audio_GetSoundRecord(sound_id);
  const bool wants_ogg = s != nullptr && Sound_IsCompressed(s);
  if (s != nullptr && s->is_queue) {
    if (AudioVoice* v = Audio_FindVoiceBySound(sound_id)) return v;
  }
  AudioTable<AudioVoice>& voices = g_Audio.voices;
  for (int32_t i = 0; i < voices.length; ++i) {
    AudioVoice* v = voices.items[i];
    // A queue's voice that still holds queued buffers is never reused from here.
    if (Audio_IsQueueId(v->sound_id)) {
      int32_t queued = -1;
      alGetSourcei(Voice_Source(v), AL_BUFFERS_QUEUED, &queued);
      if (queued > 0) continue;
    }
    if (!v->active) return v;
    if (!v->compressed) {
      const int32_t state = SourceState(v);
      if (state == AL_STOPPED || state == AL_INITIAL) {
        Voice_Reset(v);
        return v;
      }
    } else if (v->stopped && wants_ogg && v->stop_countdown == 0) {
      if (v->emitter != nullptr) AudioEmitter_RemoveVoice(v->emitter, v);
      v->emitter = nullptr;
      return v;
    }
  }
  if (voices.length < g_Audio.voice_limit) {
    auto* v = new AudioVoice();
    // A new voice's source index is its slot, so voice i plays on sources[i].
    v->source_index = voices.length;
    AudioTable_SetLength(&voices, voices.length + 1);
    voices.items[voices.length - 1] = v;
    return v;
  }
  // The voice with the lowest priority strictly below the request is taken. With voices at 5, 2
  // and 3, a request at 4 takes the one at 2, while a request at 2 finds none and returns null.
  AudioVoice* chosen = nullptr;
  for (int32_t i = 0; i < voices.length; ++i) {
    AudioVoice* v = voices.items[i];
    if (v->priority >= priority || (v->compressed && !wants_ogg)) continue;
    if (chosen == nullptr || v->priority < chosen->priority) chosen = v;
  }
  if (chosen == nullptr) return nullptr;
  Voice_Stop(chosen, true);
  return chosen;
}

bool Voice_IsPlaying(const AudioVoice* v) {
  if (v == nullptr || !v->active) return false;
  const SoundAsset* s = Audio_GetSoundRecord(v->sound_id);
  if (s == nullptr) return false;
  // A compressed sound counts as playing whenever its voice is active; its source state is not
  // asked.
  if (Sound_IsCompressed(s)) return true;
  const int32_t state = SourceState(v);
  return state == AL_PLAYING || state == AL_PAUSED;
}

bool Voice_IsPaused(const AudioVoice* v) {
  return v != nullptr && v->active && SourceState(v) == AL_PAUSED;
}

// Idle means no active voice plays a sound of the group; AudioGroup_Update waits for this before
// freeing the group's image.
bool Audio_IsGroupIdle(int32_t group) {
  for (int32_t i = 0; i < g_Audio.voices.length; ++i) {
    const AudioVoice* v = g_Audio.voices.items[i];
    if (!v->active) continue;
    const SoundAsset* s = Audio_GetSoundRecord(v->sound_id);
    if (s != nullptr && s->group == group) return false;
  }
  return true;
}

// Returns the code so callers can branch on it, and logs only real errors.
int32_t Audio_CheckALError(const char* label) {
  const int32_t code = alGetError();
  if (code == AL_NO_ERROR) return code;
  if (label != nullptr) {
    OutputConsole->Output("OpenAL error: %d (%s)\n", code, label);
  } else {
    OutputConsole->Output("OpenAL error: %d\n", code);
  }
  return code;
}

// Groups are freed first so load threads end before the sounds go. Sources are stopped and deleted
// here, and Audio_Reset only frees the array of their names.
void Audio_Shutdown() {
  AudioGroups_Free();
  OggAudio_Reset();
  if (g_Audio.sources != nullptr) {
    for (int32_t i = 0; i < g_Audio.source_count; ++i) alSourceStop(g_Audio.sources[i]);
    alDeleteSources(g_Audio.source_count, g_Audio.sources);
  }
  Audio_Reset();
  AudioRecords_Reset();
}

// The Ogg workers are reset before the tables that their voices and sounds live in are emptied.
void Audio_Reset() {
  // Load threads prepare sounds of the table: they end first.
  AudioGroups_Free();
  OggAudio_Reset();
  AudioTable_SetLength(&g_Audio.sounds, 0);
  AudioTable_SetLength(&g_Audio.names, 0);
  AudioTable_SetLength(&g_Audio.buffer_sounds, 0);
  AudioTable_SetLength(&g_Audio.queues, 0);
  AudioTable_SetLength(&g_Audio.streams, 0);
  AudioTable_SetLength(&g_Audio.voices, 0);
  AudioTable_SetLength(&g_Audio.emitters, 0);
  AudioTable_SetLength(&g_Audio.recorders, 0);
  AudioTable_SetLength(&g_Audio.recorder_devices, 0);
  MemoryManager::Free(g_Audio.sources);
  // Every table is empty by now, so the fresh copy drops no owned memory.
  g_Audio = kFreshState;
}
