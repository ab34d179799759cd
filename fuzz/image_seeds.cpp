// Writes the seed corpus of the image decoders' fuzz target into a folder:
// PNGs of every colour type and depth, GIFs with and without transparency,
// baseline and progressive JPEGs and bitmap files, all made with the image
// libraries (the tests' fixtures).
#include <cstdio>
#include <string>

#include "tests/support/image_fixtures.h"

namespace {

using namespace test_support;

bool Save(const std::string& path, const Bytes& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  return std::fclose(file) == 0;
}

Bytes Ramp(size_t count) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = uint8_t(i * 37);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  const Bytes palette = Ramp(8 * 3);
  PngImage interlaced{5, 4, kPngRgba, 8, Ramp(5 * 4 * 4), {}, {}, true};
  const struct {
    const char* name;
    Bytes bytes;
  } seeds[] = {
      {"grey.png", MakePng({4, 3, kPngGrey, 8, Ramp(12), {}, {}})},
      {"grey2.png", MakePng({8, 2, kPngGrey, 2, Ramp(4), {}, {}})},
      {"grey_alpha16.png", MakePng({2, 2, kPngGreyAlpha, 16, Ramp(16), {}, {}})},
      {"rgb.png", MakePng({3, 3, kPngRgb, 8, Ramp(27), {}, {}})},
      {"palette_trns.png", MakePng({4, 2, kPngPalette, 4, {0x01, 0x23, 0x45, 0x67}, palette, {0, 128, 255}})},
      {"rgba16.png", MakePng({2, 2, kPngRgba, 16, Ramp(32), {}, {}})},
      {"interlaced.png", MakePng(interlaced)},
      {"transparent.gif", MakeGif({4, 3, Bytes(12, 5), palette, false, 5, true})},
      {"local.gif", MakeGif({3, 2, {0, 1, 2, 3, 4, 7}, palette, true})},
      {"grey.jpg", MakeJpeg(16, 16, 1, Ramp(256), 75)},
      {"rgb.jpg", MakeJpeg(24, 8, 3, Ramp(24 * 8 * 3), 60)},
      {"progressive.jpg", MakeJpeg(16, 16, 3, Ramp(16 * 16 * 3), 70, true)},
      {"bottom_up24.bmp", MakeBmp(3, 2, 24, Ramp(18), false)},
      {"top_down32.bmp", MakeBmp(2, 2, 32, Ramp(16), true)},
      {"rgb16.bmp", MakeBmp(3, 1, 16, Ramp(6), false)},
  };
  for (const auto& seed : seeds) {
    if (!Save(folder + seed.name, seed.bytes)) return 1;
  }
  return 0;
}
