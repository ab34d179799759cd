// The audio calls of sequence instances.
#include "runner/sequences/sequence_audio.h"

#include "runner/audio/audio_emitters.h"
#include "runner/audio/audio_playback.h"

namespace {

constexpr SequenceAudioServices kFrontEnd = {
    .stop_sound = Audio_StopSound,
    .free_emitter = Audio_FreeEmitter,
};

}  // namespace

SequenceAudioServices g_SequenceAudio = kFrontEnd;

void SequenceAudio_Reset() { g_SequenceAudio = kFrontEnd; }
