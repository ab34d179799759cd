// The audio tick with 128 playing voices whose sound and voice gains are
// fading, on a hand-driven device that is never mixed: the front end's
// work once per frame. The time per iteration is one tick, against the
// 16,667 us of a 60 Hz frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runner/audio/alc_device.h"
#include "runner/audio/alu_mix.h"
#include "runner/audio/audio_main.h"
#include "runner/audio/audio_playback.h"
#include "runner/audio/audio_records.h"
#include "runner/audio/kkopenal.h"
#include "runner/audio/sound_asset.h"

namespace {

int64_t g_now = 1000000;
int64_t Clock() { return g_now; }

void BM_AudioTick(benchmark::State& state) {
  ALCdevice_struct device;
  ALu_SetupPanning(&device);
  KKOpenALContext* context = alcCreateContext(&device);
  alcMakeContextCurrent(context);
  g_Audio.clock = Clock;
  g_Audio.enabled = true;
  Audio_Start();

  std::vector<int16_t> samples(48000, 1000);
  AudioTable_SetLength(&g_Audio.sounds, 8);
  for (int32_t i = 0; i < 8; ++i) {
    auto* s = new SoundAsset();
    Sound_InitRecord(s);
    alGenBuffers(1, &s->sample_buffer);
    alBufferData(s->sample_buffer, AL_FORMAT_MONO16, samples.data(), 96000, 48000);
    g_Audio.sounds.items[i] = s;
  }
  for (int32_t v = 0; v < 128; ++v) Audio_PlaySimpleSound(v % 8, 1.0, 1);
  // Fades far longer than the run, so every tick moves every gain.
  for (int32_t i = 0; i < 8; ++i) Audio_SoundSetGain(i, 0.0f, 2000000000);
  for (int32_t v = 0; v < 128; ++v) Audio_SoundSetGain(400001 + v, 0.5f, 2000000000);

  for (auto _ : state) {
    g_now += 16667;
    Audio_Tick();
  }
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  Audio_Reset();
}
BENCHMARK(BM_AudioTick)->Unit(benchmark::kMicrosecond);

}  // namespace
