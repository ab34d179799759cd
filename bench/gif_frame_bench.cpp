// One 320 x 240 GIF frame: quantised by the neural-network quantiser
// against the same frame mapped onto the fixed 3-3-2 palette, side by side;
// the second reports how many times longer quantising takes.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdint>
#include <vector>

#include "runner/render/gif_quantise.h"

namespace {

constexpr int32_t kWidth = 320, kHeight = 240;
constexpr int64_t kPixels = int64_t(kWidth) * kHeight;

double g_quantise_ns = 0;

// Gradients with a band of noise: many colours, as a drawn frame has.
std::vector<uint32_t> Frame() {
  std::vector<uint32_t> pixels(static_cast<size_t>(kPixels));
  uint32_t x = 1;
  for (int32_t r = 0; r < kHeight; ++r) {
    for (int32_t c = 0; c < kWidth; ++c) {
      x = x * 1664525u + 1013904223u;
      const uint32_t red = uint32_t(c * 255 / kWidth), green = uint32_t(r * 255 / kHeight);
      const uint32_t blue = r % 60 < 10 ? x >> 24 : (red + green) / 2;
      pixels[size_t(r * kWidth + c)] = red | green << 8 | blue << 16 | 0xFF000000u;
    }
  }
  return pixels;
}

// CPU time of this thread: the ratio holds on a busy machine.
double CpuNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

void BM_GifFrameQuantised(benchmark::State& state) {
  const std::vector<uint32_t> pixels = Frame();
  std::vector<uint8_t> indexes(static_cast<size_t>(kPixels));
  uint8_t rgb[kGifPaletteSize * 3];
  const double start = CpuNanoseconds();
  for (auto _ : state) {
    Gif_Quantise(pixels.data(), kPixels, rgb, indexes.data());
    benchmark::DoNotOptimize(indexes.data());
  }
  g_quantise_ns = (CpuNanoseconds() - start) / double(state.iterations());
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_GifFrameQuantised)->Unit(benchmark::kMillisecond);

void BM_GifFrameFixedPalette(benchmark::State& state) {
  const std::vector<uint32_t> pixels = Frame();
  std::vector<uint8_t> indexes(static_cast<size_t>(kPixels));
  const double start = CpuNanoseconds();
  for (auto _ : state) {
    for (int64_t p = 0; p < kPixels; ++p) indexes[size_t(p)] = Gif_FixedPaletteIndex(pixels[size_t(p)]);
    benchmark::DoNotOptimize(indexes.data());
  }
  const double own = (CpuNanoseconds() - start) / double(state.iterations());
  if (g_quantise_ns > 0 && own > 0) state.counters["quantised_over_fixed"] = g_quantise_ns / own;
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_GifFrameFixedPalette)->Unit(benchmark::kMillisecond);

}  // namespace
