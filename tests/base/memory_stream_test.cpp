/*
 * Tests for MemoryStream, a growable byte buffer with a read/write position, and for
 * ZDecompressStream, which inflates zlib data from one stream into a new one. Writes lay out
 * integers low byte first and grow the buffer. Seek keeps the position within the data, and reads
 * that run short return zero or null. The zlib tests build their input with the library's own
 * compress2. They then check a count prefix, a stream with no count, an overstated count,
 * truncation and an output limit.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/base/memory_stream.h"

namespace {

// ToHex gives text the caller releases with MM_Free; a null result becomes "(null)" so tests can
// tell it from an empty string.
std::string HexOf(const MemoryStream& stream) {
  char* text = nullptr;
  stream.ToHex(&text);
  std::string result = text != nullptr ? text : "(null)";
  MM_Free(text);
  return result;
}

std::string ReadText(MemoryStream& stream) {
  char* text = nullptr;
  stream.ReadString(&text);
  std::string result = text != nullptr ? text : "(null)";
  MM_Free(text);
  return result;
}

// Incompressible enough that input and output both span several inflate chunks.
std::vector<uint8_t> Noise(size_t n) {
  std::vector<uint8_t> bytes(n);
  uint32_t x = 12345;
  for (auto& b : bytes) {
    // The byte is taken from bits 16 to 23 because the low bits of a power-of-two-modulus
    // congruential generator repeat with short periods.
    x = x * 1103515245u + 12345u;
    b = uint8_t(x >> 16);
  }
  return bytes;
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& plain) {
  // compressBound is the most compress2 can need; compress2 writes the real length back into
  // length, and resize trims to it.
  uLongf length = compressBound(plain.size());
  std::vector<uint8_t> packed(length);
  EXPECT_EQ(compress2(packed.data(), &length, plain.data(), plain.size(), 6), Z_OK);
  packed.resize(length);
  return packed;
}

// Only the leading bytes are compared, so a stream whose size exceeds the expected bytes still
// matches.
bool StartsWith(const MemoryStream* stream, const std::vector<uint8_t>& bytes) {
  return stream->size >= int64_t(bytes.size()) &&
         std::memcmp(stream->data, bytes.data(), bytes.size()) == 0;
}

}  // namespace

TEST(MemoryStream, WritesGrowAndReadBack) {
  MemoryStream s;
  s.Init(0);
  s.WriteInt32(1);
  // The sizes show growth by doubling: 4 bytes, then 8, then 12 bytes written report a size of 16.
  EXPECT_EQ(s.GetSize(), 4);
  EXPECT_EQ(HexOf(s), "01000000");
  s.WriteInt32(-123456);
  EXPECT_EQ(s.GetSize(), 8);
  s.WriteInt32(7);
  EXPECT_EQ(s.GetSize(), 16);
  s.WriteInt64(0x0123456789ABCDEFll);
  s.WriteDouble(3.25);
  s.WriteString("hello");
  EXPECT_EQ(s.Seek(0, 0), 0);
  EXPECT_EQ(s.ReadInt32(), 1);
  EXPECT_EQ(s.ReadInt32(), -123456);
  EXPECT_EQ(s.ReadInt32(), 7);
  EXPECT_EQ(s.ReadInt64(), 0x0123456789ABCDEFll);
  EXPECT_EQ(s.ReadDouble(), 3.25);
  EXPECT_EQ(ReadText(s), "hello");
}

TEST(MemoryStream, HexText) {
  MemoryStream empty;
  EXPECT_EQ(HexOf(empty), "(null)");

  struct Case {
    const char* text;
    std::string bytes;
  };
  // Decoding takes whole pairs of hex digits in either case and stops at the first bad digit:
  // "0a0" drops the lone last digit and "ff0g12" keeps only ff.
  const Case cases[] = {{"0a0B", "\x0a\x0b"}, {"0a0", "\x0a"}, {"zz", ""}, {"ff0g12", "\xff"}};
  for (const Case& c : cases) {
    MemoryStream s;
    s.Init(8);
    // Moving to the end first lets the checks prove FromHex resets the position to 0 and replaces
    // the size of 8 with the decoded length.
    s.Seek(0, 2);
    s.FromHex(c.text);
    EXPECT_EQ(s.GetPosition(), 0) << c.text;
    ASSERT_EQ(s.GetSize(), int32_t(c.bytes.size())) << c.text;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.data), c.bytes.size()), c.bytes) << c.text;
  }
}

TEST(MemoryStream, SeekStaysWithinData) {
  MemoryStream s;
  s.Init(16);
  // Origin 2 counts from the end, 1 from the current position and 0 from the start; results clamp
  // to 0..size, so 100 from the start of 16 bytes lands on 16.
  EXPECT_EQ(s.Seek(-4, 2), 12);
  EXPECT_EQ(s.Seek(2, 1), 14);
  EXPECT_EQ(s.Seek(100, 0), 16);
  EXPECT_EQ(s.ReadInt32(), 0);
  EXPECT_EQ(s.Seek(-100, 1), 0);
}

// A block above the pool sizes comes straight from the heap at its exact size,
// so the address sanitizer sees any byte read past the end.
TEST(MemoryStream, ShortReadsStayInsideData) {
  MemoryStream s;
  s.Init(1000);
  // Two bytes remain, fewer than an int32 needs: the read gives 0 yet still moves the position to
  // the end, as the int64 and double cases do too.
  s.Seek(-2, 2);
  EXPECT_EQ(s.ReadInt32(), 0);
  EXPECT_EQ(s.GetPosition(), 1000);
  s.Seek(-4, 2);
  EXPECT_EQ(s.ReadInt64(), 0);
  EXPECT_EQ(s.GetPosition(), 1000);
  s.Seek(-7, 2);
  EXPECT_EQ(s.ReadDouble(), 0.0);
  EXPECT_EQ(s.GetPosition(), 1000);

  uint8_t buffer[16];
  s.Seek(-5, 2);
  // Read copies only the 5 bytes left of the 16 asked for and returns that count; at the end it
  // returns 0.
  EXPECT_EQ(s.Read(buffer, 16), 5);
  EXPECT_EQ(s.Read(buffer, 16), 0);
  s.Seek(0, 0);
  EXPECT_EQ(s.Read(buffer, -1), 0);
  EXPECT_EQ(s.Read(nullptr, 4), 0);
}

TEST(MemoryStream, ReadStringCounts) {
  struct Case {
    std::string bytes;
    std::string text;
    int position;
  };
  // Each input is a four-byte count, low byte first, then text; a negative or zero count yields
  // null with the position just past the count.
  const Case cases[] = {
      {std::string("\x03\0\0\0abc", 7), "abc", 7},
      {std::string("\x0a\0\0\0ab", 6), "ab", 6},               // count beyond the data
      {std::string("\xff\xff\xff\xff" "ab", 6), "(null)", 4},  // negative count
      {std::string("\0\0\0\0", 4), "(null)", 4},
      {std::string("\x02\0", 2), "", 2},  // count cut short by the end
  };
  for (const Case& c : cases) {
    MemoryStream s;
    s.Init(int64_t(c.bytes.size()));
    std::memcpy(s.data, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(ReadText(s), c.text);
    EXPECT_EQ(s.GetPosition(), c.position);
  }
}

TEST(ZDecompressStream, CountZeroAndNothingFails) {
  MemoryStream s;
  s.Init(0);
  s.WriteInt32(0);
  s.Seek(0, 0);
  EXPECT_EQ(ZDecompressStream(&s), nullptr);
}

TEST(ZDecompressStream, RoundTrips) {
  const std::vector<uint8_t> plain = Noise(40000);
  const std::vector<uint8_t> packed = Compress(plain);
  const auto n = int64_t(packed.size());

  // Count prefix, then a value that must still be there after.
  MemoryStream prefixed;
  prefixed.Init(0);
  prefixed.WriteInt32(int32_t(n));
  // The trailing 77 checks that exactly the counted bytes are consumed and the source is left just
  // after them.
  prefixed.Write(packed.data(), n);
  prefixed.WriteInt32(77);
  prefixed.Seek(0, 0);
  MemoryStream* out = ZDecompressStream(&prefixed);
  ASSERT_NE(out, nullptr);
  // The new stream comes back rewound and belongs to the caller, who deletes it.
  EXPECT_EQ(out->GetPosition(), 0);
  EXPECT_TRUE(StartsWith(out, plain));
  delete out;
  EXPECT_EQ(prefixed.ReadInt32(), 77);

  // No count: a stream just written, its position at the end.
  MemoryStream whole;
  whole.Init(n);
  whole.Write(packed.data(), n);
  out = ZDecompressStream(&whole);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(StartsWith(out, plain));
  delete out;

  // A count larger than the bytes there reads only those bytes.
  MemoryStream overstated;
  overstated.Init(4 + n);
  overstated.WriteInt32(int32_t(n + 100));
  overstated.Write(packed.data(), n);
  overstated.Seek(0, 0);
  out = ZDecompressStream(&overstated);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(StartsWith(out, plain));
  delete out;
}

TEST(ZDecompressStream, TruncatedInputFails) {
  const std::vector<uint8_t> packed = Compress(Noise(40000));
  MemoryStream s;
  s.Init(0);
  // The count matches the bytes written, so the failure can come only from the deflate data ending
  // early.
  s.WriteInt32(int32_t(packed.size() - 10));
  s.Write(packed.data(), int64_t(packed.size() - 10));
  s.Seek(0, 0);
  EXPECT_EQ(ZDecompressStream(&s), nullptr);
}

// A limit ends the inflation once that many bytes are out: what a reader
// needs of a stream that would inflate far beyond it.
TEST(ZDecompressStream, StopsAtItsLimit) {
  const std::vector<uint8_t> plain = Noise(40000);
  const std::vector<uint8_t> packed = Compress(plain);
  // The output size is the smaller of the limit and the 40000-byte plain size, so 50000 gives
  // 40000 and 1 gives 1.
  for (const int64_t limit : {int64_t(1), int64_t(100), int64_t(40000), int64_t(50000)}) {
    MemoryStream whole;
    whole.Init(int64_t(packed.size()));
    whole.Write(packed.data(), int64_t(packed.size()));
    MemoryStream* out = ZDecompressStream(&whole, limit);
    ASSERT_NE(out, nullptr) << limit;
    EXPECT_EQ(out->size, std::min<int64_t>(limit, 40000)) << limit;
    EXPECT_EQ(std::memcmp(out->data, plain.data(), size_t(out->size)), 0) << limit;
    delete out;
  }
}
