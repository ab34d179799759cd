// Buffer sounds over script buffers and play queues on a hand-mixed
// context: rates, ranges, ids and the script buffer's pending count; queued
// sounds played in order with one event each.
#include "runner/audio/audio_buffer_sounds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "runner/audio/audio_playback.h"
#include "runner/audio/sound_asset.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/io/buffer.h"
#include "runner/io/request_pump.h"
#include "tests/audio/audio_front_support.h"
#include "tests/support/runtime_test_support.h"

namespace {

using audio_test::FrontEndTest;
using test_support::RecordingConsole;

// One delivered async event: its kind plus the queue id, buffer id and shutdown flag read from the
// async load map.
struct QueueEvent {
  int32_t kind;
  double queue, buffer, shutdown;
  // The defaulted equality lets whole event lists be compared with EXPECT_EQ.
  bool operator==(const QueueEvent&) const = default;
};
std::vector<QueueEvent> g_QueueEvents;

// Reads a number from the `g_AsyncLoad` map by key. It returns −999 when the map or the key is
// missing, so an absent field fails the comparison instead of crashing.
double Number(const char* key) {
  CDS_Map* map = DsMap_Get(g_AsyncLoad);
  RValue k;
  RValue_InitString(&k, key);
  const CDS_MapPair* pair = map != nullptr ? map->Find(&k) : nullptr;
  RValue_Free(&k);
  return pair != nullptr ? pair->value.real : -999.0;
}

// Points `perform_event` at a recorder and processes pending requests, which delivers the queued
// async events. It then restores a no-op, so later processing outside `Deliver` records nothing.
std::vector<QueueEvent> Deliver() {
  g_QueueEvents.clear();
  g_AsyncEventServices.perform_event = [](int32_t kind) {
    g_QueueEvents.push_back(
        {kind, Number("queue_id"), Number("buffer_id"), Number("queue_shutdown")});
  };
  HttpRequests_Process();
  g_AsyncEventServices.perform_event = [](int32_t) {};
  return g_QueueEvents;
}

constexpr int32_t kU8 = 1;
constexpr int32_t kS16 = 4;
constexpr int32_t kMono = 0;
constexpr int32_t kStereo = 1;

class BufferSoundTest : public FrontEndTest {
 protected:
  // A script buffer of `frames` 16-bit mono samples of one value.
  static int32_t Samples(int16_t value, int32_t frames) {
    const std::vector<uint8_t> bytes = audio_test::Mono16(value, frames);
    const int32_t b = Buffer_Create(int32_t(bytes.size()), 0, 1);
    IBuffer* buffer = Buffer_Get(b);
    std::copy(bytes.begin(), bytes.end(), buffer->data);
    // Marks every byte as used; buffer sounds measure offsets and lengths against the used size.
    buffer->used_size = int32_t(bytes.size());
    return b;
  }
  // A script buffer of `size` used bytes; the content is left as `Buffer_Create` made it.
  static int32_t Bytes(int32_t size) {
    const int32_t b = Buffer_Create(size, 0, 1);
    Buffer_Get(b)->used_size = size;
    return b;
  }
  static SoundAsset* Sound(int32_t id) { return Audio_GetSoundRecord(id); }
  void NextTick() { Tick(audio_test::g_Now + 16000); }
};

TEST_F(BufferSoundTest, RatesAreClampedAndTheLengthComesFromTheBytes) {
  // 4·44100 = 176400 bytes. At 16-bit mono and a 500 rate raised to 1000 that is 88200 frames, or
  // 88.2 s. At 8-bit with 96000 lowered to 48000 it is 3.675 s. At 16-bit stereo and 44100 it is
  // exactly 1 s.
  const int32_t b = Bytes(4 * 44100);
  struct Case {
    int32_t rate, format, channels;
    int32_t kept_rate;
    float seconds;
  };
  for (const Case& c : {Case{500, kS16, kMono, 1000, 88.2f}, Case{96000, kU8, kMono, 48000, 3.675f},
                        Case{44100, kS16, kStereo, 44100, 1.0f}}) {
    const int32_t id = Audio_CreateBufferSound(b, c.format, c.rate, 0, 0, c.channels);
    ASSERT_GE(id, kAudioBufferSoundBase) << c.rate;
    EXPECT_EQ(Sound(id)->sample_rate, c.kept_rate);
    EXPECT_FLOAT_EQ(Sound(id)->length, c.seconds);
    Audio_FreeBufferSound(id);
  }
}

TEST_F(BufferSoundTest, OffsetsAndLengthsMustLieInTheUsedBytes) {
  const int32_t b = Bytes(4000);
  struct Case {
    int32_t offset, length;
    int32_t bytes;  // -1: refused
  };
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // A negative offset counts as 0, giving all 4000 bytes. Length 0 means the rest after the
  // offset. 3000+2000 runs past the 4000 used bytes. A negative length is refused. 2+(max−1)
  // exceeds the int32 range and is also refused.
  for (const Case& c : {Case{-10, 0, 4000}, Case{1000, 0, 3000}, Case{1000, 2000, 2000},
                        Case{3000, 2000, -1}, Case{0, -2, -1}, Case{2, kMax - 1, -1}}) {
    SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.length));
    RecordingConsole console(OutputConsole);
    const int32_t id = Audio_CreateBufferSound(b, kU8, 8000, c.offset, c.length, kMono);
    if (c.bytes < 0) {
      EXPECT_EQ(id, -1);
      EXPECT_NE(console.text.find("not enough data in buffer to create sound with offset"),
                std::string::npos);
      // A refused sound leaves the script buffer's pending count untouched.
      EXPECT_EQ(Buffer_Get(b)->pending_count, 0);
      continue;
    }
    ASSERT_EQ(id, kAudioBufferSoundBase);
    EXPECT_EQ(KKOpenAL_FindBuffer(context_, Sound(id)->sample_buffer)->size, c.bytes);
    Audio_FreeBufferSound(id);
  }
}

TEST_F(BufferSoundTest, IdsAreReusedAndAFreeLowersThePendingCountOnce) {
  const int32_t b = Bytes(100);
  const int32_t first = Audio_CreateBufferSound(b, kU8, 8000, 0, 0, kMono);
  // Buffer sound ids start at 100000, and the first create gives the table 16 slots.
  EXPECT_EQ(first, 100000);
  EXPECT_EQ(g_Audio.buffer_sounds.length, 16);
  EXPECT_EQ(Audio_CreateBufferSound(b, kU8, 8000, 0, 0, kMono), 100001);
  // Each buffer sound over the script buffer adds one to its pending count.
  EXPECT_EQ(Buffer_Get(b)->pending_count, 2);
  EXPECT_EQ(Audio_FreeBufferSound(first), 1);
  // A second free of the same id returns 0 and does not lower the count again.
  EXPECT_EQ(Audio_FreeBufferSound(first), 0);
  EXPECT_EQ(Buffer_Get(b)->pending_count, 1);
  // The freed id is the lowest free slot, so it is handed out again.
  EXPECT_EQ(Audio_CreateBufferSound(b, kU8, 8000, 0, 0, kMono), 100000);
}

TEST_F(BufferSoundTest, AQueuePlaysItsSoundsInOrderWithAnEventEach) {
  const int32_t queue = Audio_CreatePlayQueue(kS16, 48000, kMono);
  // Play queue ids start at 200000.
  EXPECT_EQ(queue, 200000);
  const int32_t buffers[3] = {Samples(1000, 480), Samples(4000, 480), Samples(16000, 480)};
  int32_t voice = -1;
  // Each queued sound returns the queue's voice id; the last one is kept.
  for (int32_t b : buffers) voice = Audio_QueueSound(queue, b, 0, 0);
  ASSERT_GT(voice, 0);
  // The first play of the queue returns voice+1; a second play while it is playing returns −1.
  EXPECT_EQ(Audio_PlaySimpleSound(queue, 1.0, 0), voice + 1);
  EXPECT_EQ(Audio_PlaySimpleSound(queue, 1.0, 0), -1);
  std::vector<QueueEvent> events;
  double previous = 0;
  for (int32_t i = 0; i < 3; ++i) {
    // Each 480-frame block plays one whole buffer, so the levels of 1000, 4000 and 16000 each
    // exceed twice the one before.
    const std::vector<int16_t> out = MixS16(480);
    double level = 0;
    for (int16_t s : out) level += std::abs(s);
    EXPECT_GT(level, previous * 2) << i;
    previous = level;
    NextTick();
    for (const QueueEvent& e : Deliver()) events.push_back(e);
  }
  // Each event has kind 74, the queue's id and the buffer just finished, with shutdown 0.
  const std::vector<QueueEvent> expected = {{74, 200000, double(buffers[0]), 0},
                                            {74, 200000, double(buffers[1]), 0},
                                            {74, 200000, double(buffers[2]), 0}};
  EXPECT_EQ(events, expected);
  // Playing through returns every script buffer's pending count to zero.
  for (int32_t b : buffers) EXPECT_EQ(Buffer_Get(b)->pending_count, 0);
  EXPECT_EQ(Audio_FreePlayQueue(queue), 1);
  EXPECT_EQ(Audio_FreePlayQueue(queue), 0);
}

TEST_F(BufferSoundTest, FreeingAQueuePostsWhatIsStillQueuedAsShutdown) {
  const int32_t queue = Audio_CreatePlayQueue(kS16, 48000, kMono);
  const int32_t first = Samples(1000, 480);
  const int32_t second = Samples(2000, 480);
  Audio_QueueSound(queue, first, 0, 0);
  Audio_QueueSound(queue, second, 0, 0);
  Audio_PlaySimpleSound(queue, 1.0, 0);
  MixS16(480);
  NextTick();
  // Only the first buffer has played, so one event arrives before the free.
  EXPECT_EQ(Deliver().size(), 1u);
  EXPECT_EQ(Audio_FreePlayQueue(queue), 1);
  // The buffer still queued at the free is posted with shutdown 1, and its pending count drops.
  const std::vector<QueueEvent> expected = {{74, 200000, double(second), 1}};
  EXPECT_EQ(Deliver(), expected);
  EXPECT_EQ(Buffer_Get(second)->pending_count, 0);
}

// A queue whose voice went to another sound leaves that sound alone.
TEST_F(BufferSoundTest, AQueueLetsGoOfAVoiceAnotherSoundTook) {
  LoadWavSounds(1);
  const int32_t queue = Audio_CreatePlayQueue(kS16, 48000, kMono);
  const int32_t voice_id = Audio_QueueSound(queue, Samples(1000, 480), 0, 0);
  AudioVoice* voice = Audio_FindVoiceBySound(queue);
  Audio_PlaySimpleSound(queue, 1.0, 0);
  MixS16(480);
  NextTick();
  Deliver();
  Voice_Stop(voice, true);
  // Sound 0 takes the stopped voice, as the next assertion checks.
  const int32_t other = Audio_PlaySimpleSound(0, 1.0, 1);
  ASSERT_EQ(Audio_FindVoiceById(other), voice);
  EXPECT_EQ(Audio_FreePlayQueue(queue), 1);
  // Freeing the queue leaves the other sound playing and posts no event for it.
  EXPECT_TRUE(Audio_SoundIsPlaying(0));
  EXPECT_TRUE(Deliver().empty());
  EXPECT_GT(voice_id, 0);
}

// With every voice held at a higher priority the queue has nothing to
// play on: its new buffer sound goes again and frees the script buffer.
TEST_F(BufferSoundTest, AQueueWithoutAVoiceLeavesNoBufferSoundBehind) {
  LoadWavSounds(1);
  while (g_Audio.voices.length < g_Audio.voice_limit) Audio_PlaySimpleSound(0, 50.0, 1);
  const int32_t queue = Audio_CreatePlayQueue(kS16, 48000, kMono);
  const int32_t b = Samples(1000, 480);
  // With no voice, the queue call returns −1, frees the new buffer sound and releases the script
  // buffer.
  EXPECT_EQ(Audio_QueueSound(queue, b, 0, 0), -1);
  EXPECT_EQ(Buffer_Get(b)->pending_count, 0);
  EXPECT_EQ(Audio_GetSoundRecord(kAudioBufferSoundBase), nullptr);
}

}  // namespace
