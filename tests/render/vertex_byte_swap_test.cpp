// The byte swap of vertex data: which bytes of a range it reverses, with the
// size limit cutting whole vertices and a wrap running on from the start.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <numeric>

#include "runner/render/vertex_format.h"

namespace {

// float2, colour, float3, ubyte4: seven 4-byte components, stride 28.
struct MixedFormat {
  // Filled by the constructor. The format owns its elements array, and the destructor releases it
  // with delete[].
  VertexFormat format{};
  MixedFormat() {
    const int32_t types[] = {VERTEX_TYPE_FLOAT2, VERTEX_TYPE_COLOUR, VERTEX_TYPE_FLOAT3,
                             VERTEX_TYPE_UBYTE4};
    uint32_t bit = 1;
    for (int32_t type : types) {
      VertexFormat_AddElement(&format, type, VERTEX_USAGE_TEXCOORD, bit);
      bit <<= 1;
    }
  }
  ~MixedFormat() { delete[] format.elements; }
};

using Block = std::array<uint8_t, 128>;

Block Counting() {
  Block block;
  // Every byte holds its own index, 0 to 127, so any byte that moves shows up as a changed value.
  std::iota(block.begin(), block.end(), uint8_t{0});
  return block;
}

TEST(VertexByteSwapTest, ReversesEveryComponentOfTheVerticesInRange) {
  struct Case {
    const char* what;
    int32_t vertices, start, limit;
    bool wrap;
    // Expected: words 4-byte words reversed from byte first, positions
    // taken modulo modulo when it is above 0.
    int32_t first, words, modulo;
  };
  // With stride 28 each vertex is seven words. In the cut case, three vertices from byte 4 would
  // end at 88, past 80, so only the two ending at 60 swap. Wrapping from 40 with limit 62, the 56
  // bytes run to 95, and 95 % 62 = 33, so the tail lands at the block's start. Start 102 reduces
  // to 40 the same way, and 62 bytes hold only two whole vertices.
  const Case cases[] = {
      {"two vertices, no limit", 2, 4, -1, false, 4, 14, 0},
      {"limit fits exactly", 2, 0, 56, false, 0, 14, 0},
      {"limit cuts the third vertex", 3, 4, 80, false, 4, 14, 0},
      {"limit below the first vertex's end", 1, 4, 31, false, 0, 0, 0},
      {"start past the limit", 1, 90, 64, false, 0, 0, 0},
      {"negative start without wrap", 1, -4, 64, false, 0, 0, 0},
      {"wrap that fits is linear", 2, 4, 62, true, 4, 14, 0},
      {"wrap runs on from the start", 2, 40, 62, true, 40, 14, 62},
      {"wrap reduces the start first", 2, 102, 62, true, 40, 14, 62},
      {"wrap cuts to the limit's vertices", 3, 40, 62, true, 40, 14, 62},
      {"wrap with a limit below a vertex", 1, 0, 20, true, 0, 0, 0},
      {"negative limit with wrap", 2, 0, -1, true, 0, 0, 0},
      {"no vertices", 0, 0, 128, false, 0, 0, 0},
  };
  MixedFormat mixed;
  // Every case's word count assumes this stride of 8 + 4 + 12 + 4 bytes.
  ASSERT_EQ(mixed.format.stride, 28);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Block original = Counting();
    Block expected = original;
    for (int32_t w = 0; w < c.words; ++w) {
      for (int32_t k = 0; k < 4; ++k) {
        const int32_t from = c.first + 4 * w + k;
        const int32_t to = c.first + 4 * w + 3 - k;
        // Without a modulo the divisor is far above 127, so % leaves every position unchanged.
        const int32_t m = c.modulo > 0 ? c.modulo : 1 << 30;
        // Bytes are read from original, not expected. With modulo 62 the word at 60 takes bytes
        // 60, 61, 0 and 1, so a word can straddle the wrap.
        expected[size_t(to % m)] = original[size_t(from % m)];
      }
    }
    Block data = original;
    VertexFormat_ByteSwap(&mixed.format, data.data(), c.vertices, c.start, c.limit, c.wrap);
    EXPECT_EQ(data, expected);
    // Reversing the same words again undoes the first swap, so the counting bytes come back.
    VertexFormat_ByteSwap(&mixed.format, data.data(), c.vertices, c.start, c.limit, c.wrap);
    EXPECT_EQ(data, original) << "a second swap gives the bytes back";
  }
}

TEST(VertexByteSwapTest, NullDataOrFormatDoesNothing) {
  MixedFormat mixed;
  VertexFormat_ByteSwap(&mixed.format, nullptr, 2, 0, 64, false);
  VertexFormat_ByteSwap(&mixed.format, nullptr, 2, 0, 64, true);
  Block data = Counting();
  VertexFormat_ByteSwap(nullptr, data.data(), 2, 0, 64, false);
  VertexFormat empty{};  // no elements, stride 0
  // A stride of 0 leaves nothing to swap even with wrap on.
  VertexFormat_ByteSwap(&empty, data.data(), 2, 0, 64, true);
  EXPECT_EQ(data, Counting());
}

}  // namespace
