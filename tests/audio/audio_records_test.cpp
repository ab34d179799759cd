/*
 * Checks the defaults the voice, emitter and listener records take when constructed, and how an
 * emitter fills, reuses and clears its voice slots. After each test, Runtime_ResetForTests runs,
 * so the global listener mask set in the first test does not carry into later ones.
 */
#include <gtest/gtest.h>

#include "runner/audio/audio_records.h"
#include "tests/support/runtime_reset.h"

namespace {

class AudioRecordsTest : public ::testing::Test {
 protected:
  void TearDown() override { Runtime_ResetForTests(); }
};

TEST_F(AudioRecordsTest, ConstructorsSetTheirDefaults) {
  // This is set before any record is built, because voice and emitter copy this global at
  // construction; both expect 5.
  g_AudioDefaultListenerMask = 5;
  AudioVoice voice;
  EXPECT_EQ(voice.source_index, -1);
  EXPECT_EQ(voice.sync_group, -1);
  EXPECT_EQ(voice.priority, 1.0f);
  EXPECT_EQ(voice.gain, 1.0f);
  EXPECT_EQ(voice.listener_mask, 5u);
  EXPECT_EQ(voice.emitter, nullptr);
  AudioEmitter emitter;
  EXPECT_EQ(emitter.falloff_reference_distance, 100.0f);
  EXPECT_EQ(emitter.falloff_max_distance, 100000.0f);
  EXPECT_EQ(emitter.listener_mask, 5u);
  AudioListener listener;
  EXPECT_EQ(listener.at[2], -1.0f);
  EXPECT_EQ(listener.up[2], 1.0f);
  EXPECT_EQ(listener.gain, 1.0f);
}

TEST_F(AudioRecordsTest, EmitterReusesSlotsOfInactiveVoices) {
  AudioEmitter emitter;
  emitter.listener_mask = 3;
  AudioVoice a, b, c;
  a.active = b.active = c.active = 1;
  // Adding sets the voice's emitter back pointer and copies the emitter's listener mask (3) onto
  // the voice.
  AudioEmitter_AddVoice(&emitter, &a);
  AudioEmitter_AddVoice(&emitter, &b);
  EXPECT_EQ(emitter.voice_count, 2);
  EXPECT_EQ(a.emitter, &emitter);
  EXPECT_EQ(a.listener_mask, 3u);
  // Marking a inactive frees slot 0, so c takes that slot instead of growing the list, and
  // voice_count stays 2.
  a.active = 0;
  AudioEmitter_AddVoice(&emitter, &c);
  EXPECT_EQ(emitter.voice_count, 2);
  EXPECT_EQ(emitter.voices[0], &c);
  // Removing b clears its back pointer and nulls slot 1, but voice_count stays 2, so the count
  // tracks slots rather than live voices.
  AudioEmitter_RemoveVoice(&emitter, &b);
  EXPECT_EQ(b.emitter, nullptr);
  EXPECT_EQ(emitter.voices[1], nullptr);
  EXPECT_EQ(emitter.voice_count, 2);
  AudioEmitter_Free(&emitter);
}

}  // namespace
