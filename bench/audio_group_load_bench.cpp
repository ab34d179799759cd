// Loading a game's two audio groups from their files on the silent device
// (as a headless start does): group 1 with four one-second sounds, group 2
// with one ten-second piece, 44100 Hz stereo WAV. One iteration reads both
// files, binds and prepares every sound on the load threads, and runs the
// group update until both are loaded; the unload afterwards is not timed.
// Set against a 60 Hz frame (16,667 us): the game waits for its groups in
// its start-up room.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/bench_temp.h"
#include "platform/audio/audio_system.h"
#include "runner/audio/alc_device.h"
#include "runner/audio/audio_chunks.h"
#include "runner/audio/audio_groups.h"
#include "runner/audio/audio_main.h"
#include "runner/audio/kkopenal.h"
#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/base/thread.h"
#include "runner/data/chunk_walk.h"
#include "runner/data/options.h"
#include "runner/io/request_context.h"
#include "runner/io/save_area.h"
#include "tools/datafile/sound_chunk.h"

namespace {

datafile::SoundRecord Wav(const std::string& name, int32_t group, int32_t seconds) {
  datafile::SoundRecord s;
  s.name = name;
  s.group = group;
  s.audio = datafile::WavImage(2, 16, 44100, std::vector<uint8_t>(size_t(seconds) * 44100 * 4, 7));
  return s;
}

void Save(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void BM_AudioGroupLoad(benchmark::State& state) {
  DummyConsole quiet;
  tagIConsole* saved_output = OutputConsole;
  tagIConsole* saved_debug = DebugOutputConsole;
  OutputConsole = &quiet;
  DebugOutputConsole = &quiet;
  const std::filesystem::path folder = BenchTempPath("audio_group_bench");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  SaveArea_SetGameFile((folder / "data.win").c_str());

  const std::vector<datafile::SoundRecord> sounds = {
      Wav("click", 1, 1), Wav("flag", 1, 1), Wav("bee", 1, 1), Wav("win", 1, 1),
      Wav("music", 2, 10)};
  datafile::DataFileWriter writer;
  datafile::WriteSounds(writer, sounds, {"audiogroup_default", "sfx", "music"});
  const std::vector<uint8_t> game = writer.Finish();
  Save(folder / "audiogroup1.dat", datafile::AudioGroupFile(sounds, 1));
  Save(folder / "audiogroup2.dat", datafile::AudioGroupFile(sounds, 2));

  ALC_SetAudioSystem(PlatAudio_Null());
  g_GameOptions.audio_enabled = true;
  Audio_Init();
  const DataImage image{game.data(), game.size()};
  ChunkWalk walk(image);
  ChunkHeader chunk;
  while (walk.Next(&chunk)) {
    if (Chunk_Is(chunk, "SOND")) Audio_Load(image, chunk.body, chunk.length);
    if (Chunk_Is(chunk, "AGRP")) AudioGroup_Load(image, chunk.body, chunk.length);
  }
  Audio_Prepare();

  for (auto _ : state) {
    AudioGroup_StartLoad(1);
    AudioGroup_StartLoad(2);
    while (!AudioGroup_IsLoaded(1) || !AudioGroup_IsLoaded(2)) {
      Thread_Sleep(0);
      AudioGroup_Update();
    }
    state.PauseTiming();
    AudioGroup_Unload(1);
    AudioGroup_Unload(2);
    AudioGroup_Update();
    HttpRequests_FreeAll();
    state.ResumeTiming();
  }
  Audio_Reset();
  Audio_CloseDefaultDevice();
  ALC_SetAudioSystem(nullptr);
  SaveArea_Reset();
  std::filesystem::remove_all(folder);
  OutputConsole = saved_output;
  DebugOutputConsole = saved_debug;
}
BENCHMARK(BM_AudioGroupLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
