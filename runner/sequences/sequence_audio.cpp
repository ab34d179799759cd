// The audio calls of sequence instances over the front end's plain voices.
#include "runner/sequences/sequence_audio.h"

#include "runner/audio/audio_playback.h"

namespace {

constexpr int32_t kPlainEmitter = 0;

void NoEmitter(int32_t) {}
int32_t PlainEmitter() { return kPlainEmitter; }

// Voice ids start at 400000; below that the sound did not play.
int32_t PlayPlain(int32_t, int32_t sound, bool loop, double priority) {
  const int32_t voice = Audio_PlaySimpleSound(sound, priority, loop ? 1 : 0);
  return voice > 0 ? voice : -1;
}

void SetOnVoice(int32_t, int32_t voice, float gain, float pitch, float, float) {
  Audio_SoundSetGain(voice, gain, 0);
  Audio_SoundSetPitch(voice, pitch);
}

constexpr SequenceAudioServices kFrontEnd = {
    .stop_sound = Audio_StopSound,
    .free_emitter = NoEmitter,
    .create_emitter = PlainEmitter,
    .play_sound = PlayPlain,
    .set_track_position = Audio_SetTrackPosition,
    .set_emitter = SetOnVoice,
    .pause_sound = Audio_PauseSound,
    .resume_sound = Audio_ResumeSound,
    .is_paused = Audio_SoundIsPaused,
};

}  // namespace

SequenceAudioServices g_SequenceAudio = kFrontEnd;

void SequenceAudio_Reset() { g_SequenceAudio = kFrontEnd; }
