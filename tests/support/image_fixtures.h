// Encoded images made in memory with the image libraries themselves, as the
// image decoders' tests and the image fuzz target's seeds use them: PNG
// (any colour type and depth), GIF, JPEG and Windows bitmap files.
#pragma once

#include <cstdint>
#include <vector>

namespace test_support {

using Bytes = std::vector<uint8_t>;

// PNG colour types as the format numbers them.
enum PngColour { kPngGrey = 0, kPngRgb = 2, kPngPalette = 3, kPngGreyAlpha = 4, kPngRgba = 6 };

struct PngImage {
  int width;
  int height;
  int colour;
  int depth;
  // Rows as the file stores them: samples packed at the depth, big-endian
  // 16-bit samples, each row padded to a whole byte.
  Bytes rows;
  Bytes palette;  // RGB triples
  Bytes alphas;   // tRNS entries of a palette image
  bool interlaced = false;
};
Bytes MakePng(const PngImage& layout);
// The PNG with its header claiming another size (the header's checksum made
// anew); its image data stay those of the old size.
Bytes WithPngSize(Bytes png, uint32_t width, uint32_t height);

struct GifImage {
  int width;  // logical screen
  int height;
  Bytes indices;  // the image's raster, image_width x image_height
  Bytes palette;  // RGB triples, a power of two of them (none: no table)
  bool local_palette = false;  // the table goes with the image, not the screen
  // Graphic-control extension: absent when transparent is below 0.
  int transparent = -1;
  bool transparent_flag = true;
  int image_width = -1;  // -1: the screen's
  int image_height = -1;
};
Bytes MakeGif(const GifImage& layout);

// components 1 (grey) or 3 (RGB); samples rows top first; no colour
// subsampling.
Bytes MakeJpeg(int width, int height, int components, const Bytes& samples, int quality,
               bool progressive = false);

// A bitmap file of 16, 24 or 32 bits per pixel from rows top first (no
// padding, bytes as the file stores them); rows padded to four bytes and
// stored bottom-up unless top_down.
Bytes MakeBmp(int width, int height, int bits, const Bytes& rows, bool top_down);

}  // namespace test_support
