// Emitters, the listener and the falloff model on a hand-mixed context:
// emitter slots, gain and pitch reaching the sources, positional plays and
// their panning, and the listener's maps.
#include "runner/audio/audio_emitters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runner/audio/audio_playback.h"
#include "runner/audio/sound_asset.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "tests/audio/audio_front_support.h"
#include "tests/support/runtime_test_support.h"

namespace {

using audio_test::FrontEndTest;
using test_support::RecordingConsole;

// Hand-mixed front-end tests for emitters and the listener; ticks advance the clock by 16000.
class EmitterTest : public FrontEndTest {
 protected:
  // Looks up the voice and returns its source, or null after recording a failure when the voice is
  // gone.
  KKOpenALSource* SourceOf(int32_t voice_id) {
    const AudioVoice* v = Audio_FindVoiceById(voice_id);
    EXPECT_NE(v, nullptr);
    return v != nullptr ? Source(Voice_Source(v)) : nullptr;
  }
  void NextTick() { Tick(audio_test::g_Now + 16000); }

  // Mean absolute left and right of a mixed block.
  std::pair<double, double> LeftRight() {
    const std::vector<int16_t> out = MixS16(256);
    double left = 0, right = 0;
    // Sums absolute samples of the interleaved stereo block: even indexes are left, odd are right.
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
      left += std::abs(out[i]);
      right += std::abs(out[i + 1]);
    }
    return {left, right};
  }

  // Reads a number from a script map by key; −999 when the map or the key is missing.
  static double MapNumber(int32_t map, const char* key) {
    CDS_Map* m = DsMap_Get(map);
    RValue k;
    RValue_InitString(&k, key);
    const CDS_MapPair* pair = m != nullptr ? m->Find(&k) : nullptr;
    RValue_Free(&k);
    return pair != nullptr ? pair->value.real : -999.0;
  }
};

TEST_F(EmitterTest, FreedSlotsAreReusedWithDefaultsAndTheTableGrowsByEight) {
  EXPECT_EQ(Audio_CreateEmitter(), 0);
  EXPECT_EQ(Audio_CreateEmitter(), 1);
  EXPECT_EQ(Audio_CreateEmitter(), 2);
  // Three emitters fit in the first block of eight slots.
  EXPECT_EQ(g_Audio.emitters.length, 8);
  Audio_EmitterSetGain(1, 0.5f);
  Audio_EmitterSetPosition(1, 1, 2, 3);
  Audio_EmitterSetFalloff(1, 5, 6, 7);
  Audio_FreeEmitter(1);
  EXPECT_FALSE(Audio_EmitterExists(1));
  // The freed slot 1 is reused, and the values set before the free are reset to defaults.
  EXPECT_EQ(Audio_CreateEmitter(), 1);
  const AudioEmitter* e = Audio_GetEmitter(1);
  EXPECT_EQ(e->gain, 1.0f);
  EXPECT_EQ(e->position[0], 0.0f);
  EXPECT_EQ(e->falloff_reference_distance, 100.0f);
  EXPECT_EQ(e->falloff_max_distance, 100000.0f);
  EXPECT_EQ(e->falloff_factor, 1.0f);
  for (int32_t i = 3; i < 8; ++i) EXPECT_EQ(Audio_CreateEmitter(), i);
  // The ninth emitter needs slot 8, so the table grows from 8 to 16.
  EXPECT_EQ(Audio_CreateEmitter(), 8);
  EXPECT_EQ(g_Audio.emitters.length, 16);
  EXPECT_EQ(Audio_CountEmitters(), 9);
}

TEST_F(EmitterTest, GainAndPitchReachTheEmittersVoices) {
  LoadWavSounds(1);
  g_Audio.sounds.items[0]->pitch = 1.5f;
  const int32_t e = Audio_CreateEmitter();
  const int32_t voice = Audio_PlaySound(e, 0, 0, 1.0f);
  ASSERT_GT(voice, 0);
  KKOpenALSource* s = SourceOf(voice);
  Audio_EmitterSetPitch(e, 2.0f);
  // The source pitch is the sound's pitch times the emitter's: 1.5·2 = 3.
  EXPECT_FLOAT_EQ(s->pitch, 3.0f);
  struct Case {
    float gain;
    float kept;
  };
  // A negative gain is ignored and 0.5 is kept; zero is accepted.
  for (const Case& c : {Case{0.5f, 0.5f}, Case{-1.0f, 0.5f}, Case{0.0f, 0.0f}}) {
    Audio_EmitterSetGain(e, c.gain);
    EXPECT_EQ(Audio_EmitterGetGain(e), c.kept) << c.gain;
  }
  // Zero reaches the source only with the next tick.
  EXPECT_GT(s->gain, 0.0f);
  NextTick();
  EXPECT_EQ(s->gain, 0.0f);
}

TEST_F(EmitterTest, MovingAnEmitterMovesItsVoicesAtTheNextTick) {
  LoadWavSounds(1);
  const int32_t e = Audio_CreateEmitter();
  Audio_EmitterSetPosition(e, 10, 20, 30);
  const int32_t voice = Audio_PlaySound(e, 0, 1, 1.0f);
  KKOpenALSource* s = SourceOf(voice);
  // The emitter's position is copied to the source when the sound starts.
  EXPECT_EQ(s->position[0], 10.0f);
  Audio_EmitterSetPosition(e, 40, 50, 60);
  // Moving the emitter leaves the source where it was until the next tick.
  EXPECT_EQ(s->position[0], 10.0f);
  NextTick();
  EXPECT_EQ(s->position[0], 40.0f);
  EXPECT_EQ(s->position[2], 60.0f);
  // A voice that stopped leaves the emitter's list at the tick.
  Voice_Stop(Audio_FindVoiceById(voice), true);
  // Puts sound 0's voice back into the emitter's first slot, so the tick must drop it.
  Audio_GetEmitter(e)->voices[0] = Audio_FindVoiceBySound(0);
  NextTick();
  EXPECT_EQ(Audio_GetEmitter(e)->voices[0], nullptr);
}

TEST_F(EmitterTest, PlaysOnEmittersThatAreNotThere) {
  LoadWavSounds(1);
  RecordingConsole console(OutputConsole);
  // An emitter that was never created fails silently.
  EXPECT_EQ(Audio_PlaySound(5, 0, 0, 1.0f), -1);
  EXPECT_EQ(console.text, "");
  const int32_t e = Audio_CreateEmitter();
  Audio_FreeEmitter(e);
  EXPECT_EQ(Audio_PlaySound(e, 0, 0, 1.0f), -1);
  // A freed emitter fails with a console message naming its index.
  EXPECT_EQ(console.text, "Audio_PlaySound Attempting to play sound on inactive emitter 0\n");
}

// The mixer pans by the listener's orientation: facing -z (the usual
// orientation) a source at +x is on the right; Audio_Start's orientation
// faces +z and puts it on the left.
TEST_F(EmitterTest, PositionalPlaysPanByTheListenersOrientation) {
  LoadWavSounds(1);
  struct Case {
    float at_z;
    bool right_louder;
  };
  for (const Case& c : {Case{-1.0f, true}, Case{1.0f, false}}) {
    SCOPED_TRACE(c.at_z);
    Audio_ListenerSetOrientation(0, 0, 0, c.at_z, 0, 1, 0);
    NextTick();
    // The sound plays 100 units along +x; only the listener's facing changes between cases.
    const int32_t voice = Audio_PlaySoundAt(0, 100, 0, 0, 100, 100000, 1, 0, 1.0f);
    ASSERT_GT(voice, 0);
    const auto [left, right] = LeftRight();
    EXPECT_GT(left + right, 0.0);
    // Louder means more than twice the other side; the two checks together mean neither side is
    // near equal.
    EXPECT_EQ(right > left * 2, c.right_louder) << left << " " << right;
    EXPECT_EQ(left > right * 2, !c.right_louder) << left << " " << right;
    Voice_Stop(Audio_FindVoiceById(voice), true);
  }
}

TEST_F(EmitterTest, UnknownFalloffModelKeepsTheMixersAndIsReportedByEveryPositionalPlay) {
  LoadWavSounds(1);
  // Falloff model 3 maps to the mixer's AL_LINEAR_DISTANCE.
  Audio_SetFalloffModel(3);
  EXPECT_EQ(context_->distance_model, AL_LINEAR_DISTANCE);
  EXPECT_EQ(Audio_GetFalloffModel(), AL_LINEAR_DISTANCE);
  RecordingConsole console(OutputConsole);
  // An unknown model is reported and the mixer's model is kept.
  Audio_SetFalloffModel(9);
  EXPECT_EQ(console.text, "Attempting to set audio falloff to unknown model\n");
  EXPECT_EQ(context_->distance_model, AL_LINEAR_DISTANCE);
  console.text.clear();
  // Each positional play under the unknown model logs its own line, giving two lines for two
  // plays.
  for (int32_t i = 0; i < 2; ++i) Audio_PlaySoundAt(0, 0, 0, 0, 1, 2, 1, 0, 1.0f);
  EXPECT_EQ(console.text,
            "Audio falloff is an unknown model\nAudio falloff is an unknown model\n");
}

TEST_F(EmitterTest, ListenerMapsAndMasks) {
  Audio_ListenerSetPosition(0, 1, 2, 3);
  Audio_ListenerSetPosition(1, 9, 9, 9);
  // Only listener 0 exists; its look-at z and up y default to 1.
  const int32_t data = Audio_GetListenerData(0);
  EXPECT_EQ(MapNumber(data, "x"), 1.0);
  EXPECT_EQ(MapNumber(data, "z"), 3.0);
  EXPECT_EQ(MapNumber(data, "lookat_z"), 1.0);
  EXPECT_EQ(MapNumber(data, "up_y"), 1.0);
  const int32_t info = Audio_GetListenerInfo(0);
  EXPECT_EQ(MapNumber(info, "mask"), 1.0);
  EXPECT_EQ(MapNumber(info, "index"), 0.0);
  // Index 1 has no listener, so both maps come back as −1.
  EXPECT_EQ(Audio_GetListenerInfo(1), -1);
  EXPECT_EQ(Audio_GetListenerData(1), -1);
  Audio_SetListenerMask(6);
  // The listener mask set here becomes the mask of emitters created afterwards.
  EXPECT_EQ(Audio_EmitterGetListenerMask(Audio_CreateEmitter()), 6u);
  Audio_SetMasterGain(0, -2.0f);
  // A negative master gain is stored as 0; listener 1 also reads 0.
  EXPECT_EQ(Audio_GetMasterGain(0), 0.0f);
  EXPECT_EQ(Audio_GetMasterGain(1), 0.0f);
}

}  // namespace
