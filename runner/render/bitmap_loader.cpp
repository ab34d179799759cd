// BitmapLoader: one 32-bit image in a bitmap block, handed out as frames.
#include "runner/render/bitmap_loader.h"

#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/render/bitmap.h"
#include "runner/render/image_codec.h"

namespace {

void WriteI32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }

}  // namespace

IBitmapLoader::~IBitmapLoader() = default;

BitmapLoader::~BitmapLoader() { MM_Free(block_); }

// The header fields sit where TBitmap::LoadFromStream puts them. That loader copies a file's
// header from its third byte on, so each field lies two bytes before its place in a bitmap file.
BitmapLoader* BitmapLoader_Create(const void* pixels, int32_t width, int32_t height) {
  const int64_t bytes = Image_PixelBytes(width, height);
  // The limit leaves room for the header, so the whole block size fits in an int32.
  if (pixels == nullptr || bytes < 0 || bytes > INT32_MAX - kBitmapHeaderSize) return nullptr;
  auto* loader = new BitmapLoader();
  loader->block_size_ = int32_t(bytes) + kBitmapHeaderSize;
  uint8_t* block = static_cast<uint8_t*>(MM_Alloc(uint64_t(loader->block_size_)));
  WriteI32(block + 8, kBitmapHeaderSize);
  WriteI32(block + 12, 40);
  WriteI32(block + 16, width);
  WriteI32(block + 20, height);
  block[24] = 1;   // planes
  block[26] = 32;  // bits per pixel
  std::memcpy(block + kBitmapHeaderSize, pixels, size_t(bytes));
  loader->block_ = block;
  loader->frame_count_ = 1;
  return loader;
}

// Each call hands out a fresh copy of the block, which the new bitmap takes. The loader keeps its
// own block until it is destroyed.
TBitmap* BitmapLoader::GetFrame(int32_t index) {
  if (index < 0 || index >= frame_count_) return nullptr;
  auto* copy = static_cast<uint8_t*>(MM_AllocNoZero(uint64_t(block_size_)));
  std::memcpy(copy, block_, size_t(block_size_));
  TBitmap* frame = TBitmap_Create();
  frame->AttachBlock(copy, block_size_);
  return frame;
}
