// The three decoders over fixtures made with the image libraries: every
// colour type turns into the expected RGBA pixels, and every truncated copy
// fails cleanly (under AddressSanitizer, without reading past its end).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/render/image_codec.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/runtime_test_support.h"

namespace {

using test_support::Bytes;
using test_support::RecordingConsole;

enum class Kind { kPng, kGif, kJpeg };

struct DecodeCase {
  std::string name;
  Kind kind;
  Bytes encoded;
  int width;
  int height;
  Bytes rgba;     // expected
  int tolerance;  // per byte; lossy JPEG only
};

struct Decoded {
  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  Decoded() = default;
  Decoded(const Decoded&) = delete;
  ~Decoded() { MM_Free(pixels); }
};

void Decode(Kind kind, const Bytes& block, Decoded* out) {
  const auto size = int32_t(block.size());
  switch (kind) {
    case Kind::kPng: out->pixels = PNG_DecodeToBuffer(block.data(), size, &out->width, &out->height, false); break;
    case Kind::kGif: out->pixels = GIF_DecodeFromMemory(block.data(), size, &out->width, &out->height); break;
    case Kind::kJpeg: out->pixels = JPEG_DecodeFromMemory(block.data(), size, &out->width, &out->height); break;
  }
}

Bytes Rgba(std::initializer_list<std::initializer_list<int>> pixels) {
  Bytes out;
  for (const auto& p : pixels) {
    for (int c : p) out.push_back(uint8_t(c));
  }
  return out;
}

// Two 16 x 16 squares side by side in flat colours, so that no JPEG block
// (and no subsampled colour block) holds an edge: they decode close to the
// input.
Bytes Blocks(std::initializer_list<int> left, std::initializer_list<int> right) {
  Bytes out;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) {
      for (int c : x < 16 ? left : right) out.push_back(uint8_t(c));
    }
  }
  return out;
}

Bytes Expand(const Bytes& samples, int components) {
  Bytes out;
  for (size_t i = 0; i < samples.size(); i += size_t(components)) {
    if (components == 1) {
      out.insert(out.end(), {samples[i], samples[i], samples[i], 255});
    } else {
      out.insert(out.end(), {samples[i], samples[i + 1], samples[i + 2], 255});
    }
  }
  return out;
}

std::vector<DecodeCase> Cases() {
  using test_support::MakePng;
  using test_support::PngImage;
  std::vector<DecodeCase> cases;
  cases.push_back({"grey PNG", Kind::kPng, MakePng({2, 2, test_support::kPngGrey, 8, {0, 90, 200, 255}, {}, {}}), 2, 2,
                   Rgba({{0, 0, 0, 255}, {90, 90, 90, 255}, {200, 200, 200, 255}, {255, 255, 255, 255}}), 0});
  cases.push_back({"2-bit grey PNG", Kind::kPng,
                   MakePng({4, 1, test_support::kPngGrey, 2, {0b00011011}, {}, {}}), 4, 1,
                   Rgba({{0, 0, 0, 255}, {85, 85, 85, 255}, {170, 170, 170, 255}, {255, 255, 255, 255}}), 0});
  cases.push_back({"grey and alpha PNG", Kind::kPng,
                   MakePng({2, 1, test_support::kPngGreyAlpha, 8, {10, 20, 30, 40}, {}, {}}), 2, 1,
                   Rgba({{10, 10, 10, 20}, {30, 30, 30, 40}}), 0});
  cases.push_back({"RGB PNG", Kind::kPng, MakePng({2, 1, test_support::kPngRgb, 8, {1, 2, 3, 4, 5, 6}, {}, {}}), 2, 1,
                   Rgba({{1, 2, 3, 255}, {4, 5, 6, 255}}), 0});
  PngImage interlaced{3, 3, test_support::kPngRgb, 8, {}, {}, {}, true};
  Bytes interlaced_rgba;
  for (int i = 0; i < 9; ++i) {
    interlaced.rows.insert(interlaced.rows.end(), {uint8_t(i * 20), uint8_t(i), uint8_t(255 - i)});
    interlaced_rgba.insert(interlaced_rgba.end(), {uint8_t(i * 20), uint8_t(i), uint8_t(255 - i), 255});
  }
  cases.push_back({"interlaced RGB PNG", Kind::kPng, MakePng(interlaced), 3, 3, interlaced_rgba, 0});
  cases.push_back({"palette PNG with transparency", Kind::kPng,
                   MakePng({3, 1, test_support::kPngPalette, 8, {0, 1, 2}, {10, 20, 30, 40, 50, 60, 70, 80, 90}, {0, 128}}),
                   3, 1, Rgba({{10, 20, 30, 0}, {40, 50, 60, 128}, {70, 80, 90, 255}}), 0});
  cases.push_back({"palette PNG without transparency", Kind::kPng,
                   MakePng({2, 1, test_support::kPngPalette, 4, {0x10}, {1, 2, 3, 4, 5, 6}, {}}), 2, 1,
                   Rgba({{4, 5, 6, 255}, {1, 2, 3, 255}}), 0});
  cases.push_back({"RGBA PNG", Kind::kPng, MakePng({1, 2, test_support::kPngRgba, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {}, {}}), 1, 2,
                   Rgba({{1, 2, 3, 4}, {5, 6, 7, 8}}), 0});
  // 16-bit samples keep their high byte.
  cases.push_back({"16-bit RGBA PNG", Kind::kPng,
                   MakePng({1, 1, test_support::kPngRgba, 16, {0x12, 0xFF, 0x34, 0x00, 0x56, 0x80, 0x78, 0x01}, {}, {}}),
                   1, 1, Rgba({{0x12, 0x34, 0x56, 0x78}}), 0});

  const Bytes palette = {0, 0, 0, 10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40, 50, 50, 50, 60, 60, 60, 70, 70, 70};
  cases.push_back({"GIF with index 5 transparent", Kind::kGif,
                   test_support::MakeGif({3, 2, {5, 1, 5, 0, 7, 5}, palette, false, 5, true}), 3, 2,
                   Rgba({{50, 50, 50, 0}, {10, 10, 10, 255}, {50, 50, 50, 0}, {0, 0, 0, 255}, {70, 70, 70, 255}, {50, 50, 50, 0}}), 0});
  cases.push_back({"GIF with the transparency bit clear", Kind::kGif,
                   test_support::MakeGif({2, 1, {5, 1}, palette, false, 5, false}), 2, 1,
                   Rgba({{50, 50, 50, 255}, {10, 10, 10, 255}}), 0});
  cases.push_back({"GIF with only a local colour table", Kind::kGif,
                   test_support::MakeGif({2, 1, {2, 3}, palette, true}), 2, 1,
                   Rgba({{20, 20, 20, 255}, {30, 30, 30, 255}}), 0});

  const Bytes grey = Blocks({40}, {200});
  cases.push_back({"grey JPEG", Kind::kJpeg, test_support::MakeJpeg(32, 16, 1, grey, 95), 32, 16, Expand(grey, 1), 3});
  const Bytes rgb = Blocks({200, 30, 30}, {20, 60, 220});
  cases.push_back({"RGB JPEG", Kind::kJpeg, test_support::MakeJpeg(32, 16, 3, rgb, 95), 32, 16, Expand(rgb, 3), 12});
  return cases;
}

TEST(ImageDecodeTest, EveryFixtureDecodesToItsPixels) {
  for (const DecodeCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Decoded d;
    Decode(c.kind, c.encoded, &d);
    ASSERT_NE(d.pixels, nullptr);
    ASSERT_EQ(d.width, c.width);
    ASSERT_EQ(d.height, c.height);
    for (size_t i = 0; i < c.rgba.size(); ++i) {
      ASSERT_NEAR(d.pixels[i], c.rgba[i], c.tolerance) << "byte " << i;
    }
  }
}

TEST(ImageDecodeTest, GreyJpegHasEqualChannelsAndOpaqueAlpha) {
  Bytes samples(64);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 4);
  const Bytes jpeg = test_support::MakeJpeg(8, 8, 1, samples, 80);
  Decoded d;
  Decode(Kind::kJpeg, jpeg, &d);
  ASSERT_NE(d.pixels, nullptr);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(d.pixels[4 * i], d.pixels[4 * i + 1]);
    EXPECT_EQ(d.pixels[4 * i], d.pixels[4 * i + 2]);
    EXPECT_EQ(d.pixels[4 * i + 3], 255);
  }
}

// Every prefix of a small file, each in a block of exactly its own size:
// a read past its end is a fault AddressSanitizer reports. PNG and GIF
// refuse every cut into the image data (a PNG whose pixels are all there
// decodes without its end chunk); a JPEG cut inside its data ends early and
// still gives its full size, one cut inside its header raises the library's
// error.
TEST(ImageDecodeTest, TruncatedCopiesFailCleanly) {
  RecordingConsole debug(DebugOutputConsole);
  for (const DecodeCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    for (size_t length = 0; length < c.encoded.size(); ++length) {
      const Bytes cut(c.encoded.begin(), c.encoded.begin() + std::ptrdiff_t(length));
      ErrorSuppressScope quiet;
      Decoded d;
      Decode(c.kind, cut, &d);
      if (c.kind != Kind::kJpeg && length + 16 < c.encoded.size()) {
        ASSERT_EQ(d.pixels, nullptr) << "length " << length;
      } else if (d.pixels != nullptr) {
        ASSERT_EQ(d.width, c.width);
        ASSERT_EQ(d.height, c.height);
      }
    }
  }
  EXPECT_NE(debug.text.find("ReadPNG :: a PNG error occured"), std::string::npos);
}

// The sanitizer runtime's hooks on every heap request (absent without it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void*, size_t), void (*free_hook)(const volatile void*))
    __attribute__((weak));

// The largest single heap request seen while recording.
size_t g_largest_request = 0;
bool g_recording = false;
void OnMalloc(const volatile void*, size_t size) {
  if (g_recording && size > g_largest_request) g_largest_request = size;
}
void OnFree(const volatile void*) {}

// A size is checked from the header before anything is reserved for the
// pixels: an image claiming a side longer than any texture's is refused
// with no large request (a header claiming 23000 x 23000 would otherwise
// reserve 2.1 GB), whatever its format.
TEST(ImageDecodeTest, SidesBeyondATexturesAreRefusedBeforeAnythingIsReserved) {
  if (__sanitizer_install_malloc_and_free_hooks == nullptr) {
    GTEST_SKIP() << "no sanitizer runtime to watch the heap";
  }
  static const int hooked = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
  ASSERT_NE(hooked, 0);
  const Bytes small_png = test_support::MakePng(
      {8, 8, test_support::kPngRgba, 8, Bytes(8 * 8 * 4, 0x55), {}, {}});
  Bytes gif = test_support::MakeGif({8, 8, Bytes(64, 1), {0, 0, 0, 255, 255, 255}});
  // Screen and image both claim 20000 x 20000.
  const size_t descriptor = 13 + 3 * (size_t(2) << (gif[10] & 7));
  ASSERT_EQ(gif[descriptor], 0x2C);
  for (size_t at : {size_t(6), descriptor + 5}) {
    gif[at] = gif[at + 2] = uint8_t(20000 & 0xFF);
    gif[at + 1] = gif[at + 3] = uint8_t(20000 >> 8);
  }
  Bytes jpeg = test_support::MakeJpeg(8, 8, 1, Bytes(64, 128), 90);
  for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = jpeg[i + 7] = uint8_t(20000 >> 8);
      jpeg[i + 6] = jpeg[i + 8] = uint8_t(20000 & 0xFF);
    }
  }
  const struct {
    const char* name;
    Kind kind;
    Bytes encoded;
  } cases[] = {
      {"PNG 23000 x 23000", Kind::kPng, test_support::WithPngSize(small_png, 23000, 23000)},
      {"PNG 16385 x 8", Kind::kPng, test_support::WithPngSize(small_png, 16385, 8)},
      {"GIF 20000 x 20000", Kind::kGif, gif},
      {"JPEG 20000 x 20000", Kind::kJpeg, jpeg},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingConsole debug(DebugOutputConsole);
    ErrorSuppressScope quiet;
    g_largest_request = 0;
    g_recording = true;
    Decoded d;
    Decode(c.kind, c.encoded, &d);
    g_recording = false;
    EXPECT_EQ(d.pixels, nullptr);
    EXPECT_LT(g_largest_request, size_t(1) << 20);
  }
}

TEST(ImageDecodeTest, PngFailuresLogTheirTexts) {
  RecordingConsole debug(DebugOutputConsole);
  int32_t w = 0, h = 0;
  const Bytes not_png = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
  EXPECT_EQ(PNG_DecodeToBuffer(not_png.data(), int32_t(not_png.size()), &w, &h, false), nullptr);
  EXPECT_EQ(w, -1);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(debug.text, "Not a PNGReadPNG :: a PNG error occured");
  w = h = 0;
  EXPECT_FALSE(PNG_ReadSize(not_png.data(), int32_t(not_png.size()), &w, &h));
  EXPECT_EQ(w, -1);
  EXPECT_EQ(h, -1);
}

}  // namespace
