/*
 * Checks the mono 16-bit resampler and source advancing on a hand-driven device. `Play` makes a
 * playing source over one buffer with `pitch_factor` forced to 1, so the step depends only on the
 * sample rate. `Resample` runs `ALu_ResampleMono16` from the source's current buffer and position
 * and reports how many frames it produced. Further tests move sources with `ALu_AdvanceSources`
 * and mix a two-buffer queue, checking how looping, the end of data and queue hand-over change
 * state, offset and processed count.
 */
#include <cmath>
#include <vector>

#include "tests/audio/audio_test_support.h"

namespace {

using audio_test::ManualDeviceTest;

class ResampleTest : public ManualDeviceTest {
 protected:
  // A mono 16-bit source over `samples` at `frequency`, playing.
  int32_t Play(const std::vector<int16_t>& samples, int32_t frequency, bool looping = false) {
    const int32_t s = NewSource();
    alSourcei(s, AL_BUFFER,
              NewBuffer(AL_FORMAT_MONO16, samples.data(),
                        static_cast<int32_t>(samples.size() * 2), frequency));
    alSourcei(s, AL_LOOPING, looping ? 1 : 0);
    alSourcePlay(s);
    // Set after play, so the step reflects only the buffer and device rates.
    Source(s)->pitch_factor = 1.0f;
    return s;
  }
  std::vector<float> Resample(int32_t s, int32_t frames, int32_t* produced) {
    std::vector<float> out(static_cast<size_t>(frames));
    KKOpenALSource* source = Source(s);
    *produced = ALu_ResampleMono16(out.data(), frames, source->current_buffer, source, &device_);
    return out;
  }
};

TEST_F(ResampleTest, StepsFollowTheRateRatio) {
  std::vector<int16_t> samples = {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000};
  struct Case {
    int32_t frequency;
    uint32_t step;
    std::vector<float> expected;  // in sample units
  };
  const Case cases[] = {
      {48000, 16384, {0, 1000, 2000, 3000}},
      {24000, 8192, {0, 500, 1000, 1500}},
      {96000, 32768, {0, 2000, 4000, 6000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frequency);
    const int32_t s = Play(samples, c.frequency);
    EXPECT_EQ(ALu_Step(Source(s), Source(s)->current_buffer, &device_), c.step);
    int32_t produced = 0;
    const std::vector<float> out = Resample(s, 4, &produced);
    EXPECT_EQ(produced, 4);
    for (size_t i = 0; i < c.expected.size(); ++i) {
      // Output floats are samples divided by 32768; multiplying back compares in sample units.
      EXPECT_FLOAT_EQ(out[i] * 32768.0f, c.expected[i]) << i;
    }
  }
}

TEST_F(ResampleTest, DataEndsAtTheLastFrameOrWrapsWhenLooping) {
  const std::vector<int16_t> samples = {100, 200, 300, 400};
  int32_t produced = 0;
  // Four samples at the device rate, asking for eight frames: only three are counted.
  Resample(Play(samples, 48000), 8, &produced);
  EXPECT_EQ(produced, 3);  // the frame written as the data ended is not counted
  const std::vector<float> looped = Resample(Play(samples, 48000, true), 6, &produced);
  EXPECT_EQ(produced, 6);
  // Looping restarts the data: frames 4 and 5 repeat samples 0 and 1.
  EXPECT_FLOAT_EQ(looped[4] * 32768.0f, 100.0f);
  EXPECT_FLOAT_EQ(looped[5] * 32768.0f, 200.0f);
}

TEST_F(ResampleTest, PositionPastTheEndReadsNothingOutside) {
  const std::vector<int16_t> samples = {100, 200};
  const int32_t s = Play(samples, 48000);
  // An offset far beyond the two-sample buffer must produce no frames.
  Source(s)->sample_offset = 1000000;
  int32_t produced = -1;
  Resample(s, 4, &produced);
  EXPECT_EQ(produced, 0);
}

struct AdvanceCase {
  const char* what;
  bool looping;
  float pitch;
  int32_t frames;
  int32_t state;
  uint32_t offset;
};

TEST_F(ResampleTest, AdvanceMovesRoundLoopsAndStopsAtTheEnd) {
  const std::vector<int16_t> samples(100, 0);
  const AdvanceCase cases[] = {
      {"looping past the end wraps", true, 3.0f, 50, AL_PLAYING, 50},
      {"non-looping past the end stops", false, 3.0f, 50, AL_STOPPED, 0},
      {"inside the buffer", false, 1.0f, 99, AL_PLAYING, 99},
      {"exactly at the end stops", false, 1.0f, 100, AL_STOPPED, 0},
  };
  for (const AdvanceCase& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t s = Play(samples, 48000, c.looping);
    alSourcef(s, AL_PITCH, c.pitch);
    ALu_AdvanceSources(&device_, c.frames);
    EXPECT_EQ(Source(s)->state, c.state);
    EXPECT_EQ(Source(s)->sample_offset, c.offset);
    alSourceStop(s);
  }
}

TEST_F(ResampleTest, QueueHandsOverAndStopsAfterTheLastBuffer) {
  const std::vector<int16_t> first(10, 1000);
  const std::vector<int16_t> second(10, 2000);
  const int32_t buffers[2] = {NewBuffer(AL_FORMAT_MONO16, first.data(), 20, 48000),
                              NewBuffer(AL_FORMAT_MONO16, second.data(), 20, 48000)};
  const int32_t s = NewSource();
  alSourceQueueBuffers(s, 2, buffers);
  alSourcePlay(s);
  const std::vector<int16_t> out = MixS16(12);
  // The mix runs on into the queued buffer.
  EXPECT_NEAR(out[2 * 9], 1000 / std::sqrt(2.0), 1);
  EXPECT_NEAR(out[2 * 11], 2000 / std::sqrt(2.0), 1);
  EXPECT_EQ(Source(s)->current_buffer->name, buffers[1]);
  // Twelve frames over a ten-frame first buffer leave the source two frames into the second, with
  // one buffer processed.
  EXPECT_EQ(Source(s)->sample_offset, 2u);
  EXPECT_EQ(Source(s)->buffers_processed, 1);
  // Twelve more frames run past the second buffer's end, stopping the source and clearing its
  // current buffer.
  MixS16(12);
  EXPECT_EQ(Source(s)->state, AL_STOPPED);
  EXPECT_EQ(Source(s)->current_buffer, nullptr);
  EXPECT_EQ(Source(s)->buffers_processed, 2);
}

}  // namespace
