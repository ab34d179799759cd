// The audio front end's listener, voice and emitter records, their
// constructors, and the helpers that keep an emitter's list of voices.
#pragma once

#include <cstdint>

struct AudioEmitter;

struct AudioListener {
  AudioListener();
  float position[3]{};
  float velocity[3]{};
  float at[3]{};
  float up[3]{};
  float gain{};
};

// One playing instance of a sound; voice slot i drives source i.
struct AudioVoice {
  AudioVoice();
  uint8_t loop{};
  uint8_t active{};
  int32_t stop_countdown{};  // a soft stop sets 1
  uint8_t compressed{};
  uint8_t stopped{};
  int32_t source_index{};  // -1 until the voice has a slot
  int32_t voice_id{};
  int32_t sound_id{};
  float priority{};
  float pitch{};
  float gain{};
  int32_t sync_group{};  // -1: none
  uint32_t listener_mask{};
  float fade_start_gain{};
  float fade_target_gain{};
  int64_t fade_start_time{};
  int64_t fade_end_time{};
  AudioEmitter* emitter{};
};

struct AudioEmitter {
  AudioEmitter();
  float position[3]{};
  float velocity[3]{};
  int32_t in_use{};
  float falloff_reference_distance{};
  float falloff_max_distance{};
  float falloff_factor{};
  float gain{};
  float pitch{};
  uint32_t listener_mask{};
  // Slots are emptied, never removed, so the list only grows.
  int32_t voice_count{};
  AudioVoice** voices{};
};

// The mask new voices and emitters take; 1 at start.
extern uint32_t g_AudioDefaultListenerMask;

void AudioEmitter_Reset(AudioEmitter* emitter);
// Frees the voice list; the voices are not the emitter's.
void AudioEmitter_Free(AudioEmitter* emitter);
void AudioEmitter_AddVoice(AudioEmitter* emitter, AudioVoice* voice);
void AudioEmitter_RemoveVoice(AudioEmitter* emitter, AudioVoice* voice);

float AudioListener_GetGain();
void AudioListener_SetGain(float gain);
// Pushes the front end's listener record into the current context.
void AudioListener_Apply();
// The front end's single listener.
extern AudioListener g_AudioListener;

// Back to the records of a fresh process (test programs, between tests).
void AudioRecords_Reset();
