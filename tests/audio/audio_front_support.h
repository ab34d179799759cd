// The audio front end started on a context the test mixes by hand, with a
// clock the test sets, and sounds read from writer-built chunks.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/audio/audio_main.h"
#include "runner/audio/audio_records.h"
#include "runner/base/data_image.h"
#include "runner/data/audio_services.h"
#include "runner/data/chunk_handlers.h"
#include "runner/data/chunk_walk.h"
#include "tests/audio/audio_test_support.h"
#include "tools/datafile/sound_chunk.h"

namespace audio_test {

inline int64_t g_Now = 0;
inline int64_t TestClock() { return g_Now; }

// Reads the audio chunks of an image the writer made through the rows the
// audio registered, as the loader does.
inline bool ReadAudioChunks(const std::vector<uint8_t>& image) {
  const DataImage data{image.data(), image.size()};
  ChunkWalk walk(data);
  ChunkHeader chunk;
  bool ok = true;
  while (ok && walk.Next(&chunk)) {
    if (!Chunk_Is(chunk, "SOND") && !Chunk_Is(chunk, "AGRP") && !Chunk_Is(chunk, "AUDO")) continue;
    const ChunkHandler* rows = nullptr;
    const int32_t count = ChunkHandlers_ForTag(chunk.tag, &rows);
    for (int32_t i = 0; ok && i < count; ++i) {
      if (rows[i].load != nullptr) ok = rows[i].load(data, chunk.body, chunk.length);
    }
  }
  return ok;
}

// 16-bit mono samples of one value.
inline std::vector<uint8_t> Mono16(int16_t value, int32_t frames) {
  std::vector<uint8_t> out;
  for (int32_t i = 0; i < frames; ++i) {
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t((value >> 8) & 0xFF));
  }
  return out;
}

class FrontEndTest : public ManualDeviceTest {
 protected:
  void SetUp() override {
    ManualDeviceTest::SetUp();
    g_Now = 1000000;
    g_Audio.clock = TestClock;
    g_Audio.enabled = true;
    Audio_Start();
  }

  // Sounds 0..n-1 of group 0 read and prepared; the image stays alive.
  void LoadSounds(const std::vector<datafile::SoundRecord>& sounds) {
    datafile::DataFileWriter writer;
    datafile::WriteSounds(writer, sounds);
    image_ = writer.Finish();
    ASSERT_TRUE(ReadAudioChunks(image_));
    Audio_Prepare();
  }

  // One plain WAV sound per gain, a second of mono samples at 1000.
  void LoadWavSounds(int32_t count, float volume = 1.0f) {
    std::vector<datafile::SoundRecord> sounds;
    for (int32_t i = 0; i < count; ++i) {
      datafile::SoundRecord s;
      s.name = "snd" + std::to_string(i);
      s.volume = volume;
      s.audio = datafile::WavImage(1, 16, 48000, Mono16(1000, 48000));
      sounds.push_back(s);
    }
    LoadSounds(sounds);
  }

  void Tick(int64_t at) {
    g_Now = at;
    Audio_Tick();
  }

  std::vector<uint8_t> image_;
};

}  // namespace audio_test
