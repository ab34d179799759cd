/*
 * Tests the buffer calls of the OpenAL-style layer on the hand-mixed fixture. It covers how
 * alBufferData validates size, format and whole frames, what alGetBufferi answers and which errors
 * it raises, and that deleting buffers frees only data marked as the buffer's own.
 */
#include <cstring>

#include "runner/base/memory_manager.h"
#include "tests/audio/audio_test_support.h"

namespace {

using audio_test::ManualDeviceTest;

class BufferTest : public ManualDeviceTest {};

struct DataCase {
  int32_t format;
  int32_t size;
  int32_t error;
};

// A size of zero or less is refused as a value before the format is checked: QUAD16 with 0 gives
// INVALID_VALUE, with 8 INVALID_ENUM. The size must then be whole frames. 6 bytes is 1.5 stereo16
// frames, 8 bytes is half a stereo-double frame, and mono8 takes any byte count.
TEST_F(BufferTest, BufferDataChecksSizeThenFormatThenFrames) {
  const uint8_t bytes[16] = {};
  const DataCase cases[] = {
      {AL_FORMAT_STEREO16, 6, AL_INVALID_VALUE},     // not whole frames
      {AL_FORMAT_STEREO16, 8, AL_NO_ERROR},
      {AL_FORMAT_QUAD16, 8, AL_INVALID_ENUM},        // a device format only
      {AL_FORMAT_QUAD16, 0, AL_INVALID_VALUE},       // size comes first
      {0x4242, -1, AL_INVALID_VALUE},
      {0x4242, 4, AL_INVALID_ENUM},
      {AL_FORMAT_STEREO_DOUBLE_EXT, 8, AL_INVALID_VALUE},
      {AL_FORMAT_STEREO_DOUBLE_EXT, 16, AL_NO_ERROR},
      {AL_FORMAT_MONO8, 3, AL_NO_ERROR},
  };
  for (const DataCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.format << " " << std::dec << c.size);
    int32_t b = 0;
    alGenBuffers(1, &b);
    alBufferData(b, c.format, bytes, c.size, 44100);
    EXPECT_EQ(alGetError(), c.error);
    alBufferData(b, c.format, nullptr, c.size, 44100);  // refused whatever else holds
    EXPECT_NE(alGetError(), AL_NO_ERROR);
    int32_t size = -1;
    alGetBufferi(b, AL_SIZE, &size);
    // A refused first call leaves the buffer at size 0, and the refused null call does not clear
    // data that was accepted.
    EXPECT_EQ(size, c.error == AL_NO_ERROR ? c.size : 0);
  }
}

TEST_F(BufferTest, QueriesAnswerTheFormat) {
  const int16_t samples[4] = {};
  int32_t b = 0;
  alGenBuffers(1, &b);
  int32_t value = -1;
  // A buffer with no data answers frequency 0.
  alGetBufferi(b, AL_FREQUENCY, &value);
  EXPECT_EQ(value, 0);
  alBufferData(b, AL_FORMAT_STEREO16, samples, 8, 22050);
  // 8 bytes of 16-bit stereo are 2 frames of 4 bytes.
  EXPECT_EQ(KKOpenAL_FindBuffer(context_, b)->frames, 2u);
  const int32_t expected[][2] = {{AL_FREQUENCY, 22050}, {AL_BITS, 16}, {AL_CHANNELS, 2}, {AL_SIZE, 8}};
  for (const auto& e : expected) {
    alGetBufferi(b, e[0], &value);
    EXPECT_EQ(value, e[1]);
  }
  alGetBufferi(b, 0x9999, &value);
  EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
  alGetBufferi(0, AL_SIZE, &value);
  EXPECT_EQ(alGetError(), AL_INVALID_NAME);
  alGetBufferi(b, AL_SIZE, nullptr);
  EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
  EXPECT_TRUE(alIsBuffer(b));
  EXPECT_FALSE(alIsBuffer(0));
  // Only one buffer was generated here, so the next name is not a buffer.
  EXPECT_FALSE(alIsBuffer(b + 1));
}

TEST_F(BufferTest, DeletingFreesOnlyDataGivenToTheBuffer) {
  const int64_t before = MemoryManager::TrackedBytes();
  auto* owned = static_cast<uint8_t*>(MM_Alloc(4096));
  uint8_t kept[64] = {};
  int32_t names[2];
  alGenBuffers(2, names);
  // The MM_Alloc block is marked as decoded, and deleting it brings the tracked bytes back to no
  // more than their start; the stack array given to names[1] is left alone.
  alBufferData(names[0], AL_FORMAT_MONO8, owned, 4096, 8000);
  alBufferMarkDecoded(names[0]);
  alBufferData(names[1], AL_FORMAT_MONO8, kept, 64, 8000);
  alBufferSetLabel(names[1], "kept");
  EXPECT_STREQ(KKOpenAL_FindBuffer(context_, names[1])->label, "kept");
  // names[0] was never given a label, yet it reads "test" here.
  EXPECT_STREQ(KKOpenAL_FindBuffer(context_, names[0])->label, "test");
  alDeleteBuffers(2, names);
  EXPECT_FALSE(alIsBuffer(names[0]));
  EXPECT_LE(MemoryManager::TrackedBytes(), before);
  kept[0] = 1;  // still the caller's
  EXPECT_EQ(kept[0], 1);
}

}  // namespace
