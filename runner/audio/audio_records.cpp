// Constructors of the front end's audio records and the emitter's voice list.
#include "runner/audio/audio_records.h"

#include "runner/audio/kkopenal.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"

uint32_t g_AudioDefaultListenerMask = 1;
AudioListener g_AudioListener;

// After the member initializers zero every field, the facing is set to (0,0,-1) with up (0,0,1),
// the usual OpenAL default, and gain to 1.
AudioListener::AudioListener() {
  at[2] = -1.0f;
  up[2] = 1.0f;
  gain = 1.0f;
}

// A source_index of -1 marks a voice without a slot. The mask is copied from the default at
// construction, so later changes to the default do not reach existing voices.
AudioVoice::AudioVoice() {
  source_index = -1;
  sync_group = -1;
  priority = 1.0f;
  pitch = 1.0f;
  gain = 1.0f;
  listener_mask = g_AudioDefaultListenerMask;
}

AudioEmitter::AudioEmitter() { AudioEmitter_Reset(this); }

// The voice list is freed first, so a reset emitter holds no voices; the voices themselves keep
// their emitter pointers.
void AudioEmitter_Reset(AudioEmitter* e) {
  AudioEmitter_Free(e);
  for (int i = 0; i < 3; ++i) e->position[i] = e->velocity[i] = 0.0f;
  e->in_use = 0;
  e->falloff_reference_distance = 100.0f;
  e->falloff_max_distance = 100000.0f;
  e->falloff_factor = 1.0f;
  e->gain = 1.0f;
  e->pitch = 1.0f;
  e->listener_mask = g_AudioDefaultListenerMask;
}

void AudioEmitter_Free(AudioEmitter* e) {
  MemoryManager::Free(e->voices);
  e->voices = nullptr;
  e->voice_count = 0;
}

// Reuses the first slot that is empty or holds an inactive voice, and grows the list by one only
// when every slot is taken. The voice also takes the emitter's listener mask.
void AudioEmitter_AddVoice(AudioEmitter* e, AudioVoice* voice) {
  voice->emitter = e;
  voice->listener_mask = e->listener_mask;
  for (int32_t i = 0; i < e->voice_count; ++i) {
    if (e->voices[i] == nullptr || e->voices[i]->active == 0) {
      e->voices[i] = voice;
      return;
    }
  }
  e->voices = static_cast<AudioVoice**>(
      MM_ReAlloc(e->voices, sizeof(AudioVoice*) * static_cast<uint64_t>(e->voice_count + 1)));
  e->voices[e->voice_count++] = voice;
}

// The slot is emptied, not removed. A voice not found in the list keeps its emitter pointer.
void AudioEmitter_RemoveVoice(AudioEmitter* e, AudioVoice* voice) {
  for (int32_t i = 0; i < e->voice_count; ++i) {
    if (e->voices[i] == voice) {
      voice->emitter = nullptr;
      e->voices[i] = nullptr;
      return;
    }
  }
}

float AudioListener_GetGain() { return g_AudioListener.gain; }

void AudioListener_SetGain(float gain) {
  g_AudioListener.gain = gain;
  alListenerf(AL_GAIN, gain);
}

// Does nothing without a current context. Each of the three pushes checks the error on its own, so
// a log line names the setting that failed.
void AudioListener_Apply() {
  if (alcGetCurrentContext() == nullptr) return;
  const AudioListener& l = g_AudioListener;
  alListener3f(AL_POSITION, l.position[0], l.position[1], l.position[2]);
  if (int32_t code = alGetError()) {
    DebugOutputConsole->Output("Error setting listener position %d\n", code);
  }
  alListener3f(AL_VELOCITY, l.velocity[0], l.velocity[1], l.velocity[2]);
  if (int32_t code = alGetError()) {
    DebugOutputConsole->Output("Error setting listener velocity %d\n", code);
  }
  const float orientation[6] = {l.at[0], l.at[1], l.at[2], l.up[0], l.up[1], l.up[2]};
  alListenerfv(AL_ORIENTATION, orientation);
  if (int32_t code = alGetError()) {
    DebugOutputConsole->Output("Error setting listener orientation %d\n", code);
  }
}

// The listener is rebuilt by its constructor, and the default mask goes back to 1.
void AudioRecords_Reset() {
  g_AudioDefaultListenerMask = 1;
  g_AudioListener = AudioListener();
}
