// A sync group's pass that decodes and mixes one 16384-byte block (4096
// frames, 92.9 ms of 44100 Hz stereo) for 4, 16 and 32 streams of a tone,
// and the audio tick moving 64 emitters' voices against a tick with none.
// "audio_s/cpu_s" is the seconds of mixed sound a CPU second makes: a group
// keeps up with real time (1.0) while it stays well above it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "runner/audio/alc_device.h"
#include "runner/audio/alu_mix.h"
#include "runner/audio/audio_emitters.h"
#include "runner/audio/audio_main.h"
#include "runner/audio/audio_playback.h"
#include "runner/audio/audio_records.h"
#include "runner/audio/kkopenal.h"
#include "runner/audio/kkopenal_records.h"
#include "runner/audio/ogg_audio.h"
#include "runner/audio/ogg_sync_group.h"
#include "runner/audio/sound_asset.h"
#include "runner/base/console.h"

namespace {

constexpr double kBlockSeconds = 4096.0 / 44100.0;

int64_t g_now = 1000000;
int64_t Clock() { return g_now; }

void BM_SyncGroupPass(benchmark::State& state) {
  std::ifstream in(OGG_FIXTURE_STEREO, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  DummyConsole quiet;
  tagIConsole* previous = OutputConsole;
  OutputConsole = &quiet;
  ALCdevice_struct device;
  KKOpenALContext* context = alcCreateContext(&device);
  alcMakeContextCurrent(context);
  SoundAsset sound;
  Sound_InitRecord(&sound);
  sound.compressed = 1;
  sound.compressed_data = bytes.data();
  sound.compressed_length = int32_t(bytes.size());
  g_OggAudio.run_threads = false;
  const int32_t id = g_OggAudio.CreateSyncGroup(true);
  for (int64_t i = 0; i < state.range(0); ++i) g_OggAudio.PlaySound(-1, &sound, false, 0, 1, id);
  g_OggAudio.StartSyncGroup(id);
  OggSyncThread* group = g_OggAudio.SyncGroup(id);
  OggSyncThread_Pass(group);
  KKOpenALSource* source = KKOpenAL_FindSource(context, group->source);
  for (auto _ : state) {
    source->buffers_processed = 1;
    OggSyncThread_Pass(group);
  }
  state.counters["audio_s/cpu_s"] = benchmark::Counter(
      double(state.iterations()) * kBlockSeconds, benchmark::Counter::kIsRate);
  OggAudio_Reset();
  Sound_FreeRecord(&sound);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  OutputConsole = previous;
}
BENCHMARK(BM_SyncGroupPass)->Arg(4)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

// 64 voices playing, each on its own emitter when moved, else plain.
void BM_TickEmitterMoves(benchmark::State& state) {
  ALCdevice_struct device;
  ALu_SetupPanning(&device);
  KKOpenALContext* context = alcCreateContext(&device);
  alcMakeContextCurrent(context);
  g_Audio.clock = Clock;
  g_Audio.enabled = true;
  Audio_Start();
  std::vector<int16_t> samples(48000, 1000);
  AudioTable_SetLength(&g_Audio.sounds, 1);
  auto* s = new SoundAsset();
  Sound_InitRecord(s);
  alGenBuffers(1, &s->sample_buffer);
  alBufferData(s->sample_buffer, AL_FORMAT_MONO16, samples.data(), 96000, 48000);
  g_Audio.sounds.items[0] = s;
  const bool moved = state.range(0) > 0;
  std::vector<int32_t> emitters;
  for (int32_t v = 0; v < 64; ++v) {
    if (moved) {
      emitters.push_back(Audio_CreateEmitter());
      Audio_PlaySound(emitters.back(), 0, 1, 1.0f);
    } else {
      Audio_PlaySimpleSound(0, 1.0, 1);
    }
  }
  float x = 0;
  for (auto _ : state) {
    x += 1.0f;
    for (int32_t e : emitters) Audio_EmitterSetPosition(e, x, 0, 0);
    g_now += 16667;
    Audio_Tick();
  }
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  Audio_Reset();
  AudioRecords_Reset();
}
BENCHMARK(BM_TickEmitterMoves)->Arg(0)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
