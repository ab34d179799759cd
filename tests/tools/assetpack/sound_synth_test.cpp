// The synthesised sounds: the sound table (length, peak, silent ends), the
// buzz's pitch by its zero crossings, the WAV header, and Ogg files that
// decode (through libvorbisfile) to the same number of samples.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/assets/inventory.h"
#include "tools/assetpack/sound_synth.h"

namespace {

using assetpack::kSoundRate;

TEST(SoundSynthTest, EverySoundHasItsLengthAPeakBelowFullScaleAndSilentEnds) {
  // One decibel below full scale: 32767 * 10^(-1/20), about 29204.
  const double minus_one_db = 32767.0 * std::pow(10.0, -1.0 / 20.0);
  for (const assets::SoundAsset& asset : assets::Inventory_Game().sounds) {
    SCOPED_TRACE(asset.name);
    const std::vector<int16_t> s = assetpack::Sound_Synthesise(asset.kind, asset.seconds);
    const double expected = double(asset.seconds) * kSoundRate;
    // The length may be off by 5%: 0.4 s at 44100 Hz gives 17640 samples, give or take 882.
    EXPECT_NEAR(double(s.size()), expected, expected * 0.05);
    int32_t peak = 0;
    for (int16_t v : s) peak = std::max(peak, std::abs(int32_t(v)));
    EXPECT_LT(peak, minus_one_db);
    // The peak must also be above a quarter of full scale (8191), so a near-silent sound fails.
    EXPECT_GT(peak, 32767 / 4);
    // The first and last 64 samples must be exactly zero.
    for (int32_t i = 0; i < 64; ++i) {
      ASSERT_EQ(s[size_t(i)], 0) << "start " << i;
      ASSERT_EQ(s[s.size() - 1 - size_t(i)], 0) << "end " << i;
    }
  }
}

TEST(SoundSynthTest, BuzzCrossesZeroTwiceAPeriodOfItsHundredAndEightyHertz) {
  const std::vector<int16_t> s = assetpack::Sound_Synthesise(assets::Sound::kBuzz, 0.4f);
  int32_t crossings = 0;
  int32_t last = 0;
  // Zero samples are skipped, so a pass that rests on zero counts once. A change only counts once
  // some earlier sample has set a sign.
  for (int16_t v : s) {
    if (v == 0) continue;
    const int32_t sign = v > 0 ? 1 : -1;
    if (last != 0 && sign != last) ++crossings;
    last = sign;
  }
  // At 180 Hz there are two crossings per period, 360 per second, or 144 in 0.4 s. The tolerance
  // of 20 per second allows 8 crossings either way.
  EXPECT_NEAR(crossings / 0.4, 360.0, 20.0);
}

// Little-endian readers, the byte order of WAV header fields.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

TEST(SoundSynthTest, WavIsSixteenBitMonoAtTheSoundRate) {
  const std::vector<int16_t> s = assetpack::Sound_Synthesise(assets::Sound::kTick, 0.03f);
  const std::vector<uint8_t> wav = assetpack::Sound_WavFile(s);
  // A 44-byte header, then 2 bytes per sample.
  ASSERT_EQ(wav.size(), 44 + 2 * s.size());
  EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
  // The RIFF size counts everything after the "RIFF" tag and the size field, which is 8 bytes
  // fewer than the file.
  EXPECT_EQ(U32(wav, 4), wav.size() - 8);
  EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(U16(wav, 20), 1);   // PCM
  EXPECT_EQ(U16(wav, 22), 1);   // mono
  EXPECT_EQ(U32(wav, 24), 44100u);
  EXPECT_EQ(U16(wav, 34), 16);  // bits
  EXPECT_EQ(std::memcmp(wav.data() + 36, "data", 4), 0);
  EXPECT_EQ(U32(wav, 40), 2 * s.size());
  // Sample 300 lies 600 bytes past the header and must read back unchanged.
  EXPECT_EQ(int16_t(U16(wav, 44 + 2 * 300)), s[300]);
}

// Reads an Ogg file from memory.
struct MemoryFile {
  // The encoded file and the read position in it; the file must outlive the decoder.
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};
// Read callback in the shape of fread: it copies at most the bytes left and advances the position.
// It returns whole items, so 0 at the end signals end of file, and a size of 0 returns 0 instead
// of dividing.
size_t Read(void* to, size_t size, size_t count, void* source) {
  auto* f = static_cast<MemoryFile*>(source);
  const size_t n = std::min(size * count, f->bytes->size() - f->at);
  std::memcpy(to, f->bytes->data() + f->at, n);
  f->at += n;
  return size == 0 ? 0 : n / size;
}

TEST(SoundSynthTest, OggDecodesToTheSameSamplesCountAndIsReproducible) {
  for (const assets::SoundAsset& asset : assets::Inventory_Game().sounds) {
    if (!asset.ogg) continue;
    SCOPED_TRACE(asset.name);
    const std::vector<int16_t> s = assetpack::Sound_Synthesise(asset.kind, asset.seconds);
    std::string error;
    const std::vector<uint8_t> ogg = assetpack::Sound_OggFile(s, 1, &error);
    ASSERT_FALSE(ogg.empty()) << error;
    EXPECT_EQ(std::memcmp(ogg.data(), "OggS", 4), 0);
    // Encoding the same samples again must give the same bytes.
    EXPECT_EQ(assetpack::Sound_OggFile(s, 1, &error), ogg);

    MemoryFile file{&ogg};
    OggVorbis_File vf;
    // Only read is given; with no seek or tell the decoder treats the stream as unseekable, and
    // with no close the vector stays owned here.
    const ov_callbacks callbacks{Read, nullptr, nullptr, nullptr};
    ASSERT_EQ(ov_open_callbacks(&file, &vf, nullptr, 0, callbacks), 0);
    const vorbis_info* info = ov_info(&vf, -1);
    EXPECT_EQ(info->channels, 1);
    EXPECT_EQ(info->rate, 44100);
    std::vector<int16_t> decoded;
    char buffer[4096];
    int section = 0;
    for (;;) {
      // The arguments ask for little-endian (0), 2-byte words (2), signed (1). ov_read returns the
      // bytes written, 0 at the end and a negative value on error, and both of the last two end
      // the loop.
      const long n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section);
      if (n <= 0) break;
      for (long i = 0; i + 1 < n; i += 2) {
        // Each pair of bytes is joined low byte first into one signed sample.
        decoded.push_back(int16_t(uint8_t(buffer[i]) | uint8_t(buffer[i + 1]) << 8));
      }
    }
    // Releases the decoder before the checks, so a failing expectation leaks nothing.
    ov_clear(&vf);
    // The decoded count must equal the synthesised count exactly, with no padding or trimming.
    EXPECT_EQ(decoded.size(), s.size());
    int32_t peak = 0;
    for (int16_t v : decoded) peak = std::max(peak, std::abs(int32_t(v)));
    EXPECT_GT(peak, 32767 / 4);
  }
}

}  // namespace
