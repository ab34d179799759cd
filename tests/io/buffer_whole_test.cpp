// Operations on a buffer's bytes as a whole: digests and Base64 over the
// range rules, the copy engine, resize, fill, files, compression and the
// surface transfers.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/io/buffer.h"
#include "runner/io/buffer_surface.h"
#include "runner/io/save_area.h"
#include "tests/support/collected_test.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

// Fixture for whole-buffer operations. Each test gets a scratch folder with XDG_DATA_HOME and
// XDG_CONFIG_HOME pointing inside it, so saved files land under root_/xdg_data. The game file sits
// in root_/game, and SaveAndLoad writes a bundled file there that Load finds.
class BufferWholeTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    fs::create_directories(root_ / "game");
    // "hexbees" becomes the project folder under the save area; SaveAndLoad builds its expected
    // paths from this name.
    SaveArea_SetProject("hexbees", false);
    SaveArea_SetGameFile((root_ / "game" / "data.win").c_str());
  }
  // The save area and the argument text arena are reset before the base teardown, so neither
  // carries paths or text into the next test.
  void TearDown() override {
    SaveArea_Reset();
    ArgTextArena_Reset();
    CollectedTest::TearDown();
  }
  // The index from Buffer_Create goes straight to Buffer_Get. Every caller passes a valid size,
  // type and alignment, so the slot exists.
  static IBuffer* Make(int32_t size, int32_t type, int32_t alignment = 1) {
    return Buffer_Get(Buffer_Create(size, type, alignment));
  }
  // A buffer of the type holding the bytes, all of them used.
  static IBuffer* Holding(const std::string& bytes, int32_t type = BUFFER_FIXED) {
    IBuffer* b = Make(int32_t(bytes.size()), type);
    std::memcpy(b->data, bytes.data(), bytes.size());
    b->used_size = b->size;
    return b;
  }
  static std::string Text(IBuffer* b, void (IBuffer::*op)(RValue*, int32_t, int32_t),
                          int32_t offset, int32_t count) {
    RValue v = Undefined();
    (b->*op)(&v, offset, count);
    std::string text = RValue_Kind(&v) == KIND_STRING ? TextOf(v) : "<none>";
    RValue_Free(&v);
    return text;
  }
  // The result is read as a number straight from v.real.
  static double Crc(IBuffer* b, int32_t offset, int32_t count) {
    RValue v = Undefined();
    b->CRC32(&v, offset, count);
    return v.real;
  }
  // Returns all size bytes, not just the used ones, so zero padding left by copies and resizes
  // shows in comparisons.
  static std::string Bytes(const IBuffer* b) {
    return std::string(reinterpret_cast<const char*>(b->data), size_t(b->size));
  }

  // Declaration order matters: root_ is initialised from scratch_, and the two ScopedEnv members
  // are built from root_, so these must stay in this order.
  ScratchFolder scratch_;
  const fs::path root_ = scratch_.path();
  ScopedEnv data_home_{"XDG_DATA_HOME", (root_ / "xdg_data").c_str()};
  ScopedEnv config_home_{"XDG_CONFIG_HOME", (root_ / "xdg_config").c_str()};
};

TEST_F(BufferWholeTest, DigestsAndBase64) {
  IBuffer* abc = Holding("abc");
  EXPECT_EQ(Crc(abc, 0, -1), 3403398717.0);
  EXPECT_EQ(Text(abc, &IBuffer::MD5, 0, -1), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Text(abc, &IBuffer::SHA1, 0, -1), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Text(abc, &IBuffer::Base64Encode, 0, -1), "YWJj");
  // Offset 1 with count 50 is clipped to the two bytes left, "bc".
  EXPECT_EQ(Text(abc, &IBuffer::Base64Encode, 1, 50), "YmM=");

  // A wrap range runs on from byte 0.
  IBuffer* wrap = Holding("abcd", BUFFER_WRAP);
  // On a wrap buffer, offset 2 with count 4 over "abcd" reads c, d, a, b.
  EXPECT_EQ(Crc(wrap, 2, 4), Crc(Holding("cdab"), 0, -1));
  // A negative offset also wraps: -2 in a 4-byte ring lands on byte 2, and the 6 bytes read from
  // there are c, d, a, b, c, d.
  EXPECT_EQ(Crc(wrap, -2, 6), Crc(Holding("cdabcd"), 0, -1));
  // Offset 3 with count 2 reads the last byte and then byte 0: "da".
  EXPECT_EQ(Text(wrap, &IBuffer::SHA1, 3, 2), Text(Holding("da"), &IBuffer::SHA1, 0, -1));
  // Elsewhere an offset past the end takes the last byte.
  EXPECT_EQ(Text(Holding("0123456789"), &IBuffer::MD5, 100, 10),
            Text(Holding("9"), &IBuffer::MD5, 0, -1));

  // Size 0: MD5 sets nothing, SHA-1 is that of nothing, CRC the start.
  IBuffer* empty = Make(0, BUFFER_WRAP);
  EXPECT_EQ(Text(empty, &IBuffer::MD5, 0, -1), "<none>");
  EXPECT_EQ(Text(empty, &IBuffer::SHA1, 5, 5), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(Crc(empty, 3, 3), 4294967295.0);
  // Unlike MD5, Base64 sets a string even when empty.
  EXPECT_EQ(Text(empty, &IBuffer::Base64Encode, 0, -1), "");
}

TEST_F(BufferWholeTest, Base64DecodeThroughTheCopyEngine) {
  IBuffer* grow = Make(0, BUFFER_GROW);
  // Decoding "YWJjZA==" gives 4 bytes written at offset 2. The grow buffer widens to 2 + 4 = 6
  // bytes, the first two stay zero, and used_size follows the end of the write.
  EXPECT_TRUE(grow->Base64Decode("YWJjZA==", 2, -1));
  EXPECT_EQ(Bytes(grow), std::string("\0\0abcd", 6));
  EXPECT_EQ(grow->used_size, 6);
  // Empty text and null are both refused with false, and the buffer is left alone.
  EXPECT_FALSE(grow->Base64Decode("", 0, -1));
  EXPECT_FALSE(grow->Base64Decode(nullptr, 0, -1));
  IBuffer* wrap = Make(4, BUFFER_WRAP);
  // Decoding gives a, b, c from offset 3 of a 4-byte ring: a lands at 3, b wraps to 0, c to 1, and
  // byte 2 stays zero.
  EXPECT_TRUE(wrap->Base64Decode("YWJj", 3, -1));
  EXPECT_EQ(Bytes(wrap), std::string("bc\0a", 4));
}

TEST_F(BufferWholeTest, CopyEngine) {
  // Into a fixed buffer at 6 of 10: 4 of the 8 bytes.
  IBuffer* source = Holding("ABCDEFGH");
  IBuffer* fixed = Make(10, BUFFER_FIXED);
  // Only 10 - 6 = 4 of the 8 source bytes fit. used_size moves to the end of the write, 10, while
  // position stays 0.
  source->Copy(0, 8, fixed, 6);
  EXPECT_EQ(Bytes(fixed), std::string("\0\0\0\0\0\0ABCD", 10));
  EXPECT_EQ(fixed->used_size, 10);
  EXPECT_EQ(fixed->position, 0);

  // Wrapping destination and source.
  IBuffer* wrap = Make(4, BUFFER_WRAP);
  // Count -1 takes everything from offset 5, "FGH". In the 4-byte ring F lands at 3, G at 0 and H
  // at 1.
  source->Copy(5, -1, wrap, 3);  // FGH
  EXPECT_EQ(Bytes(wrap), std::string("GH\0F", 4));
  IBuffer* ring = Holding("wxyz", BUFFER_WRAP);
  IBuffer* grow = Make(0, BUFFER_GROW);
  // The wrapping source reads 6 bytes from offset 3: z, w, x, y, z, w. The grow buffer extends to
  // 1 + 6 = 7 bytes with byte 0 zero.
  ring->Copy(3, 6, grow, 1);
  EXPECT_EQ(Bytes(grow), std::string("\0zwxyzw", 7));

  uint8_t block[6] = {};
  struct Case {
    int32_t source_offset;
    int32_t count;
    int32_t destination_offset;
    bool destination_wraps;
    bool source_wraps;
    int32_t end;
    const char* bytes;
  };
  // Each row gives source offset, count, destination offset, whether each side wraps, the returned
  // end offset in the destination (-1 when nothing is written), and the 6 resulting bytes.
  const Case cases[] = {
      {0, -1, 0, false, false, 4, "abcd\0\0"},
      {-3, 2, 5, false, false, 6, "\0\0\0\0\0a"},
      {9, -1, 0, false, false, 1, "d\0\0\0\0\0"},
      {0, 4, 6, false, false, -1, "\0\0\0\0\0\0"},
      {0, 4, 4, true, false, 2, "cd\0\0ab"},
      {2, 6, 0, false, true, 6, "cdabcd"},
      {0, 8, 1, true, true, 3, "bcdcda"} /* overwrites its own start */,
  };
  // Each row runs on a freshly zeroed block, since every row checks all 6 bytes.
  for (const Case& c : cases) {
    std::memset(block, 0, sizeof block);
    EXPECT_EQ(Buffer_CopyBetweenBlocks(block, 6, "abcd", 4, c.source_offset, c.count,
                                       c.destination_offset, c.destination_wraps, c.source_wraps),
              c.end)
        << c.source_offset << " " << c.count << " " << c.destination_offset;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 6), std::string(c.bytes, 6))
        << c.source_offset << " " << c.count << " " << c.destination_offset;
  }
  // A source of size 0 copies nothing and returns -1.
  EXPECT_EQ(Buffer_CopyBetweenBlocks(block, 6, "abcd", 0, 0, 4, 0, false, false), -1);
}

TEST_F(BufferWholeTest, Resize) {
  IBuffer* b = Holding("0123456789", BUFFER_GROW);
  // Position 8 lies beyond the size the next Resize gives.
  b->Seek(BUFFER_SEEK_START, 8);
  // Shrinking to 4 clamps used_size to 4 and resets the stranded position to 0.
  EXPECT_TRUE(b->Resize(4));
  EXPECT_EQ(b->position, 0);
  EXPECT_EQ(b->used_size, 4);
  EXPECT_TRUE(b->Resize(10));
  // Growing back keeps only "0123", since the shrink discarded the rest, and zero-fills the new
  // bytes. used_size stays 4.
  EXPECT_EQ(Bytes(b), std::string("0123\0\0\0\0\0\0", 10));
  EXPECT_EQ(b->used_size, 4);
  // A negative size is refused and the size is unchanged.
  EXPECT_FALSE(b->Resize(-1));
  EXPECT_EQ(b->size, 10);
  // A buffer over memory it does not own takes storage of its own.
  char block[3] = {'x', 'y', 'z'};
  IBuffer* over = Buffer_Get(Buffer_CreateFromMemory(block, 3, false, BUFFER_FIXED, 1));
  // The three borrowed bytes are copied into new storage and padded with zeros to 5.
  EXPECT_TRUE(over->Resize(5));
  EXPECT_TRUE(over->owns_storage);
  EXPECT_EQ(Bytes(over), std::string("xyz\0\0", 5));
}

TEST_F(BufferWholeTest, Fill) {
  struct Case {
    int32_t size;
    int32_t type;
    int32_t alignment;
    int32_t offset;
    int32_t count;
    int32_t data_type;
    double value;
    const char* bytes;
  };
  // Each row gives buffer size, type, alignment, fill offset, count, data type, value, and the
  // expected bytes.
  const Case cases[] = {
      {16, BUFFER_FIXED, 4, 0, 16, BUFFER_U16, 0x0102,
       "\x02\x01\0\0\x02\x01\0\0\x02\x01\0\0\x02\x01\0\0"},
      // A u32 of -1 by the int32 rule; the first value waits for an aligned start.
      {8, BUFFER_FIXED, 4, 1, -1, BUFFER_U32, -1, "\0\0\0\0\xff\xff\xff\xff"},
      // The last value does not fit before the end: the fill stops.
      {7, BUFFER_FIXED, 1, 0, -1, BUFFER_U16, 0x4141, "AAAAAA\0"},
      {6, BUFFER_WRAP, 2, 4, 4, BUFFER_U8, 7, "\x07\0\0\0\x07\0"},
      {6, BUFFER_WRAP, 1, 4, 4, BUFFER_U8, 7, "\x07\x07\0\0\x07\x07"},
      {4, BUFFER_FIXED, 1, 4, 4, BUFFER_U8, 7, "\0\0\0\0"},
      {4, BUFFER_FIXED, 1, 0, 4, 99, 7, "\0\0\0\0"},
  };
  for (const Case& c : cases) {
    IBuffer* b = Make(c.size, c.type, c.alignment);
    RValue v = Real(c.value);
    b->Fill(c.offset, c.count, c.data_type, &v, -1, true);
    EXPECT_EQ(Bytes(b), std::string(c.bytes, size_t(c.size))) << c.size << " " << c.data_type;
    // Filling never moves the read/write position.
    EXPECT_EQ(b->position, 0);
  }
  // An empty text ends the fill at once.
  IBuffer* b = Make(4, BUFFER_FIXED);
  RValue empty = String("");
  b->Fill(0, -1, BUFFER_TEXT, &empty, -1, true);
  EXPECT_EQ(b->used_size, 0);
  RValue text = String("ab");
  b->Fill(0, -1, BUFFER_TEXT, &text, -1, false);
  // "ab" is repeated with no terminator between copies until the 4 bytes are full.
  EXPECT_EQ(Bytes(b), "abab");
  // On a zero-size ring the fill must return without writing; the test checks only that it
  // returns.
  IBuffer* zero = Make(0, BUFFER_WRAP);
  zero->Fill(0, -1, BUFFER_U8, &text, -1, true);
  RValue_Free(&empty);
  RValue_Free(&text);
}

TEST_F(BufferWholeTest, SaveAndLoad) {
  IBuffer* b = Holding("hello world", BUFFER_FIXED);
  // Only "hello" counts as used, so a count of -1 saves 5 bytes.
  b->used_size = 5;
  EXPECT_TRUE(b->Save("out/hello.bin", 0, -1));
  const fs::path saved = root_ / "xdg_data" / SAVE_AREA_RUNNER_FOLDER / "hexbees" / "out" / "hello.bin";
  std::ifstream in(saved, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "hello");
  // Offset 1 with count 3 saves "ell".
  EXPECT_TRUE(b->Save("part.bin", 1, 3));

  IBuffer* grow = Make(0, BUFFER_GROW);
  EXPECT_TRUE(grow->Load("out/hello.bin", 0, -1, 0));
  EXPECT_EQ(Bytes(grow), "hello");
  EXPECT_EQ(grow->used_size, 5);
  IBuffer* wrap = Make(4, BUFFER_WRAP);
  // Reading from file offset 1 of "ell" gives "ll". Writing at offset 3 of the 4-byte ring puts l
  // at 3 and l at 0.
  EXPECT_TRUE(wrap->Load("part.bin", 1, -1, 3));  // "ll"
  EXPECT_EQ(Bytes(wrap), std::string("l\0\0l", 4));

  // Nothing used: an empty file; which still loads.
  IBuffer* nothing = Make(4, BUFFER_FIXED);
  // No used bytes still writes a file, of length 0, and loading it succeeds.
  EXPECT_TRUE(nothing->Save("empty.bin", 0, -1));
  EXPECT_EQ(fs::file_size(root_ / "xdg_data" / SAVE_AREA_RUNNER_FOLDER / "hexbees" / "empty.bin"), 0u);
  EXPECT_TRUE(nothing->Load("empty.bin", 0, -1, 0));

  // The bundle when the save area has no such file.
  std::ofstream(root_ / "game" / "bundled.txt") << "from the bundle";
  // "the" is bytes 5..7 of the bundled text. It overwrites the start of "hello", and the buffer
  // keeps its 5 bytes.
  EXPECT_TRUE(grow->Load("bundled.txt", 5, 3, 0));
  EXPECT_EQ(Bytes(grow), "thelo");

  EXPECT_FALSE(grow->Load("missing.bin", 0, -1, 0));
  // Paths that look like URLs are refused as well as missing files.
  EXPECT_FALSE(grow->Load("https://example.com/x", 0, -1, 0));
  EXPECT_FALSE(grow->Load("http://x", 0, -1, 0));
}

TEST_F(BufferWholeTest, CompressAndDecompress) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "buffers of bees ";
  // 200 repeats of a 16-byte phrase make 3200 bytes, so the packed form must be under 320 bytes.
  IBuffer* b = Holding(text, BUFFER_GROW);
  int32_t packed_size = 0;
  uint8_t* packed = b->Compress(0, -1, &packed_size);
  ASSERT_NE(packed, nullptr);
  EXPECT_LT(packed_size, int32_t(text.size()) / 10);
  // The packed block is handed over as owned, and the new buffer releases it.
  IBuffer* c = Buffer_Get(Buffer_CreateFromMemory(packed, packed_size, true, BUFFER_GROW, 1));
  int32_t unpacked_size = 0;
  // The returned block belongs to the caller, hence the MM_Free below.
  uint8_t* unpacked = c->Decompress(&unpacked_size);
  ASSERT_NE(unpacked, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(unpacked), size_t(unpacked_size)), text);
  MM_Free(unpacked);

  // A range; and nothing used gives nothing.
  packed = b->Compress(16, 6, &packed_size);
  uLongf n = 64;
  uint8_t out[64];
  ASSERT_EQ(uncompress(out, &n, packed, uLong(packed_size)), Z_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), "buffer");
  MM_Free(packed);
  // A fixed buffer with nothing used compresses to nullptr.
  EXPECT_EQ(Make(8, BUFFER_FIXED)->Compress(0, -1, &packed_size), nullptr);

  RecordingConsole console(DebugOutputConsole);
  // Data that is not a zlib stream gives zlib's Z_DATA_ERROR (-3) on the console and a size of 0.
  EXPECT_EQ(Holding("not a zlib stream")->Decompress(&unpacked_size), nullptr);
  EXPECT_EQ(unpacked_size, 0);
  EXPECT_EQ(console.text.rfind("inflate failed with error:-3 ", 0), 0u) << console.text;
  console.text.clear();
  // A stream cut short: inflate cannot go on.
  IBuffer* cut = Buffer_Get(Buffer_CreateFromMemory(b->Compress(0, -1, &packed_size),
                                                    packed_size / 2, true, BUFFER_GROW, 1));
  EXPECT_EQ(cut->Decompress(&unpacked_size), nullptr);
  EXPECT_EQ(console.text.rfind("inflate failed with error:-5 ", 0), 0u) << console.text;
}

// A small stream that inflates beyond the bound fails as a broken one
// would, instead of running the memory manager out.
TEST_F(BufferWholeTest, DecompressIsBounded) {
  z_stream z{};
  // Run-length matches pack zeros about a thousand to one, and fast.
  ASSERT_EQ(deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_RLE), Z_OK);
  // The input buffer is large, so the output grows in large steps.
  IBuffer* bomb = Make(64 << 20, BUFFER_FIXED);
  static uint8_t zeros[1 << 16];
  z.next_out = bomb->data;
  z.avail_out = uInt(bomb->size);
  // Feeds 300 MiB of zeros in 64 KiB pieces. 300 MiB divides evenly by 64 KiB, so the last piece
  // has left equal to its size and gets Z_FINISH.
  for (int64_t left = int64_t(300) << 20; left > 0; left -= sizeof zeros) {
    z.next_in = zeros;
    z.avail_in = sizeof zeros;
    ASSERT_GE(deflate(&z, left > int64_t(sizeof zeros) ? Z_NO_FLUSH : Z_FINISH), 0);
  }
  deflateEnd(&z);
  bomb->used_size = bomb->size;
  RecordingConsole console(DebugOutputConsole);
  int32_t size = -1;
  // The expected failure is reported as error -4, and the size is set to 0.
  EXPECT_EQ(bomb->Decompress(&size), nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(console.text.rfind("inflate failed with error:-4 ", 0), 0u) << console.text;
}

// Surfaces are the drawing layer's; this stands in for one 2 × 2 surface.
struct FakeSurface {
  // Two by two pixels at 4 bytes each make these 16 bytes.
  static inline uint8_t pixels[16];
  static inline int32_t uploads = 0;
  // Only surface 7 exists. Side serves as both the width and the height service.
  static bool Exists(int32_t id) { return id == 7; }
  static int32_t Texture(int32_t) { return 70; }
  static int32_t Side(int32_t id) { return id == 7 ? 2 : -1; }
  // Hands back a newly allocated copy of the pixels and checks that the texture asked for is the
  // one Texture returned.
  static uint8_t* Read(int32_t texture, int32_t, int32_t, int32_t w, int32_t h) {
    EXPECT_EQ(texture, 70);
    auto* block = static_cast<uint8_t*>(MM_Alloc(uint64_t(w) * h * 4));
    std::memcpy(block, pixels, 16);
    return block;
  }
  static void Upload(const uint8_t* bytes, int32_t texture, int32_t, int32_t, int32_t w,
                     int32_t h) {
    std::memcpy(pixels, bytes, size_t(w) * h * 4);
    ++uploads;
  }
};

TEST_F(BufferWholeTest, SurfaceTransfers) {
  // The global surface services are swapped for the fake and restored at the end, so other tests
  // see the real ones.
  const BufferSurfaceServices saved = g_BufferSurfaceServices;
  g_BufferSurfaceServices = {FakeSurface::Exists, FakeSurface::Texture, FakeSurface::Side,
                             FakeSurface::Side,   FakeSurface::Read,    FakeSurface::Upload};
  for (int i = 0; i < 16; ++i) FakeSurface::pixels[i] = uint8_t(i + 1);

  // Whole rows only into a buffer that cannot grow.
  IBuffer* fixed = Make(14, BUFFER_FIXED);
  // From position 2, 12 bytes remain in a fixed buffer. One row is 2 × 4 = 8 bytes, so only one
  // row fits: bytes 2..9 get pixels 1..8, and byte 10 is untouched.
  fixed->Seek(BUFFER_SEEK_START, 2);
  fixed->GetSurface(7);
  EXPECT_EQ(fixed->position, 10);
  EXPECT_EQ(fixed->data[2], 1);
  EXPECT_EQ(fixed->data[9], 8);
  EXPECT_EQ(fixed->data[10], 0);
  IBuffer* grow = Make(0, BUFFER_GROW);
  // A grow buffer takes all 16 bytes. Surface 8 does not exist, so the next call leaves the
  // position at 16.
  grow->GetSurface(7);
  EXPECT_EQ(grow->position, 16);
  grow->GetSurface(8);
  EXPECT_EQ(grow->position, 16);

  for (int i = 0; i < 16; ++i) grow->data[i] = uint8_t(100 + i);
  grow->SetSurface(7, 1);  // 15 bytes from 1: too few
  EXPECT_EQ(FakeSurface::uploads, 0);
  // A negative offset is refused as well; only offset 0 supplies all 16 bytes.
  grow->SetSurface(7, -1);
  EXPECT_EQ(FakeSurface::uploads, 0);
  grow->SetSurface(7, 0);
  EXPECT_EQ(FakeSurface::uploads, 1);
  EXPECT_EQ(FakeSurface::pixels[15], 115);
  g_BufferSurfaceServices = saved;
}

}  // namespace
