// The mixer on a hand-driven 48000 Hz stereo 16-bit device: 1024-frame
// blocks of 16, 64 or 128 playing looping sources of 16-bit samples at
// 44100 Hz (so every source is resampled), mono or stereo, each at its own
// place around the listener. "audio_s/cpu_s" is the seconds of sound mixed
// per CPU second: the head-room over real time; its inverse is the share of
// one core the mixing takes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runner/audio/alc_device.h"
#include "runner/audio/alu_mix.h"
#include "runner/audio/kkopenal.h"

namespace {

constexpr int32_t kBlock = 1024;
constexpr int32_t kRate = 44100;

void Mix(benchmark::State& state, int32_t channels) {
  const int32_t sources = static_cast<int32_t>(state.range(0));
  ALCdevice_struct device;
  ALu_SetupPanning(&device);
  KKOpenALContext* context = alcCreateContext(&device);
  alcMakeContextCurrent(context);

  std::vector<int16_t> samples(static_cast<size_t>(kRate) * channels);
  uint32_t noise = 1;
  for (int16_t& s : samples) {
    noise = noise * 1664525u + 1013904223u;
    s = static_cast<int16_t>(noise >> 16);
  }
  int32_t buffer = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
               static_cast<int32_t>(samples.size() * 2), kRate);
  std::vector<int32_t> names(static_cast<size_t>(sources));
  alGenSources(sources, names.data());
  for (int32_t i = 0; i < sources; ++i) {
    alSourcei(names[i], AL_BUFFER, buffer);
    alSourcei(names[i], AL_LOOPING, 1);
    alSource3f(names[i], AL_POSITION, static_cast<float>(i % 7) - 3, 0, -2);
    alSourcef(names[i], AL_SAMPLE_OFFSET, static_cast<float>(i * 997 % kRate));
    alSourcePlay(names[i]);
  }

  std::vector<int16_t> out(kBlock * 2);
  for (auto _ : state) {
    ALu_MixSources(&device, out.data(), kBlock);
    ALu_AdvanceSources(&device, kBlock);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["frames/cpu_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                         benchmark::Counter::kIsRate);
  state.counters["audio_s/cpu_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / 48000.0,
                         benchmark::Counter::kIsRate);
  alcDestroyContext(context);
  ALu_Reset();
}

void BM_MixMono16(benchmark::State& state) { Mix(state, 1); }
void BM_MixStereo16(benchmark::State& state) { Mix(state, 2); }

BENCHMARK(BM_MixMono16)->Arg(4)->Arg(16)->Arg(64)->Arg(128);
BENCHMARK(BM_MixStereo16)->Arg(4)->Arg(16)->Arg(64)->Arg(128);

}  // namespace
