// The audio calls of sequence instances: voices on the front end's emitters.
#include "runner/sequences/tracks/sequence_audio.h"

#include "runner/audio/audio_emitters.h"
#include "runner/audio/audio_playback.h"
#include "runner/base/hook_tables.h"

namespace {

// The voice, or -1 when nothing plays (voice ids start at 400000).
int32_t PlayOnEmitter(int32_t emitter, int32_t sound, bool loop, double priority) {
  // The loop flag goes over as 1 or 0 and the priority narrows to float. Any result of 0 or below
  // is reported as -1, so callers test one value for no voice.
  const int32_t voice = Audio_PlaySound(emitter, sound, loop ? 1 : 0, float(priority));
  return voice > 0 ? voice : -1;
}

// The voice argument is ignored: gain, pitch and position are set on the emitter, so they apply to
// every voice on it, with z at 0.
void SetEmitter(int32_t emitter, int32_t, float gain, float pitch, float x, float y) {
  Audio_EmitterSetGain(emitter, gain);
  Audio_EmitterSetPitch(emitter, pitch);
  Audio_EmitterSetPosition(emitter, x, y, 0);
}

// The default table routes each service straight to the audio front end.
constexpr SequenceAudioServices kFrontEnd = {
    .stop_sound = Audio_StopSound,
    .free_emitter = Audio_FreeEmitter,
    .create_emitter = Audio_CreateEmitter,
    .play_sound = PlayOnEmitter,
    .set_track_position = Audio_SetTrackPosition,
    .set_emitter = SetEmitter,
    .pause_sound = Audio_PauseSound,
    .resume_sound = Audio_ResumeSound,
    .is_paused = Audio_SoundIsPaused,
};

}  // namespace

// It starts as the front-end table; tests may replace entries, and SequenceAudio_Reset copies the
// defaults back.
SequenceAudioServices g_SequenceAudio = kFrontEnd;
const HookTable kSequenceAudioHooks(
    "g_SequenceAudio", g_SequenceAudio, kFrontEnd,
    {"stop_sound", "free_emitter", "create_emitter", "play_sound", "set_track_position",
     "set_emitter", "pause_sound", "resume_sound", "is_paused"},
    "stop_sound free_emitter create_emitter play_sound set_track_position set_emitter pause_sound "
    "resume_sound is_paused",
    "the audio front end, which the sequences link; tests record the calls instead");

void SequenceAudio_Reset() { g_SequenceAudio = kFrontEnd; }
