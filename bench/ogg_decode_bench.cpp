// Whole-sound decoding of a compressed sound (4 s of a 44100 Hz stereo tone
// encoded at quality 0.4) into one sample buffer, as decode-on-load sounds
// are prepared. "audio_s/cpu_s" is the seconds of sound decoded per CPU
// second: its ratio to real time (1.0).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "runner/audio/alc_device.h"
#include "runner/audio/kkopenal.h"
#include "runner/audio/ogg_audio.h"
#include "runner/audio/sound_asset.h"
#include "runner/base/console.h"

namespace {

constexpr double kFixtureSeconds = 4.0;

void DecompressOgg(benchmark::State& state) {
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
  sound.compressed_length = static_cast<int32_t>(bytes.size());
  for (auto _ : state) {
    int32_t buffer = g_OggAudio.DecompressOgg(&sound);
    if (buffer == 0) {
      state.SkipWithError("the fixture did not decode");
      break;
    }
    alBufferMarkDecoded(buffer);
    alDeleteBuffers(1, &buffer);
  }
  state.counters["audio_s/cpu_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kFixtureSeconds, benchmark::Counter::kIsRate);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  OutputConsole = previous;
}

BENCHMARK(DecompressOgg)->Unit(benchmark::kMillisecond);

}  // namespace
