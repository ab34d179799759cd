// The audio tick, once per frame before the frame step: the clocks, the
// listener, the fades of sounds and voices, soft stops, the gain that
// reaches each source (sound x voice x emitter), then emitters, recorders
// and play queues.
#include "runner/audio/alu_mix.h"
#include "runner/audio/audio_buffer_sounds.h"
#include "runner/audio/audio_emitters.h"
#include "runner/audio/audio_groups.h"
#include "runner/audio/audio_main.h"
#include "runner/audio/audio_playback.h"
#include "runner/audio/audio_recording.h"
#include "runner/audio/audio_records.h"
#include "runner/audio/kkopenal.h"
#include "runner/audio/kkopenal_records.h"
#include "runner/audio/ogg_audio.h"
#include "runner/audio/sound_asset.h"

namespace {

// Moves gain along a running fade; a fade whose end has passed snaps to its
// target and ends.
void StepFade(float* gain, float start_gain, float target, int64_t start, int64_t* end) {
  if (*end <= 0) return;
  const int64_t now = Audio_TickTime;
  if (now > *end) {
    *gain = target;
    *end = 0;
    return;
  }
  const double t = double((now < *end ? now : *end) - start) / double(*end - start);
  *gain = start_gain + (target - start_gain) * float(t);
}

void FadeSounds(const AudioTable<SoundAsset>& table) {
  for (int32_t i = 0; i < table.length; ++i) {
    SoundAsset* s = table.items[i];
    if (s == nullptr) continue;
    StepFade(&s->gain, s->fade_start_gain, s->fade_target_gain, s->fade_start_time,
             &s->fade_end_time);
  }
}

}  // namespace

void Audio_Tick() {
  if (Audio_Off()) return;
  if (ALu_LastMixTime == 0) ALu_LastMixTime = Audio_Now();
  Audio_TickTime = Audio_Now();
  AudioGroup_Update();
  AudioListener_Apply();
  Audio_CheckALError("Audio_Tick Start");
  g_OggAudio.Update(&g_Audio.voices);
  FadeSounds(g_Audio.sounds);
  FadeSounds(g_Audio.buffer_sounds);
  FadeSounds(g_Audio.queues);
  const int32_t count = g_Audio.voices.length;
  for (int32_t i = 0; i < count; ++i) {
    AudioVoice* v = g_Audio.voices.items[i];
    if (!v->active) continue;
    if (v->stop_countdown != 0) {
      ++v->stop_countdown;
      if (v->stop_countdown > 3) {
        v->stop_countdown = 0;
      } else if (v->stop_countdown == 3) {
        Voice_Stop(v, true);
      }
      continue;
    }
    StepFade(&v->gain, v->fade_start_gain, v->fade_target_gain, v->fade_start_time,
             &v->fade_end_time);
    if (v->source_index >= 0) alSourcef(Voice_Source(v), AL_GAIN, Voice_FullGain(v));
  }
  Audio_UpdateEmitters();
  Audio_UpdateRecorders();
  Audio_UpdateQueues();
  Audio_CheckALError("Audio_Tick End");
}
