/*
 * Tests SoundHardware_LoadWAV against hand-built RIFF/WAVE images. Helpers lay out little-endian
 * chunks and an fmt body, and the loader's buffer is then queried for channels, bits, size and
 * rate. Each case checks whether an image is accepted, that a refusal leaves no AL error and no
 * buffer behind, and that headers cut short are refused.
 */
#include <cstring>
#include <string>

#include "runner/audio/kkopenal.h"
#include "runner/audio/sound_hardware.h"
#include "tests/audio/audio_test_support.h"
#include "tools/datafile/sound_chunk.h"

namespace {

using audio_test::ManualDeviceTest;
using Bytes = std::vector<uint8_t>;

class WavTest : public ManualDeviceTest {};

// Writes v as four bytes, lowest first, as RIFF sizes are little-endian.
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

void Chunk(Bytes& b, const char* id, const Bytes& body) {
  b.insert(b.end(), id, id + 4);
  Put32(b, uint32_t(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  // A body of odd length is followed by one pad byte, so a 3-byte LIST takes 4 bytes before the
  // next chunk starts.
  if (body.size() % 2 != 0) b.push_back(0);
}

// Builds a 16-byte fmt body (tag, channels, rate, byte rate, block align, bits) plus extra zero
// bytes; for 2 channels of 16 bits at 8000 Hz the byte rate is 32000 and the block align is 4.
Bytes Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t extra = 0) {
  Bytes f;
  f.push_back(uint8_t(tag));
  f.push_back(uint8_t(tag >> 8));
  f.push_back(uint8_t(channels));
  f.push_back(0);
  Put32(f, rate);
  Put32(f, rate * channels * bits / 8);
  f.push_back(uint8_t(channels * bits / 8));
  f.push_back(0);
  f.push_back(uint8_t(bits));
  f.push_back(0);
  f.insert(f.end(), extra, 0);
  return f;
}

Bytes Riff(const std::vector<std::pair<const char*, Bytes>>& chunks) {
  // The RIFF size field is left at zero.
  Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const auto& [id, body] : chunks) Chunk(b, id, body);
  return b;
}

// Packs a buffer's format as channels * 100 + bits, so stereo 16-bit reads 216.
int32_t Format(int32_t buffer) {
  int32_t channels = 0, bits = 0;
  alGetBufferi(buffer, AL_CHANNELS, &channels);
  alGetBufferi(buffer, AL_BITS, &bits);
  return channels * 100 + bits;
}

TEST_F(WavTest, AcceptsTheFourPcmFormatsOverTheImagesSamples) {
  const Bytes samples(8, 0x40);
  for (auto [channels, bits] : {std::pair{1, 8}, {1, 16}, {2, 8}, {2, 16}}) {
    SCOPED_TRACE(testing::Message() << channels << "x" << bits);
    const Bytes wav = datafile::WavImage(channels, bits, 22050, samples);
    const int32_t b = SoundHardware_LoadWAV(wav.data(), int32_t(wav.size()));
    ASSERT_GT(b, 0);
    EXPECT_EQ(Format(b), channels * 100 + bits);
    int32_t size = 0, rate = 0;
    alGetBufferi(b, AL_SIZE, &size);
    alGetBufferi(b, AL_FREQUENCY, &rate);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(rate, 22050);
    // Offset 44 is the 12-byte RIFF header, 8 + 16 bytes of fmt chunk and the 8-byte data chunk
    // header, so the buffer points into the image itself.
    EXPECT_EQ(KKOpenAL_FindBuffer(context_, b)->data, wav.data() + 44);  // not copied
  }
}

TEST_F(WavTest, ReadsTheChunkWalkAsTheFormatSays) {
  const Bytes data(4, 0x11);
  struct Case {
    const char* what;
    Bytes image;
    bool accepted;
  };
  Bytes truncated = Riff({{"fmt ", Fmt(1, 1, 8000, 16)}, {"data", data}});
  truncated.pop_back();
  // Six bytes of 2-channel 16-bit data are one and a half 4-byte frames; the truncated image drops
  // its last data byte, so the data chunk claims more than the image holds.
  const Case cases[] = {
      {"24-bit", Riff({{"fmt ", Fmt(1, 1, 8000, 24)}, {"data", Bytes(6)}}), false},
      {"3 channels", Riff({{"fmt ", Fmt(1, 3, 8000, 16)}, {"data", Bytes(6)}}), false},
      {"float tag", Riff({{"fmt ", Fmt(3, 1, 8000, 16)}, {"data", data}}), false},
      {"extensible", Riff({{"fmt ", Fmt(0xFFFE, 1, 8000, 16, 24)}, {"data", data}}), false},
      {"long fmt", Riff({{"fmt ", Fmt(1, 1, 8000, 16, 2)}, {"data", data}}), true},
      {"short fmt", Riff({{"fmt ", Bytes(14)}, {"data", data}}), false},
      {"data first", Riff({{"data", data}, {"fmt ", Fmt(1, 1, 8000, 16)}}), false},
      {"odd LIST", Riff({{"fmt ", Fmt(1, 1, 8000, 16)}, {"LIST", Bytes(3, 7)}, {"data", data}}),
       true},
      {"truncated data", truncated, false},
      {"no data", Riff({{"fmt ", Fmt(1, 1, 8000, 16)}}), false},
      {"part frame", Riff({{"fmt ", Fmt(1, 2, 8000, 16)}, {"data", Bytes(6)}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t b = SoundHardware_LoadWAV(c.image.data(), int32_t(c.image.size()));
    EXPECT_EQ(b > 0, c.accepted);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
  }
}

TEST_F(WavTest, RefusedImagesLeaveNoBufferBehind) {
  const Bytes wav = datafile::WavImage(2, 16, 8000, Bytes(6));  // not whole frames
  EXPECT_EQ(SoundHardware_LoadWAV(wav.data(), int32_t(wav.size())), 0);
  const Bytes wide = datafile::WavImage(1, 24, 8000, Bytes(6));
  EXPECT_EQ(SoundHardware_LoadWAV(wide.data(), int32_t(wide.size())), 0);
  EXPECT_EQ(context_->buffers_head, nullptr);
}

TEST_F(WavTest, ImagesShorterThanTheRiffHeaderAreRefused) {
  // "RIFF", size, "WAVE" cut anywhere before its end.
  const Bytes wav = datafile::WavImage(1, 8, 8000, Bytes(4));
  for (int32_t length = 0; length < 12; ++length) {
    // A copy of exactly that length, so reading past it is caught.
    Bytes cut(wav.begin(), wav.begin() + length);
    EXPECT_EQ(SoundHardware_LoadWAV(cut.data(), length), 0) << length;
  }
}

}  // namespace
