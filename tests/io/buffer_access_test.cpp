// Values at the position and at offsets: data types and their layouts,
// alignment across wrap laps, each buffer type's end rule, seeks, half
// precision and the single-byte buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runner/core/foundation/builtin_args.h"
#include "runner/io/buffer.h"
#include "runner/io/half_float.h"
#include "tests/support/collected_test.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace test_support;

class BufferAccessTest : public CollectedTest {
 protected:
  void TearDown() override {
    // The arena is reset before the base teardown runs, so text made from arguments during a test
    // does not carry into the next one.
    ArgTextArena_Reset();
    CollectedTest::TearDown();
  }
  // Buffers are made by index and looked up by pointer. Alignment defaults to 1, so only tests
  // that pass another value see padding.
  static IBuffer* Make(int32_t size, int32_t type, int32_t alignment = 1) {
    return Buffer_Get(Buffer_Create(size, type, alignment));
  }
  static int32_t WriteReal(IBuffer* b, int32_t type, double x) {
    RValue v = Real(x);
    return b->Write(type, &v);
  }
  // The string value is freed once Write returns, so text read back later comes from the buffer's
  // bytes, not from this value.
  static int32_t WriteText(IBuffer* b, int32_t type, const char* text) {
    RValue v = String(text);
    int32_t status = b->Write(type, &v);
    RValue_Free(&v);
    return status;
  }
  // Copies the whole size, not used_size, so bytes never written show as zero.
  static std::vector<uint8_t> Bytes(const IBuffer* b) { return {b->data, b->data + b->size}; }
};

TEST_F(BufferAccessTest, WritesFollowTheAlignmentAndEachTypesEndRule) {
  // Alignment 4: two bytes land at 0 and 4.
  IBuffer* aligned = Make(8, BUFFER_FIXED, 4);
  // The first byte goes at 0 and leaves the position at 1. The next write rounds up to 4, so the
  // position and used_size end at 5.
  EXPECT_EQ(WriteReal(aligned, BUFFER_U8, 1), 0);
  EXPECT_EQ(WriteReal(aligned, BUFFER_U8, 2), 0);
  EXPECT_EQ(Bytes(aligned), (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(aligned->position, 5);
  EXPECT_EQ(aligned->used_size, 5);

  // Wrap of 10 at 8: bytes 8, 9, 0, 1; one lap puts the phase at 2, so the
  // next aligned position is 2 itself.
  IBuffer* wrap = Make(10, BUFFER_WRAP, 4);
  wrap->Seek(BUFFER_SEEK_START, 8);
  EXPECT_EQ(WriteReal(wrap, BUFFER_U32, 0x04030201), 0);
  // Little-endian: 01 and 02 fill bytes 8 and 9, and 03 and 04 wrap to 0 and 1. The phase becomes
  // 10 mod 4 = 2.
  EXPECT_EQ(Bytes(wrap), (std::vector<uint8_t>{3, 4, 0, 0, 0, 0, 0, 0, 1, 2}));
  EXPECT_EQ(wrap->position, 2);
  EXPECT_EQ(wrap->alignment_offset, 2);
  EXPECT_EQ(WriteReal(wrap, BUFFER_U8, 9), 0);
  EXPECT_EQ(wrap->data[2], 9);

  // Fixed: aligned past the end, refused, nothing stored.
  IBuffer* fixed = Make(4, BUFFER_FIXED, 4);
  fixed->Seek(BUFFER_SEEK_START, 1);
  // From 1 the write aligns to 4, but a U32 needs bytes 4 to 7 of 4. It returns -2 and keeps the
  // aligned position 4.
  EXPECT_EQ(WriteReal(fixed, BUFFER_U32, 7), -2);
  EXPECT_EQ(fixed->position, 4);
  EXPECT_EQ(Bytes(fixed), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(fixed->used_size, 0);

  // Grow: doubling until the value fits.
  struct Case {
    int32_t type;
    int32_t grown;
  };
  // From position 4 of 4, a U8 needs 5 bytes and one doubling gives 8. An F64 needs 12, which 8
  // cannot hold, so it doubles again to 16.
  for (const Case& c : {Case{BUFFER_U8, 8}, Case{BUFFER_F64, 16}}) {
    IBuffer* grow = Make(4, BUFFER_GROW);
    grow->Seek(BUFFER_SEEK_START, 4);
    EXPECT_EQ(WriteReal(grow, c.type, 1), 0);
    EXPECT_EQ(grow->size, c.grown);
  }
  EXPECT_EQ(WriteReal(fixed, 99, 1), -2) << "no room comes before the type";
  fixed->Seek(BUFFER_SEEK_START, 0);
  // With room for the value, an unknown type returns -1, while a lack of room returns -2.
  EXPECT_EQ(WriteReal(fixed, 99, 1), -1);
}

TEST_F(BufferAccessTest, ValuesReadBackAsTheirKinds) {
  IBuffer* b = Make(8, BUFFER_FIXED);
  std::memset(b->data, 0xFF, 4);
  b->data[4] = 7;
  RValue v = Undefined();
  // Four 0xFF bytes do not fit an int32, so a U32 comes back as an int64 4294967295.
  EXPECT_EQ(b->Read(BUFFER_U32, &v), 0);
  EXPECT_EQ(v.kind, uint32_t(KIND_INT64));
  EXPECT_EQ(v.i64, 4294967295);
  // A bool read returns the stored byte 7 as it is; only a written bool is turned into 1.
  EXPECT_EQ(b->Read(BUFFER_BOOL, &v), 0);
  EXPECT_EQ(v.kind, uint32_t(KIND_INT32));
  EXPECT_EQ(v.i32, 7);

  struct Case {
    int32_t type;
    double written;
    uint32_t kind;
    double read;
  };
  // Writes keep the low bits. 300 mod 256 gives 44, 200 - 256 gives -56, 65537 mod 65536 gives 1,
  // and 40000 - 65536 gives -25536. The F32 case loses precision, and 0.6 written as a bool reads
  // back as 1.
  const Case cases[] = {
      {BUFFER_U8, 300, KIND_INT32, 44},       {BUFFER_S8, 200, KIND_INT32, -56},
      {BUFFER_U16, 65537, KIND_INT32, 1},     {BUFFER_S16, 40000, KIND_INT32, -25536},
      {BUFFER_S32, -5, KIND_INT32, -5},       {BUFFER_F32, 0.1, KIND_NUMBER, double(0.1f)},
      {BUFFER_F64, 0.1, KIND_NUMBER, 0.1},    {BUFFER_U64, -2, KIND_INT64, -2},
      {BUFFER_BOOL, 0.6, KIND_INT32, 1},      {BUFFER_F16, -2.5, KIND_NUMBER, -2.5},
  };
  for (const Case& c : cases) {
    IBuffer* one = Make(8, BUFFER_FIXED);
    ASSERT_EQ(WriteReal(one, c.type, c.written), 0) << c.type;
    // With alignment 1 there is no padding, so the position moves by exactly the type's size.
    EXPECT_EQ(one->position, Buffer_DataTypeSize(c.type)) << c.type;
    one->Seek(BUFFER_SEEK_START, 0);
    ASSERT_EQ(one->Read(c.type, &v), 0) << c.type;
    EXPECT_EQ(RValue_Kind(&v), c.kind) << c.type;
    const double got = c.kind == KIND_NUMBER  ? v.real
                       : c.kind == KIND_INT64 ? double(v.i64)
                                              : double(v.i32);
    EXPECT_EQ(got, c.read) << c.type;
  }
  // Past the end: -3 and -1.
  b->Seek(BUFFER_SEEK_START, 6);
  // From 6, a U32 needs bytes 6 to 9 of 8. The read returns -1 and sets the value to real -3.
  EXPECT_EQ(b->Read(BUFFER_U32, &v), -1);
  EXPECT_EQ(v.real, -3.0);
  // An unknown type also returns -1, but it sets real 0, so only the value tells the two failures
  // apart.
  EXPECT_EQ(b->Read(99, &v), -1);
  EXPECT_EQ(v.real, 0.0);
  RValue_Free(&v);
}

TEST_F(BufferAccessTest, TextsAndTheirTerminators) {
  IBuffer* b = Make(8, BUFFER_FIXED);
  // A text write adds no terminator, so the position stops at 2.
  EXPECT_EQ(WriteText(b, BUFFER_TEXT, "ab"), 0);
  EXPECT_EQ(b->position, 2);
  b->Seek(BUFFER_SEEK_START, 0);
  RValue v = Undefined();
  EXPECT_EQ(b->Read(BUFFER_TEXT, &v), 0);
  EXPECT_EQ(TextOf(v), "ab");
  // The read stops at the zero byte at 2 and moves past it to 3.
  EXPECT_EQ(b->position, 3);

  // A string write adds a zero byte: "xyz" fills 3 to 5, the zero goes at 6, and the position ends
  // at 7.
  EXPECT_EQ(WriteText(b, BUFFER_STRING, "xyz"), 0);
  EXPECT_EQ(b->data[6], 0);
  EXPECT_EQ(b->position, 7);
  // No zero byte to the end: the bytes up to it, the position one beyond.
  b->data[7] = 'q';
  b->Seek(BUFFER_SEEK_START, 7);
  EXPECT_EQ(b->Read(BUFFER_STRING, &v), 0);
  EXPECT_EQ(TextOf(v), "q");
  EXPECT_EQ(b->position, 9);
  // At 9, beyond the size of 8, a further string read fails with -1.
  EXPECT_EQ(b->Read(BUFFER_STRING, &v), -1);
  b->Peek(8, BUFFER_STRING, &v);
  EXPECT_EQ(TextOf(v), "");
  // A peek reads at the given offset and leaves the position at 9.
  b->Peek(3, BUFFER_STRING, &v);
  EXPECT_EQ(TextOf(v), "xyz");
  RValue_Free(&v);
}

TEST_F(BufferAccessTest, Seeks) {
  IBuffer* b = Make(10, BUFFER_FIXED);
  struct Case {
    int32_t from;
    int32_t base;
    int32_t offset;
    int32_t position;
  };
  // An end seek counts back from the size: 10 - 3 = 7. Results clamp to 0 below, and an end seek
  // clamps to the size above, so 10 - (-4) gives 10. A start seek is not capped at the size, as 50
  // shows. An unknown base, 7 here, leaves the position at 4.
  const Case cases[] = {
      {0, BUFFER_SEEK_END, 3, 7},
      {0, BUFFER_SEEK_END, 20, 0},
      {0, BUFFER_SEEK_END, -4, 10},
      {2, BUFFER_SEEK_RELATIVE, -5, 0},
      {2, BUFFER_SEEK_START, -5, 0},
      {2, BUFFER_SEEK_START, 50, 50},
      {4, 7, 1, 4},
      // Relative seeks saturate instead of overflowing.
      {INT32_MAX - 1, BUFFER_SEEK_RELATIVE, 100, INT32_MAX},
  };
  for (const Case& c : cases) {
    b->Seek(BUFFER_SEEK_START, c.from);
    EXPECT_EQ(b->Seek(c.base, c.offset), c.position) << c.from << " " << c.base << " " << c.offset;
  }
  // A wrap buffer counts laps both ways in the phase.
  IBuffer* wrap = Make(10, BUFFER_WRAP, 4);
  wrap->Seek(BUFFER_SEEK_START, 8);
  // 8 + 15 = 23 is two laps of 10 plus 3.
  EXPECT_EQ(wrap->Seek(BUFFER_SEEK_RELATIVE, 15), 3);
  EXPECT_EQ(wrap->alignment_offset, 0);  // two laps of 10: 20 mod 4
  // 3 - 4 = -1 wraps to 9.
  EXPECT_EQ(wrap->Seek(BUFFER_SEEK_RELATIVE, -4), 9);
  EXPECT_EQ(wrap->alignment_offset, 2);  // one lap back
  EXPECT_EQ(wrap->Seek(BUFFER_SEEK_RELATIVE, INT32_MIN), 1);  // 9 - 2147483648 mod 10
}

TEST_F(BufferAccessTest, PeekAndPokeLeaveThePositionAlone) {
  IBuffer* wrap = Make(4, BUFFER_WRAP, 4);
  RValue v = Real(0x11223344);
  wrap->Poke(6, BUFFER_U32, &v);  // 6 mod 4: bytes at 2, 3, 0, 1
  // Little-endian 0x44 and 0x33 land at 2 and 3, and 0x22 and 0x11 wrap to 0 and 1.
  EXPECT_EQ(Bytes(wrap), (std::vector<uint8_t>{0x22, 0x11, 0x44, 0x33}));
  EXPECT_EQ(wrap->position, 0);
  EXPECT_EQ(wrap->used_size, 4);
  RValue got = Real(-1);
  wrap->Peek(2, BUFFER_U32, &got);
  // Reading from 2 walks the same wrapped bytes back into 0x11223344.
  EXPECT_EQ(got.i64, 0x11223344);

  IBuffer* fixed = Make(4, BUFFER_GROW);
  fixed->Poke(2, BUFFER_U32, &v);  // does not fit, does not grow
  EXPECT_EQ(fixed->size, 4);
  EXPECT_EQ(fixed->used_size, 0);
  RValue untouched = Real(-1);
  // Out-of-range peeks, whether past the end or at a negative offset, leave the value as it was.
  fixed->Peek(1, BUFFER_U32, &untouched);
  fixed->Peek(-1, BUFFER_U8, &untouched);
  EXPECT_EQ(untouched.real, -1.0);
  fixed->Poke(0, BUFFER_U16, &v);
  EXPECT_EQ(fixed->used_size, 2);
  fixed->Peek(0, BUFFER_U16, &untouched);
  // A U16 poke keeps the low 16 bits of 0x11223344.
  EXPECT_EQ(untouched.i32, 0x3344);
  RValue_Free(&got);
}

TEST_F(BufferAccessTest, HalfPrecision) {
  struct Case {
    float value;
    uint16_t half;
  };
  // 65504 is the largest finite half, and 65520 and 100000 become infinity. 1.00048828125 lies
  // exactly between 0x3c00 and 0x3c01 and rounds up to 0x3c01. 5.9604645e-8 is the smallest
  // subnormal, and NaN becomes 0x7e00.
  const Case cases[] = {
      {1.0f, 0x3c00},     {65504.0f, 0x7bff},  {65520.0f, 0x7c00}, {1.00048828125f, 0x3c01},
      {100000.0f, 0x7c00}, {-2.0f, 0xc000},    {0.0f, 0x0000},     {5.9604645e-8f, 0x0001},
      {std::numeric_limits<float>::quiet_NaN(), 0x7e00},
  };
  for (const Case& c : cases) EXPECT_EQ(Half_FromFloat(c.value), c.half) << c.value;
  EXPECT_EQ(Half_ToFloat(0x3c01), 1.0009765625f);
  EXPECT_EQ(Half_ToFloat(0x0001), 5.9604644775390625e-8f);
  EXPECT_TRUE(std::isinf(Half_ToFloat(0xfc00)) && Half_ToFloat(0xfc00) < 0);
  EXPECT_TRUE(std::isnan(Half_ToFloat(0x7e00)));
  // Every finite half value comes back through the float unchanged.
  for (uint32_t h = 0; h < 0x10000; ++h) {
    // An exponent of all ones means infinity or NaN, which leaves 63488 values, with -0 (0x8000)
    // among them.
    if ((h & 0x7c00) == 0x7c00) continue;
    EXPECT_EQ(Half_FromFloat(Half_ToFloat(uint16_t(h))), h);
  }
}

TEST_F(BufferAccessTest, FastBufferTakesSingleBytesOnly) {
  IBuffer* fast = Make(2, BUFFER_FAST, 8);
  // Any type other than a single byte returns -4, and the alignment of 8 is not applied: the two
  // bytes land at 0 and 1.
  EXPECT_EQ(WriteReal(fast, BUFFER_U16, 1), -4);
  // 258 is stored as 2.
  EXPECT_EQ(WriteReal(fast, BUFFER_U8, 258), 0);
  EXPECT_EQ(WriteReal(fast, BUFFER_U8, 3), 0);
  EXPECT_EQ(WriteReal(fast, BUFFER_U8, 4), -2);
  EXPECT_EQ(fast->used_size, 2);
  fast->Seek(BUFFER_SEEK_START, 0);
  RValue v = Undefined();
  EXPECT_EQ(fast->Read(BUFFER_U8, &v), 0);
  // This buffer returns a number, where the other buffers return an int32 for a U8.
  EXPECT_EQ(v.kind, uint32_t(KIND_NUMBER));
  EXPECT_EQ(v.real, 2.0);
  EXPECT_EQ(fast->Read(BUFFER_S8, &v), -4);
  fast->Seek(BUFFER_SEEK_END, 0);
  EXPECT_EQ(fast->Read(BUFFER_U8, &v), -2);
  EXPECT_EQ(v.real, 0.0);
  fast->Peek(1, BUFFER_U8, &v);
  EXPECT_EQ(v.real, 3.0);
  // Unlike a fixed buffer, an out-of-range peek here overwrites the value with 0.
  fast->Peek(2, BUFFER_U8, &v);
  EXPECT_EQ(v.real, 0.0);
}

// Buffers of size 0: a wrap buffer has no place to wrap to and a grow
// buffer cannot grow by doubling; every operation still ends.
TEST_F(BufferAccessTest, EmptyBuffersEnd) {
  IBuffer* wrap = Make(0, BUFFER_WRAP, 4);
  RValue v = Real(5);
  EXPECT_EQ(wrap->Write(BUFFER_U32, &v), -2);
  EXPECT_EQ(wrap->Read(BUFFER_U32, &v), -1);
  wrap->Poke(3, BUFFER_U8, &v);
  RValue peeked = Real(-1);
  wrap->Peek(3, BUFFER_U8, &peeked);
  EXPECT_EQ(peeked.real, -1.0);
  // With size 0 there is no lap to count, so any seek stays at 0.
  EXPECT_EQ(wrap->Seek(BUFFER_SEEK_RELATIVE, 7), 0);
  uint8_t raw[4] = {1, 2, 3, 4};
  EXPECT_EQ(wrap->WriteRawData(raw, 1, 4), 0);
  EXPECT_EQ(wrap->ReadRawData(raw, 1, 4), 0);

  IBuffer* grow = Make(0, BUFFER_GROW);
  RValue text = String("hello");
  EXPECT_EQ(grow->Write(BUFFER_STRING, &text), 0);
  // From size 0 the buffer grows to exactly the 6 bytes "hello" and its zero need, since doubling
  // 0 never reaches 6.
  EXPECT_EQ(grow->size, 6);
  EXPECT_EQ(grow->used_size, 6);
  RValue_Free(&text);
}

// A buffer that asynchronous work still holds keeps its storage: no
// growth on write, no resize.
TEST_F(BufferAccessTest, PendingWorkKeepsTheStorage) {
  IBuffer* grow = Make(4, BUFFER_GROW);
  // While the count is held, the storage pointer must not change, so writes that would grow return
  // -2 and Resize returns false.
  grow->AddRef();
  uint8_t* storage = grow->data;
  grow->Seek(BUFFER_SEEK_START, 4);
  RValue v = Real(1);
  EXPECT_EQ(grow->Write(BUFFER_U8, &v), -2);
  EXPECT_EQ(grow->WriteBytes(1, "ab", 2), -2);
  EXPECT_FALSE(grow->Resize(16));
  EXPECT_EQ(grow->data, storage);
  grow->Release();
  // Once released, the same write grows 4 to 8 by doubling.
  EXPECT_EQ(grow->Write(BUFFER_U8, &v), 0);
  EXPECT_EQ(grow->size, 8);

  RecordingConsole console(DebugOutputConsole);
  grow->Release();
  // A release below zero is reported but still counted, leaving -1.
  EXPECT_EQ(console.text, "Decrementing buffer ref count to less than zero\n");
  EXPECT_EQ(grow->pending_count, -1);
}

TEST_F(BufferAccessTest, RawDataAndWriteBytes) {
  IBuffer* wrap = Make(4, BUFFER_WRAP);
  wrap->Seek(BUFFER_SEEK_START, 3);
  // 'a' lands at 3, then 'b' and 'c' wrap to 0 and 1, and the position ends at 2.
  EXPECT_EQ(wrap->WriteRawData("abc", 1, 3), 3);
  EXPECT_EQ(Bytes(wrap), (std::vector<uint8_t>{'b', 'c', 0, 'a'}));
  EXPECT_EQ(wrap->position, 2);
  EXPECT_EQ(wrap->WriteBytes(1, "xyz", 3), -2) << "WriteBytes does not wrap";
  EXPECT_EQ(wrap->WriteBytes(2, "x", 1), -4);

  IBuffer* fixed = Make(4, BUFFER_FIXED);
  fixed->Seek(BUFFER_SEEK_START, 2);
  // Only bytes 2 and 3 are left, so 2 of the 3 bytes are stored and the count of bytes written is
  // returned.
  EXPECT_EQ(fixed->WriteRawData("abc", 1, 3), 2);
  EXPECT_EQ(fixed->position, 4);
  fixed->Seek(BUFFER_SEEK_START, 1);
  char out[8] = {};
  // From position 1, only the 3 bytes to the end are read: the untouched zero, then 'a' and 'b'.
  EXPECT_EQ(fixed->ReadRawData(out, 2, 4), 3);
  EXPECT_EQ(std::string(out, 3), std::string("\0ab", 3));

  IBuffer* grow = Make(2, BUFFER_GROW);
  grow->Seek(BUFFER_SEEK_START, 1);
  // The buffer grows to exactly the 6 bytes needed (1 + 5), while WriteBytes below doubles 6 to 12
  // to fit 8.
  EXPECT_EQ(grow->WriteRawData("abcde", 1, 5), 5);
  EXPECT_EQ(grow->size, 6);
  EXPECT_EQ(grow->WriteBytes(1, "fg", 2), 0);
  EXPECT_EQ(grow->size, 12);
  EXPECT_EQ(grow->used_size, 8);
}

}  // namespace
