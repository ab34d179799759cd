/*
 * Tests Capture_Convert, which turns a packet of float or 16-bit frames into 16 kHz mono int16
 * samples. It also tests the capture device, which feeds packets through that conversion into its
 * ring buffer and hands the samples out.
 */
#include <gtest/gtest.h>

#include <vector>

#include "runner/audio/alc_device_capture.h"
#include "runner/audio/ring_buffer.h"
#include "tests/support/runtime_reset.h"

namespace {

TEST(CaptureConvertTest, PacketsBecomeSixteenKilohertzMono) {
  const struct {
    int32_t rate;
    int32_t channels;
    int32_t expected;
  } cases[] = {{16000, 1, 160}, {48000, 2, 54}, {48000, 1, 54}, {32000, 1, 80}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << "x" << c.channels);
    std::vector<float> in(static_cast<size_t>(160 * c.channels));
    // Every channel of a frame holds the same value, frame/1000, so the output shows which frame
    // was picked, whatever the channel mix.
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i / c.channels) / 1000.0f;
    int16_t out[2048];
    uint64_t position = 0;
    EXPECT_EQ(Capture_Convert(in.data(), 160, c.channels, 32, c.rate, &position, out, 2048),
              c.expected);
    // The last sample is taken from the last frame the step lands on.
    const int32_t frames_per_sample = c.rate / 16000;
    EXPECT_EQ(out[c.expected - 1],
              static_cast<int16_t>((c.expected - 1) * frames_per_sample / 1000.0f * 32767.0f));
  }
}

TEST(CaptureConvertTest, SixteenBitMonoIsTakenAsItIsUpToTheCapacity) {
  const int16_t in[5] = {1, -2, 3, -4, 5};
  int16_t out[4] = {};
  uint64_t position = 0;
  // 16-bit mono is copied as it is, even at 44100 Hz. It stops at the capacity of 4, so the fifth
  // sample is dropped.
  EXPECT_EQ(Capture_Convert(in, 5, 1, 16, 44100, &position, out, 4), 4);
  EXPECT_EQ(out[3], -4);
  // 16-bit input with two channels is refused with -1.
  EXPECT_EQ(Capture_Convert(in, 5, 2, 16, 16000, &position, out, 4), -1);
}

// A packet longer than the fixed areas is converted piece by piece, the step
// carried across pieces, and a stopped capture records silence.
TEST(CaptureConvertTest, LongPacketsGoInPiecesAndStoppedCaptureIsSilent) {
  ALCdevice_capture_wasapi device("mic");
  device.channels = 2;
  device.bits = 32;
  device.capture_rate = 48000;
  device.ring = new RingBuffer(64000);
  std::vector<float> packet(2 * 6000, 0.5f);
  device.StartCapture();
  device.TakePacket(reinterpret_cast<const uint8_t*>(packet.data()),
                    static_cast<int32_t>(packet.size() * sizeof(float)));
  // 12000 floats are 6000 stereo frames at 48000 Hz; a step of 3 gives 2000 samples, carried
  // across the pieces.
  EXPECT_EQ(device.AvailableSamples(), 2000);
  std::vector<int16_t> samples(2000);
  // CaptureSamples answers 4000, twice the sample count. Each sample is 0.5 × 32767 = 16383.5,
  // truncated to 16383.
  EXPECT_EQ(device.CaptureSamples(samples.data(), 2000), 4000);
  for (int16_t s : samples) ASSERT_EQ(s, 16383);
  device.StopCapture();
  // After the stop, a packet of 3 stereo float frames (24 bytes) yields one sample, answered as 2,
  // with the value 0.
  device.TakePacket(reinterpret_cast<const uint8_t*>(packet.data()), 3 * 2 * 4);
  EXPECT_EQ(device.CaptureSamples(samples.data(), 10), 2);
  EXPECT_EQ(samples[0], 0);
  // A plain TEST has no fixture teardown, so the runtime is reset by hand.
  Runtime_ResetForTests();
}

}  // namespace
