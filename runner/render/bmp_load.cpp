// Loading a Windows bitmap file into a TBitmap. The rows are repacked into a
// block laid out as blocks made in memory are (52-byte header, rows top
// first, no padding), so that every TBitmap block reads the same way.
#include <cstdlib>
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/base/memory_stream.h"
#include "runner/render/bitmap.h"

namespace {

constexpr int64_t kFileHeaderSize = 14;
constexpr int64_t kInfoHeaderSize = 40;
constexpr int32_t kUncompressed = 0;
constexpr int32_t kBitFields = 3;

int32_t ReadI32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

void WriteI32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }

// The format of a bit count this loader takes; 0 for the rest (palette files
// among them, which would need a colour table this class does not keep).
int32_t FormatOfBits(int32_t bits, int32_t compression) {
  if (bits == 24 && compression == kUncompressed) return kBitmap24;
  if (compression != kUncompressed && compression != kBitFields) return 0;
  if (bits == 16) return kBitmap16;
  if (bits == 32) return kBitmap32;
  return 0;
}

}  // namespace

bool TBitmap::LoadFromStream(MemoryStream* stream) {
  FreePixels();
  if (stream == nullptr) return false;
  const int64_t start = stream->position;
  uint8_t magic[2];
  if (stream->Read(magic, 2) != 2 || magic[0] != 'B' || magic[1] != 'M') return false;
  const uint8_t* file = stream->data + start;
  const int64_t length = stream->size - start;
  if (length < kFileHeaderSize + kInfoHeaderSize) return false;

  const int64_t pixel_offset = ReadI32(file + 10);
  const int64_t info_size = ReadI32(file + 14);
  const int64_t width = ReadI32(file + 18);
  const int64_t file_height = ReadI32(file + 22);
  const int32_t bits = ReadU16(file + 28);
  const int32_t format = FormatOfBits(bits, ReadI32(file + 30));
  const int64_t height = std::llabs(file_height);
  if (format == 0 || info_size < kInfoHeaderSize || width <= 0 || height == 0 ||
      pixel_offset < kFileHeaderSize + info_size || pixel_offset > length) {
    return false;
  }
  // Files pad each row to a multiple of four bytes; the block does not.
  const int64_t pitch = width * (bits / 8);
  const int64_t stride = (width * bits + 31) / 32 * 4;
  // Each factor is bounded first so the product cannot overflow.
  if (pitch > INT32_MAX || height > INT32_MAX ||
      pitch * height > INT32_MAX - int64_t(kBitmapHeaderSize) ||
      stride * (height - 1) + pitch > length - pixel_offset) {
    return false;
  }
  const int64_t size = kBitmapHeaderSize + pitch * height;
  block_ = static_cast<uint8_t*>(MM_AllocNoZero(uint64_t(size)));
  std::memcpy(block_, file + 2, kBitmapHeaderSize);
  WriteI32(block_ + 8, kBitmapHeaderSize);
  WriteI32(block_ + 12, int32_t(kInfoHeaderSize));
  WriteI32(block_ + 20, int32_t(height));
  WriteI32(block_ + 28, kUncompressed);
  rows_ = block_ + kBitmapHeaderSize;
  // A positive height means the file stores the bottom row first.
  for (int64_t r = 0; r < height; ++r) {
    const int64_t to = file_height > 0 ? height - 1 - r : r;
    std::memcpy(rows_ + to * pitch, file + pixel_offset + r * stride, size_t(pitch));
  }
  block_size_ = int32_t(size);
  width_ = int32_t(width);
  height_ = int32_t(height);
  format_ = format;
  pitch_ = int32_t(pitch);
  stream->position = stream->size;
  return true;
}
