// What sequence instances ask of the audio front end when their sounds
// stop: stopping a voice and freeing an emitter. A table, so that tests can
// watch the calls.
#pragma once

#include <cstdint>

struct SequenceAudioServices {
  void (*stop_sound)(int32_t voice);
  void (*free_emitter)(int32_t emitter);
};
extern SequenceAudioServices g_SequenceAudio;

void SequenceAudio_Reset();
