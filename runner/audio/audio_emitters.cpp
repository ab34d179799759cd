// Emitters, the listener and the falloff model of the front end, and the
// two positional plays.
#include "runner/audio/audio_emitters.h"

#include <iterator>

#include "runner/audio/audio_groups.h"
#include "runner/audio/audio_main.h"
#include "runner/audio/audio_playback.h"
#include "runner/audio/audio_records.h"
#include "runner/audio/kkopenal.h"
#include "runner/audio/sound_asset.h"
#include "runner/base/console.h"
#include "runner/ds/ds_entry.h"

namespace {

// Emitters are added 8 slots at a time when none is free.
constexpr int32_t kEmitterGrowth = 8;

// Script models 0 to 6 in order.
constexpr int32_t kDistanceModels[] = {AL_NONE,
                                       AL_INVERSE_DISTANCE,
                                       AL_INVERSE_DISTANCE_CLAMPED,
                                       AL_LINEAR_DISTANCE,
                                       AL_LINEAR_DISTANCE_CLAMPED,
                                       AL_EXPONENT_DISTANCE,
                                       AL_EXPONENT_DISTANCE_CLAMPED};

// Gives null for an index out of range or an empty slot, but does not check in_use; callers that
// need a live emitter test that themselves.
AudioEmitter* Valid(int32_t index) {
  if (index < 0 || index >= g_Audio.emitters.length) return nullptr;
  return g_Audio.emitters.items[index];
}

bool Live(const AudioVoice* v) {
  // A voice counts as live while it is active, not counting down to a stop, and holding a source.
  return v != nullptr && v->active && v->stop_countdown == 0 && v->source_index >= 0;
}

void ReportPending(const char* line) {
  // alGetError also clears the pending error, so each call reports only what happened since the
  // last check.
  if (alGetError() != AL_NO_ERROR) OutputConsole->Output("%s", line);
}

// A sound that may play: resolves and its group is loaded. Else the line,
// and false.
SoundAsset* PlayableSound(int32_t sound_id) {
  // Callers turn the null from this into a return of 0, not -1.
  SoundAsset* s = Audio_GetSoundRecord(sound_id);
  if (s == nullptr) {
    OutputConsole->Output("Error: no sound exists for soundid %d\n", sound_id);
    return nullptr;
  }
  if (!AudioGroup_IsLoaded(s->group)) {
    OutputConsole->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(sound_id), s->group);
    return nullptr;
  }
  return s;
}

void SetUpVoice(AudioVoice* v, int32_t sound_id, int32_t loop, float priority) {
  // Each play gets a fresh voice id from the shared counter, so a reused voice never answers to an
  // old id.
  v->voice_id = g_Audio.next_voice_id++;
  v->sound_id = sound_id;
  // Any positive loop value is stored as 1.
  v->loop = loop > 0 ? 1 : 0;
  v->priority = priority;
  v->gain = 1.0f;
  v->fade_end_time = 0;
}

}  // namespace

AudioEmitter* Audio_GetEmitter(int32_t index) { return Valid(index); }

int32_t Audio_CreateEmitter() {
  if (Audio_Off()) return -1;
  AudioTable<AudioEmitter>& table = g_Audio.emitters;
  int32_t index = -1;
  // The search creates records for empty slots as it passes them and stops at the first one not in
  // use.
  for (int32_t i = 0; i < table.length && index < 0; ++i) {
    if (table.items[i] == nullptr) table.items[i] = new AudioEmitter();
    if (!table.items[i]->in_use) index = i;
  }
  // With all 8 slots in use, the table grows to 16 and index 8 is used; the other new slots stay
  // null until a later search fills them.
  if (index < 0) {
    index = table.length;
    AudioTable_SetLength(&table, table.length + kEmitterGrowth);
    table.items[index] = new AudioEmitter();
  }
  AudioEmitter* e = table.items[index];
  // Reset before the record is marked in use, so values from an earlier user of the slot do not
  // carry over.
  AudioEmitter_Reset(e);
  e->in_use = 1;
  return index;
}

void Audio_FreeEmitter(int32_t index) {
  if (Audio_Off()) return;
  AudioEmitter* e = Valid(index);
  if (e == nullptr) return;
  // Live voices are stopped before the emitter is marked free; the record is kept for reuse.
  for (int32_t i = 0; i < e->voice_count; ++i) {
    if (Live(e->voices[i])) Audio_StopSound(e->voices[i]->voice_id);
  }
  e->in_use = 0;
}

bool Audio_EmitterExists(int32_t index) {
  // Tests g_NoAudio rather than Audio_Off, unlike its neighbours.
  if (g_NoAudio) return false;
  const AudioEmitter* e = Valid(index);
  return e != nullptr && e->in_use;
}

void Audio_EmitterSetPosition(int32_t index, float x, float y, float z) {
  AudioEmitter* e = Valid(index);
  if (!Audio_IsEnabled() || e == nullptr) return;
  e->position[0] = x;
  e->position[1] = y;
  e->position[2] = z;
}

void Audio_EmitterSetVelocity(int32_t index, float x, float y, float z) {
  AudioEmitter* e = Valid(index);
  if (!Audio_IsEnabled() || e == nullptr) return;
  e->velocity[0] = x;
  e->velocity[1] = y;
  e->velocity[2] = z;
}

void Audio_EmitterGetPosition(int32_t index, float* x, float* y, float* z) {
  // With audio off or no such emitter, all three outputs are 0.
  const AudioEmitter* e = Audio_IsEnabled() ? Valid(index) : nullptr;
  *x = e != nullptr ? e->position[0] : 0.0f;
  *y = e != nullptr ? e->position[1] : 0.0f;
  *z = e != nullptr ? e->position[2] : 0.0f;
}

void Audio_EmitterGetVelocity(int32_t index, float* x, float* y, float* z) {
  const AudioEmitter* e = Audio_IsEnabled() ? Valid(index) : nullptr;
  *x = e != nullptr ? e->velocity[0] : 0.0f;
  *y = e != nullptr ? e->velocity[1] : 0.0f;
  *z = e != nullptr ? e->velocity[2] : 0.0f;
}

void Audio_EmitterSetGain(int32_t index, float gain) {
  // The negated test also refuses NaN, which fails every comparison.
  if (Audio_Off() || !(gain >= 0.0f)) return;
  // The gain is only stored; Audio_PlaySound reads it for the next voice played on this emitter.
  if (AudioEmitter* e = Valid(index)) e->gain = gain;
}

float Audio_EmitterGetGain(int32_t index) {
  const AudioEmitter* e = Audio_Off() ? nullptr : Valid(index);
  return e != nullptr ? e->gain : 0.0f;
}

void Audio_EmitterSetPitch(int32_t index, float pitch) {
  if (Audio_Off() || !(pitch >= 0.0f)) return;
  AudioEmitter* e = Valid(index);
  if (e == nullptr) return;
  e->pitch = pitch;
  for (int32_t i = 0; i < e->voice_count; ++i) {
    AudioVoice* v = e->voices[i];
    if (!Live(v)) continue;
    if (const SoundAsset* s = Audio_GetSoundRecord(v->sound_id)) {
      // The source pitch is the sound's pitch times the emitter's, the same product
      // Audio_PlaySound sets.
      alSourcef(Voice_Source(v), AL_PITCH, s->pitch * pitch);
    }
  }
}

float Audio_EmitterGetPitch(int32_t index) {
  const AudioEmitter* e = Audio_Off() ? nullptr : Valid(index);
  return e != nullptr ? e->pitch : 1.0f;
}

void Audio_EmitterSetFalloff(int32_t index, float reference, float maximum, float factor) {
  AudioEmitter* e = Valid(index);
  if (!Audio_IsEnabled() || e == nullptr) return;
  // Stored without checks, and pushed at once to every playing voice of the emitter.
  e->falloff_reference_distance = reference;
  e->falloff_max_distance = maximum;
  e->falloff_factor = factor;
  for (int32_t i = 0; i < e->voice_count; ++i) {
    AudioVoice* v = e->voices[i];
    if (!Voice_IsPlaying(v)) continue;
    const int32_t src = Voice_Source(v);
    alSourcef(src, AL_MAX_DISTANCE, maximum);
    alSourcef(src, AL_REFERENCE_DISTANCE, reference);
    alSourcef(src, AL_ROLLOFF_FACTOR, factor);
    ReportPending("Error updating emitter\n");
  }
}

void Audio_EmitterSetListenerMask(int32_t index, uint32_t mask) {
  if (Audio_Off()) return;
  if (AudioEmitter* e = Valid(index)) e->listener_mask = mask;
}

uint32_t Audio_EmitterGetListenerMask(int32_t index) {
  const AudioEmitter* e = Audio_Off() ? nullptr : Valid(index);
  // An emitter that is missing reads as mask 1.
  return e != nullptr ? e->listener_mask : 1u;
}

int32_t Audio_CountEmitters() {
  int32_t n = 0;
  // This counts allocated records, including freed emitters still kept for reuse.
  for (int32_t i = 0; i < g_Audio.emitters.length; ++i) n += g_Audio.emitters.items[i] != nullptr;
  return n;
}

int32_t Audio_PlaySoundAt(int32_t sound_id, float x, float y, float z, float reference,
                          float maximum, float factor, int32_t loop, float priority) {
  if (Audio_Off()) return -1;
  SoundAsset* s = PlayableSound(sound_id);
  // A sound that cannot play gives 0, while audio off or no free voice gives -1.
  if (s == nullptr) return 0;
  AudioVoice* v = Audio_AllocVoice(sound_id, priority);
  if (v == nullptr) return -1;
  SetUpVoice(v, sound_id, loop, priority);
  ReportPending("Error prior to playing sample\n");
  const int32_t src = Voice_Source(v);
  // Not relative to the listener: the position is in world space, fixed at x, y, z, and nothing
  // updates it later.
  alSourcei(src, AL_SOURCE_RELATIVE, 0);
  alSourcef(src, AL_GAIN, s->gain);
  alSourcef(src, AL_PITCH, s->pitch);
  ReportPending("Error setting sample buffer\n");
  alSourcef(src, AL_MAX_DISTANCE, maximum);
  // The AL model comes from the script model; Audio_GetFalloffModel gives -1 for an unknown model.
  alSourcei(src, AL_DISTANCE_MODEL, Audio_GetFalloffModel());
  ReportPending("Error playing sample\n");
  alSourcef(src, AL_REFERENCE_DISTANCE, reference);
  alSourcef(src, AL_ROLLOFF_FACTOR, factor);
  alSource3f(src, AL_POSITION, x, y, z);
  alSource3f(src, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
  ReportPending("Error updating sample position\n");
  Sound_PlayOnVoice(s, v);
  return v->voice_id;
}

int32_t Audio_PlaySound(int32_t emitter, int32_t sound_id, int32_t loop, float priority) {
  if (Audio_Off()) return -1;
  if (const int32_t code = alGetError()) {
    OutputConsole->Output("Error prior to playing sample 2 %d\n", code);
  }
  // An out-of-range index fails with no message; only an empty or free slot prints one.
  if (emitter < 0 || emitter >= g_Audio.emitters.length) return -1;
  AudioEmitter* e = g_Audio.emitters.items[emitter];
  if (e == nullptr || !e->in_use) {
    OutputConsole->Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n",
                          emitter);
    return -1;
  }
  SoundAsset* s = PlayableSound(sound_id);
  if (s == nullptr) return 0;
  AudioVoice* v = Audio_AllocVoice(sound_id, priority);
  if (v == nullptr) return -1;
  SetUpVoice(v, sound_id, loop, priority);
  // Joined to the emitter, so Audio_UpdateEmitters moves the voice with it and detaches it when it
  // ends.
  AudioEmitter_AddVoice(e, v);
  if (const int32_t code = alGetError()) {
    OutputConsole->Output("Error prior to playing sample %d\n", code);
  }
  const int32_t src = Voice_Source(v);
  alSourcei(src, AL_SOURCE_RELATIVE, 0);
  alSourcef(src, AL_MAX_DISTANCE, e->falloff_max_distance);
  alSourcei(src, AL_DISTANCE_MODEL, Audio_GetFalloffModel());
  // Both gain and pitch are the sound's value times the emitter's.
  alSourcef(src, AL_GAIN, s->gain * e->gain);
  alSourcef(src, AL_PITCH, e->pitch * s->pitch);
  alSourcef(src, AL_REFERENCE_DISTANCE, e->falloff_reference_distance);
  alSourcef(src, AL_ROLLOFF_FACTOR, e->falloff_factor);
  alSource3f(src, AL_POSITION, e->position[0], e->position[1], e->position[2]);
  alSource3f(src, AL_VELOCITY, e->velocity[0], e->velocity[1], e->velocity[2]);
  Sound_PlayOnVoice(s, v);
  if (const int32_t code = alGetError()) {
    OutputConsole->Output("Error playing sample %d\n", code);
  }
  return v->voice_id;
}

void Audio_ListenerSetPosition(int32_t listener, float x, float y, float z) {
  // Only listener 0 exists; every other index is ignored here and in the setters below.
  if (listener != 0) return;
  g_AudioListener.position[0] = x;
  g_AudioListener.position[1] = y;
  g_AudioListener.position[2] = z;
}

void Audio_ListenerSetVelocity(int32_t listener, float x, float y, float z) {
  if (listener != 0) return;
  g_AudioListener.velocity[0] = x;
  g_AudioListener.velocity[1] = y;
  g_AudioListener.velocity[2] = z;
}

void Audio_ListenerSetOrientation(int32_t listener, float at_x, float at_y, float at_z, float up_x,
                                  float up_y, float up_z) {
  if (listener != 0) return;
  AudioListener& l = g_AudioListener;
  l.at[0] = at_x;
  l.at[1] = at_y;
  l.at[2] = at_z;
  l.up[0] = up_x;
  l.up[1] = up_y;
  l.up[2] = up_z;
}

int32_t Audio_GetListenerData(int32_t listener) {
  if (listener != 0) return -1;
  const AudioListener& l = g_AudioListener;
  // Twelve pairs of key, number and string, each with a null string, so each value is numeric.
  return DsMap_CreateWithPairs(
      12, "x", double(l.position[0]), nullptr, "y", double(l.position[1]), nullptr, "z",
      double(l.position[2]), nullptr, "vx", double(l.velocity[0]), nullptr, "vy",
      double(l.velocity[1]), nullptr, "vz", double(l.velocity[2]), nullptr, "lookat_x",
      double(l.at[0]), nullptr, "lookat_y", double(l.at[1]), nullptr, "lookat_z", double(l.at[2]),
      nullptr, "up_x", double(l.up[0]), nullptr, "up_y", double(l.up[1]), nullptr, "up_z",
      double(l.up[2]), nullptr);
}

int32_t Audio_GetListenerInfo(int32_t listener) {
  if (listener != 0) return -1;
  // The name pair passes its value as a string and 0 as its number; the mask of listener 0 is 1 <<
  // 0 = 1.
  return DsMap_CreateWithPairs(3, "name", 0.0, "default", "mask", double(1u << listener), nullptr,
                               "index", double(listener), nullptr);
}

int32_t Audio_GetListenerCount() { return 1; }

uint32_t Audio_GetListenerMask() { return g_AudioDefaultListenerMask; }

void Audio_SetListenerMask(uint32_t mask) { g_AudioDefaultListenerMask = mask; }

void Audio_SetMasterGain(int32_t listener, float gain) {
  if (Audio_Off() || listener != 0) return;
  // A negative gain is raised to 0 rather than refused.
  AudioListener_SetGain(gain < 0.0f ? 0.0f : gain);
}

float Audio_GetMasterGain(int32_t listener) {
  return listener == 0 ? AudioListener_GetGain() : 0.0f;
}

void Audio_SetFalloffModel(int32_t model) {
  if (g_NoAudio) return;
  // Stored even when out of range, so Audio_GetFalloffModel then reports it and gives -1, while
  // the AL model stays as it was.
  g_Audio.falloff_model = model;
  if (model < 0 || model >= int32_t(std::size(kDistanceModels))) {
    OutputConsole->Output("Attempting to set audio falloff to unknown model\n");
    return;
  }
  alDistanceModel(kDistanceModels[model]);
}

int32_t Audio_GetFalloffModel() {
  const int32_t model = g_Audio.falloff_model;
  if (model < 0 || model >= int32_t(std::size(kDistanceModels))) {
    OutputConsole->Output("Audio falloff is an unknown model\n");
    return -1;
  }
  return kDistanceModels[model];
}

void Audio_UpdateEmitters() {
  // Read once before the loop, so emitters added by calls made during it are not visited.
  const int32_t count = g_Audio.emitters.length;
  for (int32_t i = 0; i < count; ++i) {
    AudioEmitter* e = g_Audio.emitters.items[i];
    if (e == nullptr || !e->in_use) continue;
    const int32_t voices = e->voice_count;
    for (int32_t k = 0; k < voices; ++k) {
      AudioVoice* v = e->voices[k];
      if (v == nullptr) continue;
      // Finished voices are detached here; that is the only place an emitter loses them.
      if (!Voice_IsPlaying(v)) {
        // Not a full reset: the voice is only taken off the emitter.
        v->active = 0;
        v->stop_countdown = 0;
        v->stopped = 0;
        v->emitter = nullptr;
        e->voices[k] = nullptr;
        continue;
      }
      const int32_t src = Voice_Source(v);
      // Voices still playing follow the emitter, taking its current position and velocity on every
      // tick.
      alSource3f(src, AL_POSITION, e->position[0], e->position[1], e->position[2]);
      alSource3f(src, AL_VELOCITY, e->velocity[0], e->velocity[1], e->velocity[2]);
      ReportPending("Error updating emitter\n");
    }
  }
}
