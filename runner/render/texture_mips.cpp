// Mip level arithmetic of the software chain. Pixels are read as bytes: a
// base level may sit unaligned inside a "RAW " block.
#include "runner/render/texture_mips.h"

namespace {

// For each of the 4 bytes, the n source pixels are summed and truncated: the bytes 10, 11, 12, 13
// give 46 / 4 = 11.
void Mean(const uint8_t* pixels, const int32_t* at, int32_t n, uint8_t* out) {
  for (int32_t c = 0; c < 4; ++c) {
    uint32_t sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += pixels[4 * at[i] + c];
    out[c] = uint8_t(sum / uint32_t(n));
  }
}

}  // namespace

// For 300 x 200, the side halves 150, 75, 37, 18, 9, 4, 2, 1, which gives 9 levels; a cap of 3
// gives 4. A cap of 0 or less sets no limit.
int32_t Texture_MipLevelCount(int32_t width, int32_t height, int32_t mip_cap) {
  int32_t side = width > height ? width : height;
  int32_t levels = 1;
  while (side > 1) {
    side /= 2;
    ++levels;
  }
  if (mip_cap > 0 && levels >= mip_cap + 1) levels = mip_cap + 1;
  return levels;
}

// Odd sides drop their last column or row: a width of 5 gives 2, averaged from columns 0 to 3.
void Texture_BuildMipLevel(const uint8_t* source, int32_t width, int32_t height, uint8_t* out) {
  const int32_t w = width / 2 > 1 ? width / 2 : 1;
  const int32_t h = height / 2 > 1 ? height / 2 : 1;
  // A 1 x 8 source gives 4 pixels, pixel k the mean of source pixels 2k and 2k + 1.
  if (width == 1 || height == 1) {
    const int32_t count = w * h;
    for (int32_t k = 0; k < count; ++k) {
      const int32_t at[2] = {2 * k, 2 * k + 1};
      Mean(source, at, 2, out + 4 * k);
    }
    return;
  }
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const int32_t at[4] = {2 * y * width + 2 * x, 2 * y * width + 2 * x + 1,
                             (2 * y + 1) * width + 2 * x, (2 * y + 1) * width + 2 * x + 1};
      Mean(source, at, 4, out + 4 * (y * w + x));
    }
  }
}
