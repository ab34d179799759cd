// Start-up cost of a texture page: decoding a 2048 x 2048 RGBA PNG from
// memory with PNG_DecodeToBuffer, unscaled and with the global texture
// scale 2, beside libpng's own simplified reader on the same file (the
// baseline: the library alone, no checks or halving of ours). The page is
// made of the built-in images: the splash, shapes and debug font with alpha.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "runner/render/builtin_images.h"
#include "runner/render/image_codec.h"

namespace {

constexpr int32_t kSide = 2048;
constexpr int64_t kPixelBytes = int64_t(kSide) * kSide * 4;

int32_t ReadI32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

const uint8_t* Entry(int32_t i, int32_t* size) {
  *size = ReadI32(g_BuiltinImageTable + 4 + 8 * i);
  return g_BuiltinImageTable + ReadI32(g_BuiltinImageTable + 8 + 8 * i);
}

// Copies a w x h RGBA image into the page at (x, y), clipped.
void Put(std::vector<uint8_t>* page, const uint8_t* pixels, int32_t w, int32_t h, int32_t x,
         int32_t y) {
  for (int32_t row = 0; row < h && y + row < kSide; ++row) {
    const int32_t n = std::min(w, kSide - x);
    std::memcpy(page->data() + (int64_t(y + row) * kSide + x) * 4, pixels + int64_t(row) * w * 4,
                size_t(n) * 4);
  }
}

std::vector<uint8_t> TexturePage() {
  std::vector<uint8_t> page(size_t(kPixelBytes), 0);
  int32_t size = 0, w = 0, h = 0;
  const uint8_t* splash = Entry(17, &size);
  uint8_t* pixels = PNG_DecodeToBuffer(splash, size, &w, &h, false);
  Put(&page, pixels, w, h, 0, 0);
  Put(&page, pixels, w, h, 128, 1080);
  PNG_FreeReader(pixels);
  for (int32_t i = 1; i <= 15; ++i) {
    const uint8_t* raw = Entry(i, &size);
    for (int32_t copy = 0; copy < 8; ++copy) {
      Put(&page, raw + 16, ReadI32(raw + 4), ReadI32(raw + 8), 1920 + (copy % 2) * 64,
          (i - 1) * 136 + (copy / 2) * 34);
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kSide;
  image.height = kSide;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t bytes = 0;
  png_image_write_get_memory_size(image, bytes, 0, page.data(), 0, nullptr);
  std::vector<uint8_t> png(bytes);
  png_image_write_to_memory(&image, png.data(), &bytes, 0, page.data(), 0, nullptr);
  png.resize(bytes);
  return png;
}

const std::vector<uint8_t>& Page() {
  static const std::vector<uint8_t> page = TexturePage();
  return page;
}

void BM_PngDecodeTexturePage(benchmark::State& state) {
  const std::vector<uint8_t>& png = Page();
  g_TextureGlobalScale = int32_t(state.range(0));
  for (auto _ : state) {
    int32_t w = 0, h = 0;
    uint8_t* pixels = PNG_DecodeToBuffer(png.data(), int32_t(png.size()), &w, &h, true);
    benchmark::DoNotOptimize(pixels);
    PNG_FreeReader(pixels);
  }
  g_TextureGlobalScale = 1;
  state.SetBytesProcessed(state.iterations() * kPixelBytes);
  state.counters["file_kb"] = double(png.size()) / 1024;
}
BENCHMARK(BM_PngDecodeTexturePage)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_LibpngSimplifiedRead(benchmark::State& state) {
  const std::vector<uint8_t>& png = Page();
  std::vector<uint8_t> pixels(static_cast<size_t>(kPixelBytes));
  for (auto _ : state) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, png.data(), png.size());
    image.format = PNG_FORMAT_RGBA;
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * kPixelBytes);
}
BENCHMARK(BM_LibpngSimplifiedRead)->Unit(benchmark::kMillisecond);

}  // namespace
