// The Ogg manager: whole-sound decoding of encoded tone fixtures, and the
// streaming workers, each pass run by the test on a context it mixes by hand.
#include "runner/audio/ogg_audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "runner/audio/audio_playback.h"
#include "runner/audio/ogg_channel.h"
#include "runner/audio/sound_asset.h"
#include "tests/audio/audio_front_support.h"
#include "tests/support/runtime_test_support.h"

namespace {

using audio_test::FrontEndTest;

// Reads a whole file into bytes. A missing file gives an empty vector, not an error.
std::vector<uint8_t> ReadFixture(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 4 s of a 440 Hz tone at amplitude 0.5, 44100 Hz stereo.
constexpr int64_t kStereoFrames = 176400;
// kOggBlockBytes as 16-bit stereo frames of 4 bytes each.
constexpr int32_t kBlockFrames = kOggBlockBytes / 4;

// Worker threads are switched off, so each test runs one worker pass by hand with Pass and then
// calls NextFrame to let the front end act on the result.
class OggTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    g_OggAudio.run_threads = false;
  }

  // Sound 0 of the given kind over the bytes.
  void LoadOgg(int32_t kind, std::vector<uint8_t> bytes) {
    datafile::SoundRecord s;
    s.name = "tone";
    s.kind = kind;
    s.audio = std::move(bytes);
    LoadSounds({s});
  }
  SoundAsset* Sound() { return g_Audio.sounds.items[0]; }
  // The start position is set on the sound before the play call. The voice is looked up by the id
  // the call returns.
  AudioVoice* Play(float start = 0.0f, int32_t loop = 0) {
    Sound()->start_position = start;
    const int32_t id = Audio_PlaySimpleSound(0, 1.0, loop);
    return Audio_FindVoiceById(id);
  }
  // Voice v is served by worker v % 4.
  void Pass(int32_t voice) { OggThread_Pass(g_OggAudio.Worker(voice % 4)); }
  SOggChannel* Channel(int32_t voice) { return g_OggAudio.FindChannel(voice, -1); }
  int32_t SourceInt(int32_t voice, int32_t param) {
    int32_t value = -1;
    alGetSourcei(g_Audio.sources[voice], param, &value);
    return value;
  }
  // Advances the shared clock audio_test::g_Now by 16000 and ticks the front end.
  void NextFrame() { Tick(audio_test::g_Now + 16000); }
  int32_t BufferBytes(int32_t name) { return KKOpenAL_FindBuffer(context_, name)->size; }
};

// Voice 5 goes to worker 1, channel 1, and voice 127 to worker 3, channel 31 (127 / 4). A fresh
// channel holds only the kOggStart request.
TEST_F(OggTest, VoicesMapToWorkerModFourAndChannelDivFour) {
  LoadOgg(datafile::kSoundOggCompressed, ReadFixture(OGG_FIXTURE_STEREO));
  struct Case {
    int32_t voice, worker, channel;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{5, 1, 1}, Case{127, 3, 31}}) {
    SCOPED_TRACE(c.voice);
    EXPECT_EQ(g_OggAudio.PlaySound(c.voice, Sound(), false, 0.0f, 1, -1), c.channel);
    SOggChannel* channel = Channel(c.voice);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel, &g_OggAudio.Worker(c.worker)->channels[c.channel]);
    EXPECT_EQ(channel->voice_index, c.voice);
    EXPECT_EQ(channel->source, g_Audio.sources[c.voice]);
    EXPECT_EQ(channel->request_flags, kOggStart);
  }
}

TEST_F(OggTest, EveryVoiceHasAChannelWhenSourcesAreNoMultipleOfFour) {
  LoadOgg(datafile::kSoundOggCompressed, ReadFixture(OGG_FIXTURE_STEREO));
  // With 3 channels there are 6 sources. Voices 2–5 fall on workers 2, 3, 0 and 1 at channel 0 or
  // 1. Worker 2 ends with a single channel, and voice 6, past the sources, is refused with -1.
  Audio_SetChannelCount(3);
  ASSERT_EQ(g_Audio.source_count, 6);
  for (int32_t voice = 2; voice < 6; ++voice) {
    SCOPED_TRACE(voice);
    EXPECT_EQ(g_OggAudio.PlaySound(voice, Sound(), false, 0.0f, 1, -1), voice / 4);
    Pass(voice);
    EXPECT_EQ(Channel(voice)->source, g_Audio.sources[voice]);
    EXPECT_EQ(SourceInt(voice, AL_SOURCE_STATE), AL_PLAYING);
  }
  EXPECT_EQ(g_OggAudio.Worker(2)->channel_count, 1);
  EXPECT_EQ(g_OggAudio.PlaySound(6, Sound(), false, 0.0f, 1, -1), -1);
}

TEST_F(OggTest, StartAtAPositionSeeksBeforeTheFirstBlock) {
  LoadOgg(datafile::kSoundOggCompressed, ReadFixture(OGG_FIXTURE_STEREO));
  for (const float start : {0.0f, 2.5f}) {
    SCOPED_TRACE(start);
    AudioVoice* v = Play(start);
    ASSERT_NE(v, nullptr);
    Pass(v->source_index);
    SOggChannel* c = Channel(v->source_index);
    EXPECT_EQ(c->state, kOggOnce);
    // After one pass the decoder sits two blocks past the start frame, because two blocks are
    // decoded and queued. At 2.5 s that is 110250 + 2 × kBlockFrames.
    EXPECT_EQ(ov_pcm_tell(&c->decoder), int64_t(start * 44100) + 2 * kBlockFrames);
    EXPECT_EQ(SourceInt(v->source_index, AL_BUFFERS_QUEUED), 2);
    EXPECT_EQ(SourceInt(v->source_index, AL_SOURCE_STATE), AL_PLAYING);
  }
}

TEST_F(OggTest, StopBeforeTheStartWasTakenNeverStarts) {
  LoadOgg(datafile::kSoundOggCompressed, ReadFixture(OGG_FIXTURE_STEREO));
  // Stopping before any pass leaves the voice active. The pass then finds the stop, leaves the
  // channel idle and never plays, and only the next frame deactivates the voice.
  AudioVoice* v = Play();
  Voice_Stop(v, true);
  EXPECT_EQ(v->active, 1);  // until the manager sees the channel idle
  Pass(v->source_index);
  EXPECT_EQ(Channel(v->source_index)->state, kOggIdle);
  EXPECT_EQ(Channel(v->source_index)->active, 0);
  EXPECT_NE(SourceInt(v->source_index, AL_SOURCE_STATE), AL_PLAYING);
  NextFrame();
  EXPECT_EQ(v->active, 0);
}

TEST_F(OggTest, SeekWhilePausedRequeuesAtThePositionAndStaysPaused) {
  LoadOgg(datafile::kSoundOggCompressed, ReadFixture(OGG_FIXTURE_STEREO));
  AudioVoice* v = Play();
  Pass(v->source_index);
  Voice_Pause(v);
  ASSERT_EQ(SourceInt(v->source_index, AL_SOURCE_STATE), AL_PAUSED);
  // Seeking a paused voice to 2 s puts the decoder at 88200 plus two blocks. Two fresh blocks are
  // queued, none is counted as requeued, and the source stays paused.
  Audio_SetTrackPosition(v->voice_id, 2.0f);
  Pass(v->source_index);
  SOggChannel* c = Channel(v->source_index);
  EXPECT_EQ(ov_pcm_tell(&c->decoder), 88200 + 2 * kBlockFrames);
  EXPECT_EQ(c->blocks_requeued, 0);
  EXPECT_EQ(SourceInt(v->source_index, AL_BUFFERS_QUEUED), 2);
  EXPECT_EQ(SourceInt(v->source_index, AL_SOURCE_STATE), AL_PAUSED);
  EXPECT_FLOAT_EQ(Audio_GetTrackPos(v->voice_id), 2.0f);
  Voice_Resume(v);
  EXPECT_EQ(SourceInt(v->source_index, AL_SOURCE_STATE), AL_PLAYING);
}

// 10 ms before the end: 441 frames are left in the stream.
TEST_F(OggTest, StreamEndLoopsInsideTheBlockOrEndsTheVoice) {
  LoadOgg(datafile::kSoundOggCompressed, ReadFixture(OGG_FIXTURE_STEREO));
  for (const int32_t loop : {1, 0}) {
    SCOPED_TRACE(loop);
    // Starting at 3.99 s of 4 s leaves 441 frames. With looping, the first block is filled whole
    // by wrapping and two blocks are queued. Without looping, the first block holds only those 441
    // frames (1764 bytes) and one is queued.
    AudioVoice* v = Play(3.99f, loop);
    const int32_t voice = v->source_index;
    Pass(voice);
    SOggChannel* c = Channel(voice);
    EXPECT_EQ(BufferBytes(c->sample_buffers[0]), loop ? kOggBlockBytes : 441 * 4);
    EXPECT_EQ(SourceInt(voice, AL_BUFFERS_QUEUED), loop ? 2 : 1);
    MixS16(20000);  // more than two blocks at 48000 Hz
    Pass(voice);
    NextFrame();
    EXPECT_EQ(v->active, loop);
    EXPECT_EQ(c->state, loop ? kOggLooped : kOggIdle);
    if (loop) {
      // The looping voice is stopped, passed and given a frame before the next case plays the same
      // sound.
      Voice_Stop(v, true);
      Pass(voice);
      NextFrame();
    }
  }
}

// A 10000-frame mix plays out both queued blocks, so the source stops. The next pass refills it
// with two blocks, counts both as requeued and plays it again.
TEST_F(OggTest, StarvedSourceIsRefilledAndStartedAgain) {
  LoadOgg(datafile::kSoundOggCompressed, ReadFixture(OGG_FIXTURE_STEREO));
  AudioVoice* v = Play();
  Pass(v->source_index);
  MixS16(10000);  // both queued blocks play out
  ASSERT_EQ(SourceInt(v->source_index, AL_SOURCE_STATE), AL_STOPPED);
  Pass(v->source_index);
  EXPECT_EQ(SourceInt(v->source_index, AL_SOURCE_STATE), AL_PLAYING);
  EXPECT_EQ(SourceInt(v->source_index, AL_BUFFERS_QUEUED), 2);
  EXPECT_EQ(Channel(v->source_index)->blocks_requeued, 2);
  EXPECT_EQ(Channel(v->source_index)->state, kOggOnce);
}

TEST_F(OggTest, StreamThatCannotOpenEndsTheVoiceWithAReport) {
  // 200 bytes of 'x' cannot be opened as Ogg. The pass deactivates the channel, and the next frame
  // ends the voice and writes the ov_open_callbacks error.
  LoadOgg(datafile::kSoundOggCompressed, std::vector<uint8_t>(200, 'x'));
  AudioVoice* v = Play();
  Pass(v->source_index);
  EXPECT_EQ(Channel(v->source_index)->active, 0);
  test_support::RecordingConsole console(OutputConsole);
  NextFrame();
  EXPECT_EQ(v->active, 0);
  EXPECT_NE(console.text.find("(0): ov_open_callbacks error"), std::string::npos) << console.text;
}

// The one test with real workers: the start is taken by the voice's own
// thread, and releasing ends the threads and closes what they opened.
TEST_F(OggTest, WorkersRunOnThreadsUntilReleased) {
  LoadOgg(datafile::kSoundOggCompressed, ReadFixture(OGG_FIXTURE_STEREO));
  g_OggAudio.run_threads = true;
  AudioVoice* v = Play();
  // Waits up to about 5 s, 1 ms at a time, for the worker thread to take the start and play the
  // source.
  for (int i = 0; i < 5000 && SourceInt(v->source_index, AL_SOURCE_STATE) != AL_PLAYING; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(SourceInt(v->source_index, AL_SOURCE_STATE), AL_PLAYING);
  // Releasing stops the source, empties its queue and drops the channel, so FindChannel finds
  // nothing.
  g_OggAudio.ReleaseChannels();
  EXPECT_EQ(SourceInt(v->source_index, AL_SOURCE_STATE), AL_STOPPED);
  EXPECT_EQ(SourceInt(v->source_index, AL_BUFFERS_QUEUED), 0);
  EXPECT_EQ(g_OggAudio.FindChannel(v->source_index, -1), nullptr);
}

// rms is that of a sine of the fixture's amplitude, which is amplitude / √2.
struct DecodedCase {
  const char* path;
  int64_t frames;
  int32_t channels, rate;
  double rms;
};

TEST_F(OggTest, DecodeOnLoadGivesTheWholeSound) {
  const DecodedCase cases[] = {
      {OGG_FIXTURE_STEREO, kStereoFrames, 2, 44100, 0.5 / std::sqrt(2.0)},
      {OGG_FIXTURE_MONO, 22050, 1, 22050, 0.25 / std::sqrt(2.0)},
  };
  for (const DecodedCase& c : cases) {
    SCOPED_TRACE(c.path);
    LoadOgg(datafile::kSoundOggDecodeOnLoad, ReadFixture(c.path));
    ASSERT_GT(Sound()->sample_buffer, 0);
    const KKOpenALBuffer* b = KKOpenAL_FindBuffer(context_, Sound()->sample_buffer);
    // The decoded size is frames × 2 bytes × channels: 176400 × 4 = 705600 bytes for the stereo
    // tone.
    EXPECT_EQ(b->size, c.frames * 2 * c.channels);
    EXPECT_EQ(b->frequency, c.rate);
    EXPECT_EQ(KKOpenAL_FormatChannels(b->format), c.channels);
    EXPECT_NE(b->flags & kKKOpenALBufferOwnsData, 0);
    const auto* samples = reinterpret_cast<const int16_t*>(b->data);
    double sum = 0.0;
    for (int32_t i = 0; i < b->size / 2; ++i) sum += double(samples[i]) * samples[i];
    // RMS over every sample, scaled by 32768, must be within 5% of the expected value.
    EXPECT_NEAR(std::sqrt(sum / (b->size / 2)) / 32768.0, c.rms, c.rms * 0.05);
  }
}

// A cut stream ends at its last whole page; damage inside a stream makes the
// decoder stop there, with both messages.
TEST_F(OggTest, DamagedStreamsDecodeThePartBeforeTheDamage) {
  const std::vector<uint8_t> whole = ReadFixture(OGG_FIXTURE_STEREO);
  // The cut keeps 70% of the bytes. The damaged copy alters the 64 bytes starting where the cut
  // ends, so both lose about the last 30%.
  std::vector<uint8_t> cut(whole.begin(), whole.begin() + whole.size() * 7 / 10);
  std::vector<uint8_t> damaged = whole;
  for (size_t i = cut.size(); i < cut.size() + 64; ++i) damaged[i] ^= 0x5A;
  for (const bool damage : {false, true}) {
    SCOPED_TRACE(damage);
    test_support::RecordingConsole console(OutputConsole);
    LoadOgg(datafile::kSoundOggDecodeOnLoad, damage ? damaged : cut);
    ASSERT_GT(Sound()->sample_buffer, 0) << console.text;
    const int32_t size = KKOpenAL_FindBuffer(context_, Sound()->sample_buffer)->size;
    // Both must keep more than 176400 bytes, a quarter of the full 705600, and less than 635040,
    // nine tenths of it.
    EXPECT_GT(size, kStereoFrames * 4 / 4);
    EXPECT_LT(size, kStereoFrames * 4 * 9 / 10);
    // Only the damaged stream writes the read and size messages; the cut one ends at its last
    // whole page without them.
    EXPECT_EQ(console.text.find("ov_read error: ") != std::string::npos, damage) << console.text;
    EXPECT_EQ(console.text.find("Ogg unexpected decompressed size: ") != std::string::npos, damage)
        << console.text;
  }
}

TEST_F(OggTest, ReadInfoFillsTheSoundsFormatAndLength) {
  LoadOgg(datafile::kSoundOggCompressed, ReadFixture(OGG_FIXTURE_STEREO));
  // 176400 frames at 44100 Hz are 4 s.
  EXPECT_FLOAT_EQ(Audio_SoundLength(0), 4.0f);
  EXPECT_EQ(Sound()->sample_rate, 44100);
  EXPECT_EQ(Sound()->channel_count, 2);
  EXPECT_EQ(Sound()->total_frames, kStereoFrames);
}

}  // namespace
