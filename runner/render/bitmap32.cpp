// CBitmap32: making an image from a colour, from TBitmaps and from other
// 32-bit images, and handing it back as a TBitmap.
#include "runner/render/bitmap32.h"

#include <algorithm>
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/render/bitmap.h"
#include "runner/render/image_codec.h"

// Size is clamped to at least 1 x 1. The script colour 0xBBGGRR becomes 0xAARRGGBB with alpha FF,
// so 0x0000FF gives 0xFFFF0000. A failed allocation leaves the bitmap invalid.
CBitmap32::CBitmap32(int32_t width, int32_t height, uint32_t colour) {
  if (!Allocate(std::max(width, 1), std::max(height, 1))) return;
  const uint32_t red = colour & 0xFF;
  const uint32_t green = (colour >> 8) & 0xFF;
  const uint32_t blue = (colour >> 16) & 0xFF;
  std::fill_n(data_.pixels, int64_t(width_) * height_,
              0xFF000000u | (red << 16) | (green << 8) | blue);
}

CBitmap32::~CBitmap32() { Clear(); }

// Each initialiser starts here, so a failed one leaves the bitmap invalid rather than holding old
// pixels.
void CBitmap32::Clear() {
  MM_Free(data_.pixels);
  data_ = {0, nullptr};
  valid_ = false;
  width_ = 0;
  height_ = 0;
}

bool CBitmap32::Allocate(int32_t w, int32_t h) {
  Clear();
  const int64_t bytes = Image_PixelBytes(w, h);
  // A negative size from Image_PixelBytes means the image cannot be had.
  if (bytes < 0) return false;
  data_.pixels = static_cast<uint32_t*>(MM_Alloc(uint64_t(bytes)));
  data_.byte_size = int32_t(bytes);
  width_ = w;
  height_ = h;
  valid_ = true;
  return true;
}

void CBitmap32::ApplyOptions(bool remove_background, bool smooth) {
  // Smoothing runs only together with background removal.
  if (!remove_background) return;
  RemoveBackground();
  if (smooth) SmoothEdges();
}

void CBitmap32::InitFromTBitmap(IBitmap* bitmap, bool remove_background, bool smooth) {
  Clear();
  const int32_t format = bitmap->GetFormat();
  if (format != kBitmap24 && format != kBitmap32) return;
  if (!Allocate(bitmap->GetWidth(), bitmap->GetHeight())) return;
  int32_t pitch = 0;
  // Source rows are pitch bytes apart, which may be more than width times the step.
  const uint8_t* rows = bitmap->Lock(0, nullptr, &pitch);
  if (rows == nullptr) {
    Clear();
    return;
  }
  // The first three bytes of each source pixel fill the low 24 bits and alpha is forced to 255,
  // even for format 7. Bytes 0A 14 1E give 0xFF1E140A.
  const int step = format == kBitmap24 ? 3 : 4;
  uint32_t* out = data_.pixels;
  for (int32_t y = 0; y < height_; ++y) {
    const uint8_t* p = rows + int64_t(y) * pitch;
    for (int32_t x = 0; x < width_; ++x, p += step) {
      *out++ = 0xFF000000u | p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    }
  }
  bitmap->Unlock();
  ApplyOptions(remove_background, smooth);
}

void CBitmap32::InitFromBitmap32(IBitmap* bitmap, bool remove_background, bool smooth) {
  Clear();
  if (bitmap->GetFormat() != kBitmap32) return;
  if (!Allocate(bitmap->GetWidth(), bitmap->GetHeight())) return;
  int32_t pitch = 0;
  const uint8_t* rows = bitmap->Lock(0, nullptr, &pitch);
  if (rows == nullptr) {
    Clear();
    return;
  }
  for (int32_t y = 0; y < height_; ++y) {
    // Copies width times 4 bytes per row, dropping any source padding and keeping alpha.
    std::memcpy(data_.pixels + int64_t(y) * width_, rows + int64_t(y) * pitch,
                size_t(width_) * 4);
  }
  bitmap->Unlock();
  ApplyOptions(remove_background, smooth);
}

void CBitmap32::InitFromAnyBitmap(IBitmap* bitmap, bool remove_background, bool smooth) {
  // Only 24- and 32-bit pixels convert; anything else leaves it invalid.
  InitFromTBitmap(bitmap, remove_background, smooth);
}

void CBitmap32::InitFromBitmap(IBitmap* bitmap, bool remove_background, bool smooth,
                               bool only_32bit) {
  // The temporary is copied in by CopyFrom, which clears this bitmap first, so the result is valid
  // only when the temporary is.
  CBitmap32 made;
  if (only_32bit) {
    made.InitFromBitmap32(bitmap, remove_background, smooth);
  } else {
    made.InitFromAnyBitmap(bitmap, remove_background, smooth);
  }
  CopyFrom(made);
}

void CBitmap32::InitCopy(const CBitmap32& other) { CopyFrom(other); }

void CBitmap32::CopyFrom(const CBitmap32& other) {
  // Copying into itself changes nothing.
  if (&other == this) return;
  Clear();
  if (!other.valid_ || !Allocate(other.width_, other.height_)) return;
  std::memcpy(data_.pixels, other.data_.pixels, size_t(data_.byte_size));
}

void CBitmap32::InitFromRegion(const CBitmap32& other, int32_t x, int32_t y, int32_t w,
                               int32_t h) {
  if (&other == this) return;
  Clear();
  // The bounds are checked in 64 bits so x + w cannot overflow. On a 100-pixel-wide source, x 90
  // with w 20 reaches 110 and leaves the bitmap invalid.
  if (!other.valid_ || x < 0 || y < 0 || int64_t(x) + w > other.width_ ||
      int64_t(y) + h > other.height_ || !Allocate(w, h)) {
    return;
  }
  for (int32_t row = 0; row < h; ++row) {
    std::memcpy(data_.pixels + int64_t(row) * w,
                other.data_.pixels + (int64_t(y) + row) * other.width_ + x, size_t(w) * 4);
  }
}

TBitmap* CBitmap32::CreateTBitmap() const {
  if (!valid_) return nullptr;
  TBitmap* bitmap = TBitmap_Create();
  bitmap->SetFormat(kBitmap32);
  bitmap->SetWidth(width_);
  bitmap->SetHeight(height_);
  // TBitmap's Lock makes a zero-filled block of pitch x height bytes. Format 7 rows have no
  // padding, so the pixels copy as one run. A null lock returns the bitmap with no pixels copied.
  uint8_t* rows = bitmap->Lock(0, nullptr, nullptr);
  if (rows != nullptr) std::memcpy(rows, data_.pixels, size_t(data_.byte_size));
  bitmap->Unlock();
  return bitmap;
}
