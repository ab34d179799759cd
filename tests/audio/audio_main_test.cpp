/*
 * Checks the audio front end on the hand-mixed context: how ids resolve to records, how voices are
 * handed out, stolen and stopped, how gains, fades and pitches reach the sources, and what calls
 * return with audio off. Each test loads writer-built WAV sounds through FrontEndTest, plays them,
 * moves the clock with Tick and reads back voices, sources or a hand mix. The clock counts
 * microseconds, so a step of 16000 is 16 ms.
 */
#include "runner/audio/audio_playback.h"
#include "runner/audio/sound_asset.h"
#include "runner/data/options.h"
#include "tests/audio/audio_front_support.h"

namespace {

using audio_test::FrontEndTest;
using audio_test::g_Now;

class AudioMainTest : public FrontEndTest {
 protected:
  AudioVoice* Voice(int32_t slot) { return g_Audio.voices.items[slot]; }
  int32_t SourceState(int32_t slot) {
    int32_t state = 0;
    alGetSourcei(Voice_Source(Voice(slot)), AL_SOURCE_STATE, &state);
    return state;
  }
  float SourceGain(const AudioVoice* v) { return Source(Voice_Source(v))->gain; }
};

// Plain sound ids index the sounds table, so 3 is past its length of three. 300000 plus n gives
// stream slot n, with null for the empty slot 0 and for a destroyed stream. 400001 is a voice id
// and names no record, yet Audio_Exists accepts 350000 though only stream slot 1 is filled.
TEST_F(AudioMainTest, IdsResolveByTheirRange) {
  LoadWavSounds(3);
  auto* stream = new SoundAsset();
  Sound_InitRecord(stream);
  AudioTable_SetLength(&g_Audio.streams, 2);
  g_Audio.streams.items[1] = stream;
  EXPECT_EQ(Audio_GetSoundRecord(2), g_Audio.sounds.items[2]);
  EXPECT_EQ(Audio_GetSoundRecord(3), nullptr);  // the table's length
  EXPECT_EQ(Audio_GetSoundRecord(-1), nullptr);
  EXPECT_EQ(Audio_GetSoundRecord(99999), nullptr);
  EXPECT_EQ(Audio_GetSoundRecord(300001), stream);
  EXPECT_EQ(Audio_GetSoundRecord(300000), nullptr);
  stream->destroyed = 1;
  EXPECT_EQ(Audio_GetSoundRecord(300001), nullptr);
  EXPECT_EQ(Audio_GetSoundRecord(400001), nullptr);
  EXPECT_TRUE(Audio_Exists(350000));
  EXPECT_FALSE(Audio_Exists(100000));
  EXPECT_TRUE(Audio_Exists(1));
  EXPECT_FALSE(Audio_Exists(3));
}

// Voice ids count up from 400001 with each play, even for sound 1, whose zero sample_buffer lets
// nothing start. An unknown sound index gives 0, and a voice id's name is its sound's.
TEST_F(AudioMainTest, PlaysGetFreshVoiceIdsEvenWhenNothingStarts) {
  LoadWavSounds(2);
  g_Audio.sounds.items[1]->sample_buffer = 0;  // its data failed to load
  EXPECT_EQ(Audio_PlaySimpleSound(0, 1.0, 0), 400001);
  EXPECT_EQ(Audio_PlaySimpleSound(1, 1.0, 0), 400002);
  EXPECT_FALSE(Audio_SoundIsPlaying(400002));
  EXPECT_EQ(Audio_PlaySimpleSound(0, 1.0, 0), 400003);
  EXPECT_EQ(Audio_PlaySimpleSound(7, 1.0, 0), 0);
  EXPECT_TRUE(Audio_SoundIsPlaying(400001));
  EXPECT_TRUE(Audio_SoundIsPlaying(0));
  EXPECT_STREQ(Audio_GetName(400003), "snd0");
}

// Sound volume 0.5 times voice gain 0.5 gives a source gain of 0.25, so a sample of 1000 mixes to
// 250. Unpanned, the mono value lands unchanged in both channels of a frame.
TEST_F(AudioMainTest, TheMixCarriesTheSoundAndVoiceGains) {
  LoadWavSounds(1, 0.5f);
  const int32_t voice = Audio_PlaySimpleSound(0, 1.0, 1);
  Audio_SoundSetGain(voice, 0.5f, 0);
  Tick(g_Now + 16000);
  alSourcei(Voice_Source(Audio_FindVoiceById(voice)), AL_SOURCE_UNPANNED, 1);
  const std::vector<int16_t> out = MixS16(64);
  EXPECT_NEAR(out[40], 1000 * 0.5 * 0.5, 1);
  EXPECT_EQ(out[41], out[40]);
  EXPECT_FLOAT_EQ(SourceGain(Audio_FindVoiceById(voice)), 0.25f);
}

// Slots 40 and 90 play at priority 2 and the other 126 at 5. A play at 4 takes slot 40, the
// earlier of those below it, then slot 90; after that no voice is below 4.
TEST_F(AudioMainTest, StealingTakesTheEarliestLowestPriorityBelowThePlay) {
  LoadWavSounds(1);
  for (int32_t i = 0; i < 128; ++i) {
    ASSERT_GT(Audio_PlaySimpleSound(0, 5.0 + (i == 40 || i == 90 ? -3.0 : 0.0), 1), 0);
  }
  EXPECT_EQ(g_Audio.voices.length, 128);
  const int32_t id = Audio_PlaySimpleSound(0, 4.0, 1);
  EXPECT_EQ(Audio_FindVoiceById(id), Voice(40));
  EXPECT_EQ(Voice(40)->priority, 4.0f);
  EXPECT_EQ(Audio_FindVoiceById(Audio_PlaySimpleSound(0, 4.0, 1)), Voice(90));
  EXPECT_EQ(Audio_PlaySimpleSound(0, 4.0, 1), -1);  // every voice at 4 or above
  // The refused play took no id, so the next one returns id + 2.
  EXPECT_EQ(Audio_PlaySimpleSound(0, 5.0, 1) - id, 2);  // a tie is no steal either
}

// The stopped compressed voice in slot 7 goes to compressed sound 1, while a play of plain sound 0
// passes it over despite its priority of 0 and steals slot 0.
TEST_F(AudioMainTest, StoppedCompressedVoicesGoOnlyToCompressedSounds) {
  LoadWavSounds(2);
  g_Audio.sounds.items[1]->compressed = 1;
  for (int32_t i = 0; i < 128; ++i) Audio_PlaySimpleSound(0, 5.0, 1);
  // A compressed voice stays active after its stop until its channel ends.
  AudioVoice* v = Voice(7);
  v->compressed = 1;
  v->stopped = 1;
  v->priority = 0.0f;
  EXPECT_EQ(Audio_AllocVoice(1, 1.0f), v);
  EXPECT_EQ(Audio_AllocVoice(0, 9.0f), Voice(0));  // stolen, not the compressed one
}

// Voice 0 is stopped at once, then given sound id 200000 and a buffer queued on its source;
// allocation passes over it and appends a second voice.
TEST_F(AudioMainTest, QueueVoicesWithQueuedBuffersAreNeverHandedOut) {
  LoadWavSounds(1);
  Audio_PlaySimpleSound(0, 1.0, 0);
  AudioVoice* v = Voice(0);
  Voice_Stop(v, true);
  ASSERT_FALSE(v->active);
  v->sound_id = 200000;
  int32_t buffer = g_Audio.sounds.items[0]->sample_buffer;
  alSourceQueueBuffers(Voice_Source(v), 1, &buffer);
  EXPECT_NE(Audio_AllocVoice(0, 1.0f), v);
  EXPECT_EQ(g_Audio.voices.length, 2);
}

// A soft stop zeroes the source gain and hides the voice from its id and its sound at once. The
// source goes on playing through the first tick and reads stopped after the second.
TEST_F(AudioMainTest, ASoftStopSilencesAtOnceAndStopsTwoTicksLater) {
  LoadWavSounds(1);
  const int32_t id = Audio_PlaySimpleSound(0, 1.0, 1);
  AudioVoice* v = Audio_FindVoiceById(id);
  Audio_StopSound(id);
  EXPECT_EQ(SourceGain(v), 0.0f);
  EXPECT_EQ(Audio_FindVoiceById(id), nullptr);
  EXPECT_FALSE(Audio_SoundIsPlaying(id));
  EXPECT_FALSE(Audio_SoundIsPlaying(0));
  Tick(g_Now + 16000);
  EXPECT_EQ(SourceState(0), AL_PLAYING);
  EXPECT_EQ(SourceGain(v), 0.0f);  // the tick leaves a stopping voice alone
  Tick(g_Now + 16000);
  EXPECT_EQ(SourceState(0), AL_STOPPED);
  EXPECT_FALSE(v->active);
  EXPECT_EQ(v->stop_countdown, 0);
}

// Both fades run 1000 ms. At 250 ms the sound gain is 1 - 0.25 = 0.75, the voice gain 1 - 0.5 *
// 0.25 = 0.875, and the source carries their product. At exactly 1000 ms the fade is still open,
// and only the next tick closes it.
TEST_F(AudioMainTest, AFadeReachesItsTargetOnTheFirstTickAfterItsEnd) {
  LoadWavSounds(1);
  const int32_t id = Audio_PlaySimpleSound(0, 1.0, 1);
  AudioVoice* v = Audio_FindVoiceById(id);
  const int64_t start = g_Now;
  Audio_SoundSetGain(0, 0.0f, 1000);
  Audio_SoundSetGain(id, 0.5f, 1000);
  Tick(start + 250000);
  EXPECT_FLOAT_EQ(g_Audio.sounds.items[0]->gain, 0.75f);
  EXPECT_FLOAT_EQ(v->gain, 0.875f);
  EXPECT_FLOAT_EQ(SourceGain(v), 0.75f * 0.875f);
  Tick(start + 1000000);
  EXPECT_FLOAT_EQ(g_Audio.sounds.items[0]->gain, 0.0f);
  EXPECT_NE(g_Audio.sounds.items[0]->fade_end_time, 0);
  g_Audio.sounds.items[0]->fade_target_gain = 0.125f;  // the snap takes the target as it is
  Tick(start + 1000001);
  EXPECT_EQ(g_Audio.sounds.items[0]->gain, 0.125f);
  EXPECT_EQ(g_Audio.sounds.items[0]->fade_end_time, 0);
  EXPECT_EQ(v->gain, 0.5f);
}

// 3000000 ms is 3000000000 µs, past the 32-bit signed range, and the full 64-bit value is
// expected.
TEST_F(AudioMainTest, LongFadesDoNotWrap) {
  LoadWavSounds(1);
  Audio_SoundSetGain(0, 0.0f, 3000000);  // 50 minutes
  EXPECT_EQ(g_Audio.sounds.items[0]->fade_end_time - g_Now, int64_t(3000000) * 1000);
}

// Pitch set on the sound index is clamped to 0.0039..256 and reaches its voice's source. A later
// 0.5 on the voice id leaves the source at 0.5, not at 0.5 times the sound's 2.
TEST_F(AudioMainTest, PitchIsClampedAndReachesTheSources) {
  LoadWavSounds(1);
  const int32_t id = Audio_PlaySimpleSound(0, 1.0, 1);
  const int32_t src = Voice_Source(Audio_FindVoiceById(id));
  for (auto [given, kept] : {std::pair{0.0f, 0.0039f}, {1000.0f, 256.0f}, {2.0f, 2.0f}}) {
    Audio_SoundSetPitch(0, given);
    EXPECT_FLOAT_EQ(Audio_SoundGetPitch(0), kept);
    EXPECT_FLOAT_EQ(Source(src)->pitch, kept);
  }
  Audio_SoundSetPitch(id, 0.5f);
  EXPECT_FLOAT_EQ(Audio_SoundGetPitch(id), 0.5f);
  EXPECT_FLOAT_EQ(Source(src)->pitch, 0.5f);
}

TEST_F(AudioMainTest, PauseAndResumeActOnPlayingVoices) {
  LoadWavSounds(1);
  const int32_t id = Audio_PlaySimpleSound(0, 1.0, 1);
  Audio_PauseSound(0);
  EXPECT_TRUE(Audio_SoundIsPaused(id));
  EXPECT_TRUE(Audio_SoundIsPlaying(id));  // paused still counts as playing
  const std::vector<int16_t> silent = MixS16(16);
  EXPECT_EQ(silent[10], 0);
  Audio_ResumeAll();
  EXPECT_FALSE(Audio_SoundIsPaused(0));
  EXPECT_EQ(SourceState(0), AL_PLAYING);
}

// Each count rebuilds the sources, empties the voice table and sets the voice limit to the source
// count. The pairs give the expected source count for each request.
TEST_F(AudioMainTest, ChannelCountsRebuildTheSources) {
  LoadWavSounds(1);
  Audio_PlaySimpleSound(0, 1.0, 1);
  for (auto [n, count] : {std::pair{1, 4}, {3, 6}, {4, 4}, {7, 10}, {128, 128}}) {
    Audio_SetChannelCount(n);
    EXPECT_EQ(g_Audio.source_count, count) << n;
    EXPECT_EQ(g_Audio.voice_limit, count);
    EXPECT_EQ(g_Audio.voices.length, 0);
  }
  int32_t live = 0;
  for (KKOpenALSource* s = context_->sources_head; s != nullptr; s = s->next) ++live;
  EXPECT_EQ(live, 128);
}

TEST_F(AudioMainTest, LengthComesFromTheBufferAndStartPositionsStayInside) {
  LoadWavSounds(1);  // 48000 mono 16-bit frames at 48000 Hz
  EXPECT_FLOAT_EQ(Audio_SoundLength(0), 1.0f);
  EXPECT_EQ(Audio_SoundLength(5), -1.0f);
  Audio_SetTrackPosition(0, 1.0f);
  EXPECT_EQ(Audio_GetTrackPos(0), 0.0f);
  Audio_SetTrackPosition(0, 0.5f);
  EXPECT_EQ(Audio_GetTrackPos(0), 0.5f);
}

// g_NoAudio, set after loading, turns each query here into a fixed neutral answer and keeps plays
// from creating voices.
TEST_F(AudioMainTest, AudioOffGivesNeutralValues) {
  LoadWavSounds(1);
  g_NoAudio = true;
  EXPECT_EQ(Audio_PlaySimpleSound(0, 1.0, 0), -1);
  EXPECT_EQ(Audio_SoundGetGain(0), 0.0f);
  EXPECT_EQ(Audio_SoundGetPitch(0), 1.0f);
  EXPECT_EQ(Audio_SoundLength(0), -1.0f);
  EXPECT_FALSE(Audio_Exists(0));
  EXPECT_EQ(Audio_GetType(0), -1);
  EXPECT_STREQ(Audio_GetName(0), "<undefined>");
  EXPECT_EQ(Audio_SoundGetListenerMask(400001), 1u);
  EXPECT_EQ(g_Audio.voices.length, 0);
}

// With no fixture, the test sets the globals itself and resets them at the end so later tests do
// not inherit them.
TEST(AudioInitTest, UnderNoAudioNothingIsOpened) {
  g_NoAudio = true;
  g_GameOptions.audio_enabled = true;
  Audio_Init();
  EXPECT_FALSE(Audio_IsEnabled());
  EXPECT_EQ(alcGetCurrentContext(), nullptr);
  EXPECT_EQ(g_Audio.sources, nullptr);
  g_GameOptions.audio_enabled = false;
  Runtime_ResetForTests();
}

}  // namespace
