// CBitmap32's editing steps: background removal, colour bleeding into
// transparent pixels, edge smoothing, alpha from a mask, nearest-pixel
// resizing, and the bounds of the opaque pixels.
#include <algorithm>

#include "runner/base/memory_manager.h"
#include "runner/render/bitmap32.h"
#include "runner/render/image_codec.h"

namespace {

constexpr uint32_t kColourMask = 0xFFFFFF;
constexpr uint32_t kAlphaStep = 0x20000000;

// A pixel is transparent when its alpha byte, the top eight bits, is zero, which every value below
// 0x1000000 has.
bool Transparent(uint32_t pixel) { return pixel < 0x1000000; }

}  // namespace

// The caller owns the returned rect. The scan starts from the inverted rect {width - 1, height -
// 1, 0, 0}, so each opaque pixel can only widen it. When no pixel has any alpha, the rect comes
// back with those starting values.
BitmapRect* CBitmap32::GetOpaqueBounds() const {
  auto* bounds = new BitmapRect{0, 0, 0, 0};
  // An invalid or empty bitmap gives the zero rect.
  if (!valid_ || width_ <= 0 || height_ <= 0) return bounds;
  *bounds = {width_ - 1, height_ - 1, 0, 0};
  const uint32_t* p = data_.pixels;
  for (int32_t y = 0; y < height_; ++y) {
    for (int32_t x = 0; x < width_; ++x, ++p) {
      if ((*p >> 24) == 0) continue;
      bounds->left = std::min(bounds->left, x);
      bounds->top = std::min(bounds->top, y);
      bounds->right = std::max(bounds->right, x);
      bounds->bottom = std::max(bounds->bottom, y);
    }
  }
  return bounds;
}

void CBitmap32::RemoveBackground() {
  if (!valid_) return;
  // The reference colour is that of the first pixel of the last row, with its alpha ignored.
  const uint32_t background = data_.pixels[int64_t(height_ - 1) * width_] & kColourMask;
  const int64_t count = int64_t(width_) * height_;
  for (int64_t i = 0; i < count; ++i) {
    // Matching pixels keep their colour but lose their alpha, so the bleed that follows treats
    // them as transparent.
    if ((data_.pixels[i] & kColourMask) == background) data_.pixels[i] &= kColourMask;
  }
  BleedTransparentColours();
}

void CBitmap32::BleedTransparentColours() {
  if (!valid_) return;
  uint32_t* pixels = data_.pixels;
  const int32_t w = width_;
  for (int32_t y = 0; y < height_; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint32_t& p = pixels[int64_t(y) * w + x];
      if (!Transparent(p)) continue;
      // Left, right, above, below: the first opaque neighbour gives its colour.
      const uint32_t* source = nullptr;
      if (x > 0 && !Transparent((&p)[-1])) {
        source = &p - 1;
      } else if (x + 1 < w && !Transparent((&p)[1])) {
        source = &p + 1;
      } else if (y > 0 && !Transparent(*(&p - w))) {
        source = &p - w;
      } else if (y + 1 < height_ && !Transparent(*(&p + w))) {
        source = &p + w;
      }
      // A pixel that takes a colour keeps alpha 0, so it never serves as a source for pixels
      // scanned after it. Colour therefore reaches only transparent pixels that touch an opaque
      // one, and the rest keep their own colour.
      if (source != nullptr) p = *source & kColourMask;
    }
  }
}

void CBitmap32::SmoothEdges() {
  if (!valid_) return;
  uint32_t* pixels = data_.pixels;
  for (int32_t y = 0; y < height_; ++y) {
    for (int32_t x = 0; x < width_; ++x) {
      // Each transparent pixel takes 0x20 off the alpha of every neighbour in its 3 x 3 block
      // whose alpha is at least 0x20. An edge pixel with alpha 0xFF beside three transparent
      // pixels ends at 0x9F.
      if (!Transparent(pixels[int64_t(y) * width_ + x])) continue;
      for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, height_ - 1); ++ny) {
        for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, width_ - 1); ++nx) {
          uint32_t& n = pixels[int64_t(ny) * width_ + nx];
          // A neighbour taken from 0x20 down to 0 becomes transparent in place. If it lies later
          // in the scan, it then lowers its own neighbours too.
          if (n > 0x1FFFFFFF) n -= kAlphaStep;
        }
      }
    }
  }
}

void CBitmap32::SetAlphaFromBitmap(const CBitmap32& mask) {
  if (!valid_ || !mask.valid_) return;
  const int32_t w = std::min(width_, mask.width_);
  const int32_t h = std::min(height_, mask.height_);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t m = mask.data_.pixels[int64_t(y) * mask.width_ + x];
      // The mask's level is the mean of its three colour bytes, rounded down; mid grey 0x808080
      // gives 128.
      const uint32_t level = ((m & 0xFF) + ((m >> 8) & 0xFF) + ((m >> 16) & 0xFF)) / 3;
      uint32_t& p = data_.pixels[int64_t(y) * width_ + x];
      // Alpha can only fall: alpha 255 under level 128 becomes 128, and alpha 40 stays 40. Pixels
      // outside the overlap of the two bitmaps keep their alpha.
      p = (std::min(p >> 24, level) << 24) | (p & kColourMask);
    }
  }
}

void CBitmap32::Resize(int32_t w, int32_t h) {
  if (!valid_ || (w == width_ && h == height_)) return;
  const int64_t bytes = Image_PixelBytes(w, h);
  if (bytes < 0) return;
  auto* resized = static_cast<uint32_t*>(MM_Alloc(uint64_t(bytes)));
  for (int32_t y = 0; y < h; ++y) {
    // Nearest sampling rounds down: growing width 4 to 8 maps x = 5 to source column 5 * 4 / 8 =
    // 2. The 64-bit products keep large sizes from overflowing.
    const int64_t sy = int64_t(y) * height_ / h;
    for (int32_t x = 0; x < w; ++x) {
      const int64_t sx = int64_t(x) * width_ / w;
      resized[int64_t(y) * w + x] = data_.pixels[sy * width_ + sx];
    }
  }
  // The old pixels are freed only after the copy, which reads from them.
  MM_Free(data_.pixels);
  data_.pixels = resized;
  data_.byte_size = int32_t(bytes);
  width_ = w;
  height_ = h;
}
