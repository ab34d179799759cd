/*
 * Tests the source calls of the OpenAL-style layer on the hand-mixed fixture. It covers fresh
 * defaults, name reuse after deletion, range checks on float parameters, the rules for attaching
 * and queueing buffers, positions across play, pause and stop, offsets, error order for unknown
 * names and parameters, and the context and listener calls. MixS16 both mixes and advances the
 * sources, so any state read after it reflects that many frames played.
 */
#include <cmath>
#include <limits>

#include "tests/audio/audio_test_support.h"

namespace {

using audio_test::ManualDeviceTest;

class SourceTest : public ManualDeviceTest {};

TEST_F(SourceTest, FreshSourceHasTheDefaults) {
  const int32_t s = NewSource();
  int32_t i = 0;
  float f = 0;
  alGetSourcei(s, AL_SOURCE_STATE, &i);
  EXPECT_EQ(i, AL_INITIAL);
  alGetSourcei(s, AL_SOURCE_TYPE, &i);
  EXPECT_EQ(i, AL_UNDETERMINED);
  alGetSourcei(s, AL_DISTANCE_MODEL, &i);
  EXPECT_EQ(i, AL_INVERSE_DISTANCE_CLAMPED);
  alGetSourcef(s, AL_GAIN, &f);
  EXPECT_EQ(f, 1.0f);
  alGetSourcef(s, AL_PITCH, &f);
  EXPECT_EQ(f, 1.0f);
  alGetSourcef(s, AL_CONE_INNER_ANGLE, &f);
  EXPECT_EQ(f, 360.0f);
  alGetSourcef(s, AL_CONE_OUTER_ANGLE, &f);
  EXPECT_EQ(f, 360.0f);
  alGetSourcef(s, AL_MAX_DISTANCE, &f);
  EXPECT_EQ(f, std::numeric_limits<float>::max());
  // The integer answer of the largest float saturates.
  alGetSourcei(s, AL_MAX_DISTANCE, &i);
  EXPECT_EQ(i, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

// Names count up from 1. Deleting 3 and generating again gives back name 3 with its old gain and
// position, and the next new name is 4.
TEST_F(SourceTest, DeletedSourceComesBackWithItsNameAndParameters) {
  int32_t names[3];
  alGenSources(3, names);
  EXPECT_EQ(names[0], 1);
  EXPECT_EQ(names[2], 3);
  alSourcef(3, AL_GAIN, 0.25f);
  alSource3f(3, AL_POSITION, 1, 2, 3);
  alDeleteSources(1, &names[2]);
  EXPECT_EQ(Source(3), nullptr);
  EXPECT_EQ(NewSource(), 3);
  KKOpenALSource* s = Source(3);
  EXPECT_EQ(s->gain, 0.25f);
  EXPECT_EQ(s->position[2], 3.0f);
  EXPECT_EQ(NewSource(), 4);
}

struct SetCase {
  int32_t param;
  float value;
  int32_t error;
  float stored;  // read back from the record when accepted
};

TEST_F(SourceTest, FloatParametersValidateTheirRanges) {
  const float nan = std::nanf("");
  // Pitch 0 is accepted but stored as 0.001. A negative or NaN pitch is refused, and the default
  // of 1 stays. A min gain of 1.5 and a doppler factor of 2 are refused, while a max gain of 0.5
  // and a rolloff of 3 are taken. AL_LOOPING through the float setter is INVALID_ENUM.
  const SetCase cases[] = {
      {AL_PITCH, 0.0f, AL_NO_ERROR, 0.001f},
      {AL_PITCH, 2.0f, AL_NO_ERROR, 2.0f},
      {AL_PITCH, -1.0f, AL_INVALID_VALUE, 1.0f},
      {AL_PITCH, nan, AL_INVALID_VALUE, 1.0f},
      {AL_CONE_INNER_ANGLE, 360.0f, AL_NO_ERROR, 360.0f},
      {AL_CONE_INNER_ANGLE, 361.0f, AL_INVALID_VALUE, 360.0f},
      {AL_MIN_GAIN, 1.5f, AL_INVALID_VALUE, 0.0f},
      {AL_MAX_GAIN, 0.5f, AL_NO_ERROR, 0.5f},
      {AL_CONE_OUTER_GAIN, nan, AL_INVALID_VALUE, 0.0f},
      {AL_DOPPLER_FACTOR, 2.0f, AL_INVALID_VALUE, 1.0f},
      {AL_REFERENCE_DISTANCE, -0.5f, AL_INVALID_VALUE, 1.0f},
      {AL_ROLLOFF_FACTOR, 3.0f, AL_NO_ERROR, 3.0f},
      {AL_LOOPING, 1.0f, AL_INVALID_ENUM, 0.0f},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.param << " " << c.value);
    const int32_t name = NewSource();
    alSourcef(name, c.param, c.value);
    EXPECT_EQ(alGetError(), c.error);
    KKOpenALSource* s = Source(name);
    // Picks the record field for the parameter. The last branch covers AL_LOOPING, which stays 0.
    const float stored = c.param == AL_PITCH                ? s->pitch
                         : c.param == AL_CONE_INNER_ANGLE  ? s->cone_inner_angle
                         : c.param == AL_MIN_GAIN          ? s->min_gain
                         : c.param == AL_MAX_GAIN          ? s->max_gain
                         : c.param == AL_CONE_OUTER_GAIN   ? s->cone_outer_gain
                         : c.param == AL_DOPPLER_FACTOR    ? s->doppler_factor
                         : c.param == AL_REFERENCE_DISTANCE ? s->reference_distance
                         : c.param == AL_ROLLOFF_FACTOR    ? s->rolloff_factor
                                                           : s->looping;
    EXPECT_EQ(stored, c.stored);
  }
}

// A set gain shows only after a mix: read right after alSourcef it is still 1, and after a
// 16-frame mix it is 0.5.
TEST_F(SourceTest, GainReadsBackTheGainOfTheLastMix) {
  const int16_t samples[4] = {1000, 1000, 1000, 1000};
  const int32_t s = NewSource();
  alSourcei(s, AL_BUFFER, NewBuffer(AL_FORMAT_MONO16, samples, sizeof samples, 48000));
  // Looping keeps the 4-frame buffer playing through the whole 16-frame mix.
  alSourcei(s, AL_LOOPING, 1);
  alSourcePlay(s);
  alSourcef(s, AL_GAIN, 0.5f);
  float gain = 0;
  alGetSourcef(s, AL_GAIN, &gain);
  EXPECT_EQ(gain, 1.0f);
  MixS16(16);
  alGetSourcef(s, AL_GAIN, &gain);
  EXPECT_EQ(gain, 0.5f);
}

TEST_F(SourceTest, BufferAttachesOnlyWhileStoppedOrInitial) {
  const int16_t samples[8] = {};
  const int32_t b = NewBuffer(AL_FORMAT_MONO16, samples, sizeof samples, 48000);
  const int32_t s = NewSource();
  alSourcei(s, AL_BUFFER, b);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  alSourcePlay(s);
  // Attaching while playing is INVALID_VALUE.
  alSourcei(s, AL_BUFFER, b);
  EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
  alSourceStop(s);
  // Once stopped, the unknown buffer name 999 raises no error and leaves no buffer attached, which
  // reads back as 0.
  alSourcei(s, AL_BUFFER, 999);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  int32_t attached = -1;
  alGetSourcei(s, AL_BUFFER, &attached);
  EXPECT_EQ(attached, 0);
}

// Each buffer is 4 mono16 frames, so a 4-frame mix processes exactly the first. A request for 2
// with only 1 processed fails and removes nothing. A request for 1 returns the head, and the next
// buffer becomes queue_head.
TEST_F(SourceTest, UnqueueNeedsProcessedBuffers) {
  const int16_t samples[4] = {};
  int32_t buffers[3];
  for (int32_t& b : buffers) b = NewBuffer(AL_FORMAT_MONO16, samples, sizeof samples, 48000);
  const int32_t s = NewSource();
  alSourceQueueBuffers(s, 3, buffers);
  alSourcePlay(s);
  MixS16(4);  // the first buffer finishes exactly
  int32_t processed = 0;
  alGetSourcei(s, AL_BUFFERS_PROCESSED, &processed);
  ASSERT_EQ(processed, 1);
  int32_t out[2] = {};
  alSourceUnqueueBuffers(s, 2, out);
  EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
  int32_t queued = 0;
  alGetSourcei(s, AL_BUFFERS_QUEUED, &queued);
  EXPECT_EQ(queued, 3);
  alSourceUnqueueBuffers(s, 1, out);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  EXPECT_EQ(out[0], buffers[0]);
  alGetSourcei(s, AL_BUFFERS_QUEUED, &queued);
  EXPECT_EQ(queued, 2);
  EXPECT_EQ(Source(s)->queue_head->name, buffers[1]);
}

TEST_F(SourceTest, PauseKeepsThePositionAndStopRestartsIt) {
  int16_t samples[100] = {};
  const int32_t s = NewSource();
  alSourcei(s, AL_BUFFER, NewBuffer(AL_FORMAT_MONO16, samples, sizeof samples, 48000));
  alSourcePlay(s);
  // The source is paused after 30 frames, and playing again resumes there rather than at 0.
  MixS16(30);
  alSourcePause(s);
  alSourcePlay(s);
  int32_t offset = 0;
  alGetSourcei(s, AL_SAMPLE_OFFSET, &offset);
  EXPECT_EQ(offset, 30);
  alSourceStop(s);
  alGetSourcei(s, AL_SAMPLE_OFFSET, &offset);
  EXPECT_EQ(offset, 0);  // only answered while playing or paused
  alSourcePlay(s);
  EXPECT_EQ(Source(s)->sample_offset, 0u);
}

TEST_F(SourceTest, OffsetsSetAndAnswer) {
  int16_t samples[48000] = {};
  const int32_t s = NewSource();
  // Without a current buffer there is no rate: the offset stays, the answer is 0.
  alSourcef(s, AL_SEC_OFFSET, 0.5f);
  float seconds = -1;
  alGetSourcef(s, AL_SEC_OFFSET, &seconds);
  EXPECT_EQ(seconds, 0.0f);
  EXPECT_EQ(Source(s)->sample_offset, 0u);
  alSourcei(s, AL_BUFFER, NewBuffer(AL_FORMAT_MONO16, samples, sizeof samples, 24000));
  alSourcePlay(s);
  alSourcef(s, AL_SEC_OFFSET, 0.5f);
  // At 24000 Hz, 0.5 s is 12000 samples.
  EXPECT_EQ(Source(s)->sample_offset, 12000u);
  alGetSourcef(s, AL_SEC_OFFSET, &seconds);
  EXPECT_EQ(seconds, 0.5f);
  // A float sample offset of 7.9 truncates to 7.
  alSourcef(s, AL_SAMPLE_OFFSET, 7.9f);
  EXPECT_EQ(Source(s)->sample_offset, 7u);
  // The byte offset setter leaves the offset at 7 and raises no error.
  alSourcef(s, AL_BYTE_OFFSET, 3.0f);
  EXPECT_EQ(Source(s)->sample_offset, 7u);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

// Play controls, setters and queueing on the unknown name 77 are all ignored and leave no error
// behind.
TEST_F(SourceTest, UnknownNamesAreIgnoredBySettersAndRefusedByGetters) {
  alSourcePlay(77);
  alSourcePause(77);
  alSourceStop(77);
  alSourcef(77, AL_GAIN, 0.5f);
  alSource3f(77, AL_POSITION, 1, 2, 3);
  alSourcei(77, AL_LOOPING, 1);
  const int32_t b = 1;
  alSourceQueueBuffers(77, 1, &b);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  const int32_t s = NewSource();
  int32_t value = 0;
  // Output first, then name, then parameter.
  alGetSourcei(77, AL_LOOPING, nullptr);
  EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
  alGetSourcei(77, 0x9999, &value);
  EXPECT_EQ(alGetError(), AL_INVALID_NAME);
  alGetSourcei(s, 0x9999, &value);
  EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
  // A three-float call on a scalar parameter is INVALID_ENUM, and 2 for AL_SOURCE_RELATIVE is
  // refused as a value.
  alSource3f(s, AL_GAIN, 1, 2, 3);
  EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
  alSourcei(s, AL_SOURCE_RELATIVE, 2);
  EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
}

TEST_F(SourceTest, ContextAndListenerCalls) {
  // The parameter name AL_DISTANCE_MODEL passed as a model is refused, and reading the error
  // clears it.
  alDistanceModel(AL_DISTANCE_MODEL);
  EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);  // answered once
  alDistanceModel(AL_NONE);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  alListenerf(AL_GAIN, -0.5f);
  EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
  // Orientation takes six floats, "at" then "up", so the three-float form is refused. The fv form
  // fills listener_at from values 0–2 and listener_up from 3–5.
  alListener3f(AL_ORIENTATION, 0, 0, 1);
  EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
  const float values[6] = {1, 0, 0, 0, 0, 1};
  alListenerfv(AL_ORIENTATION, values);
  EXPECT_EQ(context_->listener_at[0], 1.0f);
  EXPECT_EQ(context_->listener_up[2], 1.0f);
  const float gain = 0.75f;
  alListenerfv(AL_GAIN, &gain);  // relocks the context's mutex
  EXPECT_EQ(context_->listener_gain, 0.75f);
  // The mask set here is the one a source takes when it is played, so the new source reads 6.
  alSetPlayListenerMask(6);
  const int32_t s = NewSource();
  alSourcePlay(s);
  EXPECT_EQ(Source(s)->listener_mask, 6);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

}  // namespace

namespace {

// A queue played to its end, given one more buffer and played again, hands
// over once more: the processed count then exceeds the queue.
TEST_F(SourceTest, UnqueueStopsAtTheEndOfTheQueue) {
  const int16_t samples[2] = {};
  const int32_t a = NewBuffer(AL_FORMAT_MONO16, samples, sizeof samples, 48000);
  const int32_t b = NewBuffer(AL_FORMAT_MONO16, samples, sizeof samples, 48000);
  const int32_t s = NewSource();
  alSourceQueueBuffers(s, 1, &a);
  alSourcePlay(s);
  // Each buffer is 2 frames, so a 4-frame mix plays a to its end and stops the source.
  MixS16(4);
  ASSERT_EQ(Source(s)->state, AL_STOPPED);
  alSourceQueueBuffers(s, 1, &b);  // the head becomes current again
  alSourcePlay(s);
  MixS16(8);
  // a was counted once in the first play, and a and b were counted again in the second, so 3
  // processed over a queue of 2. Asking for 3 yields only the 2 queued names and empties the
  // queue.
  ASSERT_EQ(Source(s)->buffers_processed, 3);
  int32_t out[3] = {};
  alSourceUnqueueBuffers(s, 3, out);
  EXPECT_EQ(out[0], a);
  EXPECT_EQ(out[1], b);
  EXPECT_EQ(Source(s)->buffers_queued, 0);
}

}  // namespace
