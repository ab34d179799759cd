// TBitmap: sizes, format and pitch, the pixel block and its copies.
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/render/bitmap.h"

namespace {

// Copies the four bytes through memcpy, so a block read at any alignment works; the value comes
// out in the machine's byte order.
int32_t ReadI32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

IBitmap::~IBitmap() = default;

TBitmap* TBitmap_Create() { return new TBitmap(); }

// Bytes per row, with no padding, and the division truncates: 10 pixels of kBitmap1 give 1 byte,
// and 100 pixels of kBitmap24 give 300. Every format not listed, kBitmap32 among them, takes 4
// bytes per pixel.
int32_t Bitmap_Pitch(int32_t format, int32_t width) {
  switch (format) {
    case kBitmap1: return width / 8;
    case kBitmap4: return width / 2;
    case kBitmap8: return width;
    case kBitmap15:
    case kBitmap16: return 2 * width;
    case kBitmap24: return 3 * width;
    default: return 4 * width;
  }
}

TBitmap::~TBitmap() { MM_Free(block_); }

// Every change of size or format bumps changes_ and recomputes the pitch, but it leaves an
// existing block as it is. A block made by Lock keeps its old size until FreePixels.
void TBitmap::UpdatePitch() {
  ++changes_;
  pitch_ = Bitmap_Pitch(format_, width_);
}

void TBitmap::SetWidth(int32_t width) {
  width_ = width;
  UpdatePitch();
}

void TBitmap::SetHeight(int32_t height) {
  height_ = height;
  UpdatePitch();
}

void TBitmap::SetFormat(int32_t format) {
  format_ = format;
  UpdatePitch();
}

// The block is made on the first Lock. Its size is pitch times height plus the header: a pitch of
// 400 and a height of 300 give 120000 + kBitmapHeaderSize. A negative pitch or height, or a total
// above INT32_MAX, returns null and clears both outputs.
uint8_t* TBitmap::Lock(int32_t row, uint8_t** row_address, int32_t* pitch) {
  if (block_ == nullptr) {
    const int64_t size = int64_t(pitch_) * height_ + kBitmapHeaderSize;
    if (pitch_ < 0 || height_ < 0 || size > INT32_MAX) {
      if (row_address != nullptr) *row_address = nullptr;
      if (pitch != nullptr) *pitch = 0;
      return nullptr;
    }
    block_ = static_cast<uint8_t*>(MM_Alloc(uint64_t(size)));
    block_size_ = int32_t(size);
    const int32_t offset = kBitmapHeaderSize;
    // The pixel offset goes at byte 8 of the header, the same place AttachBlock reads it from.
    std::memcpy(block_ + 8, &offset, 4);
    rows_ = block_ + kBitmapHeaderSize;
  }
  if (pitch != nullptr) *pitch = pitch_;
  if (row_address != nullptr) *row_address = rows_ + int64_t(row) * pitch_;
  return rows_;
}

void TBitmap::FreePixels() {
  MM_Free(block_);
  block_ = nullptr;
  rows_ = nullptr;
  block_size_ = 0;
  ++changes_;
}

// From a source that is not a TBitmap, or one without a block, only width and height come across.
// The bitmap is then left with no pixels.
void TBitmap::Assign(IBitmap* other) {
  if (other == this) return;
  FreePixels();
  width_ = other->GetWidth();
  height_ = other->GetHeight();
  // The source's own fields describe its block: a block made by Lock has a
  // header holding only the pixel offset.
  auto* source = dynamic_cast<TBitmap*>(other);
  if (source != nullptr && source->block_ != nullptr) {
    block_ = static_cast<uint8_t*>(MM_AllocNoZero(uint64_t(source->block_size_)));
    std::memcpy(block_, source->block_, size_t(source->block_size_));
    block_size_ = source->block_size_;
    // rows_ keeps the source's own offset into its block, because the header bytes are copied
    // unchanged.
    rows_ = block_ + (source->rows_ - source->block_);
    format_ = source->format_;
    pitch_ = source->pitch_;
  }
  ++changes_;
}

// Takes ownership of the block: every refusal frees it. The offset is read at byte 8, the width at
// 16 and the height at 20. Width times height pixels of 4 bytes must fit after the offset: with a
// size of 1064 and an offset of 40, 16 x 16 fits (1024 bytes).
void TBitmap::AttachBlock(uint8_t* block, int32_t size) {
  FreePixels();
  if (block == nullptr) return;
  const int64_t offset = size >= kBitmapHeaderSize ? ReadI32(block + 8) : -1;
  const int64_t width = offset >= 0 ? ReadI32(block + 16) : -1;
  const int64_t height = offset >= 0 ? ReadI32(block + 20) : -1;
  if (offset < 0 || offset > size || width < 0 || height < 0 ||
      width * height > (size - offset) / 4) {
    MM_Free(block);
    return;
  }
  block_ = block;
  block_size_ = size;
  rows_ = block + offset;
  width_ = int32_t(width);
  height_ = int32_t(height);
  // An attached block is always taken as 32-bit, whatever it was made as.
  format_ = kBitmap32;
  pitch_ = int32_t(width * 4);
}
