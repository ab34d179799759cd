// In-memory images in a Windows-bitmap-style block: the IBitmap interface and
// TBitmap, which holds one image in any of seven pixel formats.
//
// The block is a bitmap file without its "BM": file size, reserved, pixel
// offset, info size, width, height, planes, bits per pixel, compression and
// the rest of a 40-byte info header; blocks made here keep their rows at
// offset 52, top row first, each `pitch` bytes, no row padding.
#pragma once

#include <cstdint>

struct MemoryStream;

// Pixel formats: 1 (1 bit), 2 (4 bits), 3 (8), 4 (15), 5 (16), 6 (24) and
// 7 (32 bits, B, G, R, A in memory).
enum BitmapFormat : int32_t {
  kBitmap1 = 1,
  kBitmap4 = 2,
  kBitmap8 = 3,
  kBitmap15 = 4,
  kBitmap16 = 5,
  kBitmap24 = 6,
  kBitmap32 = 7,
};

constexpr int32_t kBitmapHeaderSize = 52;

class IBitmap {
 public:
  virtual ~IBitmap();
  // False when nothing was loaded.
  virtual bool LoadFromStream(MemoryStream* stream) = 0;
  virtual void SetWidth(int32_t width) = 0;
  virtual int32_t GetWidth() = 0;
  virtual void SetHeight(int32_t height) = 0;
  virtual int32_t GetHeight() = 0;
  virtual void SetFormat(int32_t format) = 0;
  virtual int32_t GetFormat() = 0;
  // The first row; *row_address gets row `row` and *pitch the row pitch.
  virtual uint8_t* Lock(int32_t row, uint8_t** row_address, int32_t* pitch) = 0;
  virtual void Unlock() = 0;
  virtual void Assign(IBitmap* other) = 0;
  virtual void FreePixels() = 0;
  virtual void* GetAuxPointer() = 0;
  virtual void AttachBlock(uint8_t* block, int32_t size) = 0;
};

class TBitmap : public IBitmap {
 public:
  TBitmap() = default;
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  // Loads a bitmap file ("BM") from the stream's position: 16, 24 and 32
  // bits per pixel, uncompressed, rows padded as files pad them, bottom-up
  // or top-down. Palette files and anything else load nothing.
  bool LoadFromStream(MemoryStream* stream) override;
  void SetWidth(int32_t width) override;
  int32_t GetWidth() override { return width_; }
  void SetHeight(int32_t height) override;
  int32_t GetHeight() override { return height_; }
  void SetFormat(int32_t format) override;
  int32_t GetFormat() override { return format_; }
  // Without a block, makes a zero-filled one of pitch x height bytes after
  // the header (null when that size cannot be had).
  uint8_t* Lock(int32_t row, uint8_t** row_address, int32_t* pitch) override;
  void Unlock() override {}
  // Copies the other bitmap's block with its size, format and pitch.
  void Assign(IBitmap* other) override;
  void FreePixels() override;
  void* GetAuxPointer() override { return aux_; }
  // Takes a block made in memory (rows at its pixel offset, 32 bits per
  // pixel); one whose header does not fit its size is freed unused.
  void AttachBlock(uint8_t* block, int32_t size) override;

  int32_t Pitch() const { return pitch_; }
  int32_t ChangeCount() const { return changes_; }
  const uint8_t* Block() const { return block_; }
  int32_t BlockSize() const { return block_size_; }

 private:
  void UpdatePitch();

  uint8_t* block_ = nullptr;
  void* aux_ = nullptr;
  uint8_t* rows_ = nullptr;
  int32_t block_size_ = 0;
  int32_t format_ = kBitmap32;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t pitch_ = 0;
  int32_t changes_ = -1;
};

TBitmap* TBitmap_Create();
// Bytes per row of a format at a width, as the format table gives them.
int32_t Bitmap_Pitch(int32_t format, int32_t width);
