/*
 * Checks how the mixer turns a source into per-channel gains and a pitch factor. Each test sets
 * source properties through the `al*` calls, then reads the result from `ALu_ComputeMixParams`
 * through the fixture's `Params`. The cases cover the distance models, stereo panning, Doppler and
 * cone attenuation. The last test checks the pan-position helpers that map a direction onto 512
 * steps around the circle and back to radians.
 */
#include <cmath>
#include <limits>

#include "tests/audio/audio_test_support.h"

namespace {

using audio_test::ManualDeviceTest;

class MixParamsTest : public ManualDeviceTest {
 protected:
  // Computes a fresh `KKOpenALMixParams` for source `s`, using the fixture's context and device,
  // with `gain` as the overall gain.
  KKOpenALMixParams Params(int32_t s, float gain = 1.0f) {
    KKOpenALMixParams params;
    ALu_ComputeMixParams(Source(s), context_, &device_, gain, &params);
    return params;
  }
};

struct AttenuationCase {
  int32_t model;
  float reference;
  float maximum;
  float rolloff;
  float distance;
  float expected;
};

TEST_F(MixParamsTest, DistanceModels) {
  // A maximum distance of the float maximum means the upper clamp never applies.
  const float max = std::numeric_limits<float>::max();
  // Worked examples for rows 1 and 4: inverse with reference 1 at d 10 gives 1/(1+1·(10−1)) = 0.1.
  // With reference 20, d is raised to 20 and the gain is 1. Linear at d 6 gives 1−(6−1)/(11−1) =
  // 0.5. Exponent gives (4/2)^−2 = 0.25. AL_NONE and the unknown model 0x1234 both leave the gain
  // at 1.
  const AttenuationCase cases[] = {
      {AL_INVERSE_DISTANCE_CLAMPED, 1, max, 1, 10, 0.1f},
      {AL_INVERSE_DISTANCE_CLAMPED, 20, max, 1, 10, 1.0f},
      {AL_INVERSE_DISTANCE_CLAMPED, 20, 5, 1, 10, 1.0f},
      {AL_INVERSE_DISTANCE, 1, max, 1, 4, 0.25f},
      {AL_LINEAR_DISTANCE_CLAMPED, 1, 11, 1, 6, 0.5f},
      {AL_LINEAR_DISTANCE_CLAMPED, 1, 11, 1, 11, 0.0f},
      {AL_LINEAR_DISTANCE_CLAMPED, 1, 11, 1, 30, 0.0f},
      {AL_LINEAR_DISTANCE, 1, 11, 1, 30, 0.0f},  // the unclamped model limits d to m too
      {AL_EXPONENT_DISTANCE, 2, max, 2, 4, 0.25f},
      {AL_EXPONENT_DISTANCE_CLAMPED, 2, max, 2, 4, 0.25f},
      {AL_NONE, 1, max, 1, 10, 1.0f},
      {0x1234, 1, max, 1, 10, 1.0f},
  };
  for (const AttenuationCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.model << std::dec << " d=" << c.distance);
    const int32_t s = NewSource();
    alSourcei(s, AL_DISTANCE_MODEL, c.model);
    alSourcef(s, AL_REFERENCE_DISTANCE, c.reference);
    alSourcef(s, AL_MAX_DISTANCE, c.maximum);
    alSourcef(s, AL_ROLLOFF_FACTOR, c.rolloff);
    // Only the distance changes between cases, so the expected value is the attenuation alone.
    alSource3f(s, AL_POSITION, 0, 0, -c.distance);  // straight ahead
    alSourcei(s, AL_SOURCE_UNPANNED, 1);  // every channel takes the plain gain
    const KKOpenALMixParams p = Params(s);
    EXPECT_NEAR(p.gains[0], c.expected, 1e-6);
    EXPECT_NEAR(p.gains[1], c.expected, 1e-6);
  }
}

// A relative source at the origin is centred: each side gets g/√2, about 0.566 for g 0.8, and the
// pitch stays 1.
TEST_F(MixParamsTest, PanningOverStereo) {
  const float g = 0.8f;
  const int32_t centre = NewSource();
  alSourcei(centre, AL_SOURCE_RELATIVE, 1);
  KKOpenALMixParams p = Params(centre, g);
  EXPECT_NEAR(p.gains[0], g / std::sqrt(2.0f), 1e-6);
  EXPECT_NEAR(p.gains[1], g / std::sqrt(2.0f), 1e-6);
  EXPECT_EQ(p.pitch_factor, 1.0f);

  const int32_t right = NewSource();
  alSource3f(right, AL_POSITION, 10, 0, 0);
  p = Params(right, g);
  EXPECT_NEAR(p.gains[0], 0.0f, 1e-6);
  // A source at +10 on x goes wholly to the right channel. The 0.1 matches the distance
  // attenuation at ten units seen in the first DistanceModels case.
  EXPECT_NEAR(p.gains[1], 0.1f * g, 1e-6);

  // Unpanned: one gain everywhere and no Doppler even when moving.
  const int32_t moving = NewSource();
  alSource3f(moving, AL_POSITION, 10, 0, 0);
  alSource3f(moving, AL_VELOCITY, -100, 0, 0);
  // Moving at −100 on x towards the listener first shows a Doppler shift, so the later pitch of 1
  // comes from the unpanned flag.
  EXPECT_NE(Params(moving).pitch_factor, 1.0f);
  alSourcei(moving, AL_SOURCE_UNPANNED, 1);
  p = Params(moving, g);
  EXPECT_EQ(p.pitch_factor, 1.0f);
  EXPECT_EQ(p.gains[0], p.gains[1]);
  // On the stereo device the third channel's gain stays zero.
  EXPECT_EQ(p.gains[2], 0.0f);
}

TEST_F(MixParamsTest, DopplerRaisesThePitchOfAnApproachingSource) {
  const int32_t s = NewSource();
  alSource3f(s, AL_POSITION, 0, 0, -100);
  alSource3f(s, AL_VELOCITY, 0, 0, 34.33f);  // towards the listener at a tenth of sound
  // The source moves +z towards the listener at the origin: 343.3/(343.3−34.33) ≈ 1.111.
  const float expected = 343.3f / (343.3f - 34.33f);
  EXPECT_NEAR(Params(s).pitch_factor, expected, 1e-5);
  // A Doppler factor of zero turns the shift off.
  alSourcef(s, AL_DOPPLER_FACTOR, 0.0f);
  EXPECT_EQ(Params(s).pitch_factor, 1.0f);
}

TEST_F(MixParamsTest, ConeGainsByAngleFromTheSourceDirection) {
  const int32_t s = NewSource();
  alSource3f(s, AL_POSITION, 0, 0, -10);
  // The reference distance equals the source's distance, so gains[0] tracks only the cone.
  alSourcef(s, AL_REFERENCE_DISTANCE, 10);
  alSourcei(s, AL_SOURCE_UNPANNED, 1);
  alSourcef(s, AL_CONE_INNER_ANGLE, 30);
  alSourcef(s, AL_CONE_OUTER_ANGLE, 90);
  alSourcef(s, AL_CONE_OUTER_GAIN, 0.25f);
  const struct {
    float direction[3];
    float gain;
  } cases[] = {
      {{0, 0, 1}, 1.0f},       // facing the listener: 0 degrees
      {{1, 0, 1}, 0.8125f},    // 45 degrees: a quarter of the way to the outer gain
      {{0, 0, -1}, 0.25f},     // facing away
  };
  for (const auto& c : cases) {
    alSource3f(s, AL_DIRECTION, c.direction[0], c.direction[1], c.direction[2]);
    EXPECT_NEAR(Params(s).gains[0], c.gain, 1e-5);
  }
}

TEST(PanPositionTest, DirectionsAndAngles) {
  EXPECT_EQ(ALu_DirectionToPanPos(1, 0), 0);
  EXPECT_EQ(ALu_DirectionToPanPos(0, 1), 128);
  EXPECT_EQ(ALu_DirectionToPanPos(-1, 0), 256);
  EXPECT_EQ(ALu_DirectionToPanPos(0, -1), 384);
  // A tiny negative y lands just below a full turn; the result wraps to 0 rather than 512.
  EXPECT_EQ(ALu_DirectionToPanPos(1, -0.0001f), 0);  // 512 wraps to 0
  // A zero direction gives position 0.
  EXPECT_EQ(ALu_DirectionToPanPos(0, 0), 0);
  EXPECT_FLOAT_EQ(ALu_PanPosToAngle(0), 0.0f);
  EXPECT_FLOAT_EQ(ALu_PanPosToAngle(128), 3.1415927f / 2);
  // Positions past half a turn map to negative angles, so 256 gives −π rather than π.
  EXPECT_FLOAT_EQ(ALu_PanPosToAngle(256), -3.1415927f);
  EXPECT_FLOAT_EQ(ALu_PanPosToAngle(384), -3.1415927f / 2);
}

}  // namespace
