// What sequence instances ask of the audio front end: emitters for their
// audio keys, voices started, placed, paused, resumed and stopped on them.
// A table, so that tests can watch the calls.
#pragma once

#include <cstdint>

struct SequenceAudioServices {
  void (*stop_sound)(int32_t voice);
  void (*free_emitter)(int32_t emitter);
  // A new emitter, or -1 when none can be had.
  int32_t (*create_emitter)();
  // The voice, or -1 when nothing plays.
  int32_t (*play_sound)(int32_t emitter, int32_t sound, bool loop, double priority);
  void (*set_track_position)(int32_t voice, float seconds);
  void (*set_emitter)(int32_t emitter, int32_t voice, float gain, float pitch, float x, float y);
  void (*pause_sound)(int32_t voice);
  void (*resume_sound)(int32_t voice);
  bool (*is_paused)(int32_t voice);
};
extern SequenceAudioServices g_SequenceAudio;

void SequenceAudio_Reset();
