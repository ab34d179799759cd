/*
 * Tests ALu_SetupPanning, which fills a device's channel count, speaker map and per-row panning
 * gains from its format, and ALu_ApplySpeakerLayout, which parses a layout text of name=degrees
 * pairs, logs the entries it rejects and reorders the speakers by angle.
 */
#include <cmath>

#include "tests/audio/audio_test_support.h"

namespace {

TEST(SpeakerLayoutTest, StereoPanningRows) {
  ALCdevice_struct device;
  device.format = AL_FORMAT_STEREO16;
  ALu_SetupPanning(&device);
  EXPECT_EQ(device.channel_count, 2);
  EXPECT_EQ(device.speaker_map[0], kSpeakerFrontLeft);
  EXPECT_EQ(device.speaker_map[1], kSpeakerFrontRight);
  const struct {
    int32_t row;
    float left, right;
  } rows[] = {{0, 0.70710677f, 0.70710677f}, {128, 0.0f, 1.0f}, {384, 1.0f, 0.0f}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    EXPECT_NEAR(device.panning[r.row][kSpeakerFrontLeft], r.left, 1e-6);
    EXPECT_NEAR(device.panning[r.row][kSpeakerFrontRight], r.right, 1e-6);
    EXPECT_EQ(device.panning[r.row][kSpeakerFrontCenter], 0.0f);
  }
  // Behind the listener the pair across the rear shares the sound.
  EXPECT_NEAR(device.panning[256][kSpeakerFrontLeft], 0.70710677f, 1e-6);
}

TEST(SpeakerLayoutTest, LayoutsByFormat) {
  const struct {
    int32_t format;
    int32_t count;
    int32_t map[8];
  } cases[] = {
      {AL_FORMAT_MONO_FLOAT32, 1, {kSpeakerFrontCenter}},
      {AL_FORMAT_QUAD16, 4, {kSpeakerBackLeft, kSpeakerFrontLeft, kSpeakerFrontRight, kSpeakerBackRight}},
      {AL_FORMAT_51CHN32, 6,
       {kSpeakerFrontLeft, kSpeakerFrontRight, kSpeakerFrontCenter, kSpeakerLFE, kSpeakerBackLeft,
        kSpeakerBackRight}},
      {AL_FORMAT_71CHN16, 8,
       {kSpeakerFrontLeft, kSpeakerFrontRight, kSpeakerFrontCenter, kSpeakerLFE, kSpeakerSideLeft,
        kSpeakerSideRight, kSpeakerBackLeft, kSpeakerBackRight}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    ALCdevice_struct device;
    device.format = c.format;
    ALu_SetupPanning(&device);
    ASSERT_EQ(device.channel_count, c.count);
    for (int32_t i = 0; i < c.count; ++i) EXPECT_EQ(device.speaker_map[i], c.map[i]) << i;
    // Straight ahead never reaches the LFE column.
    float sum = 0;
    // The squares of row 0's gains sum to 1, so the sound keeps its power across the speakers.
    for (float g : device.panning[0]) sum += g * g;
    EXPECT_NEAR(sum, 1.0f, 1e-5);
    EXPECT_EQ(device.panning[0][kSpeakerLFE], 0.0f);
  }
  // For a mono device, row 200 is expected to put full gain on the front centre speaker.
  ALCdevice_struct mono;
  mono.format = AL_FORMAT_MONO16;
  ALu_SetupPanning(&mono);
  EXPECT_EQ(mono.panning[200][kSpeakerFrontCenter], 1.0f);
}

TEST(SpeakerLayoutTest, LayoutTextMovesAndSortsSpeakers) {
  float angles[2] = {-1.5707964f, 1.5707964f};
  int32_t map[2] = {kSpeakerFrontLeft, kSpeakerFrontRight};
  testing::internal::CaptureStdout();
  // fl moves to 120 degrees and fr to -30; xx is logged as an unknown speaker and bc=400 as an
  // invalid angle, while the empty, nameless and junk entries change nothing.
  ALu_ApplySpeakerLayout("layout", " fl = 120,,xx=3, fr=-30, bc=400, =5, junk", angles, map, 2);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("Unknown speaker for layout: \"xx\""), std::string::npos);
  EXPECT_NE(log.find("Invalid angle for speaker \"bc\": 400"), std::string::npos);
  // Sorted by angle, fr at -30 degrees now comes before fl at 120, with angles stored in radians.
  EXPECT_EQ(map[0], kSpeakerFrontRight);
  EXPECT_NEAR(angles[0], -30 * 3.1415927f / 180, 1e-6);
  EXPECT_EQ(map[1], kSpeakerFrontLeft);
  EXPECT_NEAR(angles[1], 120 * 3.1415927f / 180, 1e-6);
  // An empty layout text keeps the sorted order.
  ALu_ApplySpeakerLayout("layout", "", angles, map, 2);
  EXPECT_EQ(map[0], kSpeakerFrontRight);
}

}  // namespace
