// CBitmap32: a plain 32-bit image (rows top first, no padding) with the
// editing steps that sprite creation needs. A pixel's alpha is its top byte;
// a pixel below 0x1000000 is transparent. An invalid bitmap holds no pixels
// and every editing step leaves it alone.
#pragma once

#include <cstdint>

class IBitmap;
class TBitmap;

// Left, top, right, bottom in pixels.
struct BitmapRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// The byte size and the pixels, adjacent as callers read them.
struct Bitmap32Data {
  int32_t byte_size;
  uint32_t* pixels;
};

class CBitmap32 {
 public:
  // Invalid until an initialiser fills it.
  CBitmap32() = default;
  // At least 1 x 1; every pixel opaque in the script colour 0xBBGGRR.
  CBitmap32(int32_t width, int32_t height, uint32_t colour);
  virtual ~CBitmap32();
  CBitmap32(const CBitmap32&) = delete;
  CBitmap32& operator=(const CBitmap32&) = delete;

  // Formats 6 and 7: the first three bytes of each pixel, alpha 255.
  void InitFromTBitmap(IBitmap* bitmap, bool remove_background, bool smooth);
  // Format 7 only, alpha kept.
  void InitFromBitmap32(IBitmap* bitmap, bool remove_background, bool smooth);
  // Other formats are copied into a new TBitmap first (and stay unsupported).
  void InitFromAnyBitmap(IBitmap* bitmap, bool remove_background, bool smooth);
  void InitFromBitmap(IBitmap* bitmap, bool remove_background, bool smooth, bool only_32bit);
  void InitCopy(const CBitmap32& other);
  // Valid only when the other is valid and covers the region.
  void InitFromRegion(const CBitmap32& other, int32_t x, int32_t y, int32_t w, int32_t h);
  void CopyFrom(const CBitmap32& other);

  bool IsValid() const { return valid_; }
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  Bitmap32Data* GetData() { return &data_; }
  uint32_t* Pixels() const { return data_.pixels; }

  // A new format-7 TBitmap with a copy of the pixels; null when invalid.
  TBitmap* CreateTBitmap() const;
  // A new rectangle (the caller deletes it) around the pixels whose alpha is
  // not 0; all 0 when invalid, left > right when nothing is opaque.
  BitmapRect* GetOpaqueBounds() const;

  void RemoveBackground();
  void SmoothEdges();
  void BleedTransparentColours();
  void SetAlphaFromBitmap(const CBitmap32& mask);
  void Resize(int32_t w, int32_t h);

 private:
  void Clear();
  // Zero-filled pixels for a w x h image; false (left invalid) when the size
  // cannot be had.
  bool Allocate(int32_t w, int32_t h);
  void ApplyOptions(bool remove_background, bool smooth);

  bool valid_ = false;
  int32_t width_ = 0;
  int32_t height_ = 0;
  Bitmap32Data data_ = {0, nullptr};
};
