/*
 * Checks the mixer on a device that the ManualDeviceTest base lets each test mix by hand, as
 * 16-bit or float stereo frames. Sources are played unpanned, so each output sample can be worked
 * out from the source data. Separate tests cover resampling, clamping, gain ramps, channel
 * weights, the start offset within a block, sources with no mixing function, and listener masks.
 */
#include <cmath>
#include <vector>

#include "tests/audio/audio_test_support.h"

namespace {

using audio_test::ManualDeviceTest;

class MixTest : public ManualDeviceTest {
 protected:
  // Looping is on by default, so a one-frame buffer fills every mixed frame with the same value.
  int32_t PlayUnpanned(int32_t format, const void* data, int32_t bytes, int32_t frequency,
                       bool looping = true) {
    const int32_t s = NewSource();
    alSourcei(s, AL_BUFFER, NewBuffer(format, data, bytes, frequency));
    alSourcei(s, AL_LOOPING, looping ? 1 : 0);
    alSourcei(s, AL_SOURCE_UNPANNED, 1);
    alSourcePlay(s);
    return s;
  }
};

// The linear interpolation of a 44100 Hz ramp into 48000 Hz, from the
// step and weight formulas, within one step of the 16-bit output.
TEST_F(MixTest, ResampledRampMatchesTheFormula) {
  std::vector<int16_t> ramp(2000);
  // A 2000-sample ramp from -12000 rising by 13 a sample, up to 13987. 4000 bytes are played at
  // 44100 Hz.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 13 - 12000);
  PlayUnpanned(AL_FORMAT_MONO16, ramp.data(), 4000, 44100, false);
  const std::vector<int16_t> out = MixS16(1024);
  // The position has 14 fraction bits. The step is 44100 / 48000 × 16384 = 15052.8, truncated to
  // 15052. At i = 1 the position is 15052, giving o = 0 and w ≈ 0.919.
  const uint32_t step = static_cast<uint32_t>(44100.0f / 48000.0f * 16384.0f);
  for (uint32_t i = 0; i < 1024; ++i) {
    const uint32_t position = i * step;
    const uint32_t o = position >> 14;
    const float w = static_cast<float>(position & 0x3FFF) / 16384.0f;
    const float v = ((1 - w) * ramp[o] + w * ramp[o + 1]) / 32768.0f;
    EXPECT_NEAR(out[2 * i], v * 32768.0f, 1.0) << i;
    EXPECT_EQ(out[2 * i], out[2 * i + 1]);
  }
}

// Each case sums two sources of half the value, so the total can pass ±1.0 and clamp. 0.99999 ×
// 32768 = 32767.67 truncates to 32767, and -0.5 gives -16384. Index 3 is the right channel of
// frame 1. Both sources are stopped so the next case starts alone.
TEST_F(MixTest, ConversionToSixteenBitsClampsAndTruncates) {
  const struct {
    float sample;  // two sources of half this each
    int16_t expected;
  } cases[] = {{1.5f, 32767}, {-1.5f, -32768}, {0.99999f, 32767}, {-0.5f, -16384}, {0.0f, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample);
    const float half[2] = {c.sample / 2, c.sample / 2};
    const int32_t a = PlayUnpanned(AL_FORMAT_MONO_FLOAT32, half, sizeof half, 48000);
    const int32_t b = PlayUnpanned(AL_FORMAT_MONO_FLOAT32, half, sizeof half, 48000);
    EXPECT_EQ(MixS16(4)[3], c.expected);
    alSourceStop(a);
    alSourceStop(b);
  }
}

TEST_F(MixTest, GainChangeGlidesOverOneBlockButNotOnTheFirstMix) {
  device_.format = AL_FORMAT_STEREO_FLOAT32;
  const float half[1] = {0.5f};
  const int32_t s = PlayUnpanned(AL_FORMAT_MONO_FLOAT32, half, sizeof half, 48000);
  // Before the first mix there is nothing to ramp from, so the output is 0.5 × 0.5 = 0.25 from
  // frame 0.
  alSourcef(s, AL_GAIN, 0.5f);  // before the first mix: taken at once
  std::vector<float> out = MixFloat(64);
  EXPECT_FLOAT_EQ(out[0], 0.25f);
  EXPECT_FLOAT_EQ(out[2 * 63], 0.25f);
  alSourcef(s, AL_GAIN, 1.0f);
  out = MixFloat(64);
  for (int f = 0; f < 64; ++f) {
    // A later change ramps linearly over the 64-frame block, from gain 0.5 toward 1.0. At f = 32
    // the output is 0.5 × 0.75 = 0.375. The next block is at full gain.
    EXPECT_NEAR(out[2 * f], 0.5f * (0.5f + 0.5f * f / 64.0f), 1e-6) << f;
  }
  out = MixFloat(64);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
}

// Each channel of a stereo source starts its ramp from its own previous
// gain, so a steady source is steady on both sides from the first block.
TEST_F(MixTest, SteadyStereoSourceIsSteadyOnBothChannels) {
  const int16_t frames[4] = {8192, -8192, 8192, -8192};
  PlayUnpanned(AL_FORMAT_STEREO16, frames, sizeof frames, 48000);
  for (int block = 0; block < 3; ++block) {
    const std::vector<int16_t> out = MixS16(32);
    for (int f = 0; f < 32; ++f) {
      ASSERT_EQ(out[2 * f], 8192) << block << " " << f;
      ASSERT_EQ(out[2 * f + 1], -8192) << block << " " << f;
    }
  }
}

TEST_F(MixTest, StereoWeightsOverDeviceLayouts) {
  // ALu_StereoWeight takes the output channel count, the source channel and the output channel. A
  // mono output takes half of the left channel. On six channels, outputs 2 and 3 take half of each
  // side. A 5-channel layout gives 0.
  const float expected[][8] = {
      // left source channel on n = 1, 2, 4, 6, 8
      {0.5f}, {1, 0}, {1, 0, 1, 0}, {1, 0, 0.5f, 0.5f, 1, 0}, {1, 0, 0.5f, 0.5f, 1, 0, 1, 0}};
  const int32_t layouts[] = {1, 2, 4, 6, 8};
  for (int i = 0; i < 5; ++i) {
    for (int k = 0; k < layouts[i]; ++k) {
      EXPECT_EQ(ALu_StereoWeight(layouts[i], 0, k), expected[i][k]) << layouts[i] << " " << k;
    }
  }
  EXPECT_EQ(ALu_StereoWeight(6, 1, 5), 1.0f);
  EXPECT_EQ(ALu_StereoWeight(6, 1, 2), 0.5f);
  EXPECT_EQ(ALu_StereoWeight(5, 0, 0), 0.0f);

  // A stereo source on six channels: half of each side in outputs 2 and 3.
  const float source[2] = {1.0f, 0.0f};
  const float gains[9] = {1, 1, 1, 1, 1, 1};
  float mix[6] = {};
  ALu_AccumulateRamped(2, source, 6, mix, gains, gains, 0, 0, 1);
  const float want[6] = {1, 0, 0.5f, 0.5f, 1, 0};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(mix[k], want[k]) << k;
}

TEST_F(MixTest, QuietChannelsAddNothing) {
  const float source[4] = {1, 1, 1, 1};
  // Gains for two outputs only. A gain of 0.001 counts as quiet and adds nothing, while 0.002 adds
  // 1 × 0.002.
  const float gains[9] = {0.001f, 0.002f};
  float mix[8] = {};
  ALu_AccumulateRamped(1, source, 2, mix, gains, gains, 4, 0, 4);
  EXPECT_EQ(mix[0], 0.0f);
  EXPECT_FLOAT_EQ(mix[1], 0.002f);
}

TEST_F(MixTest, PlayStartsInsideTheBlockAfterTheLastMix) {
  const float one[1] = {1.0f};
  ALu_LastMixTime = 1000000;
  // 10 ms at 48000 Hz is 480 frames, so the source starts at frame 480 of the block. 1024 − 480 =
  // 544 frames are left to mix.
  Audio_TickTime = 1010000;  // 10 ms later: 480 frames into the next block
  const int32_t s = PlayUnpanned(AL_FORMAT_MONO_FLOAT32, one, sizeof one, 48000);
  device_.format = AL_FORMAT_STEREO_FLOAT32;
  const std::vector<float> out = MixFloat(1024);
  EXPECT_EQ(out[2 * 479], 0.0f);
  EXPECT_EQ(out[2 * 480], 1.0f);
  EXPECT_EQ(Source(s)->frames_to_mix, 1024 - 480);
}

TEST_F(MixTest, SourcesWithoutAResamplerAddNothing) {
  const double samples[2] = {0.5, 0.5};
  // Double samples have no resampler. The mixer prints its notice and leaves the output at zero.
  PlayUnpanned(AL_FORMAT_MONO_DOUBLE_EXT, samples, sizeof samples, 48000);
  testing::internal::CaptureStdout();
  const std::vector<int16_t> out = MixS16(8);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                "no mixing function for 1 source channels 8 source bytes"),
            std::string::npos);
  for (int16_t v : out) EXPECT_EQ(v, 0);
}

TEST_F(MixTest, ListenerMasksSelectTheSources) {
  const float one[1] = {0.5f};
  const int32_t s = PlayUnpanned(AL_FORMAT_MONO_FLOAT32, one, sizeof one, 48000);
  // With the device's starting mask the source is silent. Mask 3 shares bit 2 with it, giving 0.5
  // × 32768 = 16384.
  alSourceSetListenerMask(s, 2);
  EXPECT_EQ(MixS16(2)[0], 0);
  device_.listener_mask = 3;
  EXPECT_EQ(MixS16(2)[0], 16384);
}

}  // namespace
