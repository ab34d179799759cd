// Memory stream reading, writing, hexadecimal form and zlib inflation.
#include "runner/base/memory_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"

namespace {

// Passed as the source-file name of every allocation this file makes, with __LINE__ as the line,
// so the memory manager tags them with this text.
constexpr const char* kTag = "Files/Support/Support_Stream";
// Size of each stack buffer Inflate feeds zlib through: up to 16384 compressed bytes are read per
// pass, and output is drained 16384 bytes at a time.
constexpr int kInflateChunk = 16384;

// Gives -1 for any non-digit, including the terminating zero, which is how FromHex finds where the
// digit pairs end.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// items * size is widened to 64 bits before multiplying so it cannot wrap; zlib's blocks are not
// zero-filled.
voidpf ZAlloc(voidpf, uInt items, uInt size) {
  return MemoryManager::Alloc(uint64_t(items) * size, kTag, __LINE__, false);
}

void ZFree(voidpf, voidpf address) { MemoryManager::Free(address); }

}  // namespace

// Free first releases an owned previous block; a viewed one is simply dropped when data is
// overwritten.
void MemoryStream::Init(int64_t n) {
  Free();
  data_not_owned = false;
  position = 0;
  data = n > 0 ? static_cast<uint8_t*>(MemoryManager::Alloc(uint64_t(n), kTag, __LINE__, true))
               : nullptr;
  // A failed allocation leaves an empty stream rather than a size with no bytes behind it.
  size = data != nullptr ? n : 0;
}

void MemoryStream::Free() {
  // A viewed block keeps its data, size and position, so the stream can still read it.
  if (data_not_owned) return;
  MemoryManager::Free(data);
  data = nullptr;
  size = 0;
  position = 0;
}

int32_t MemoryStream::GetSize() const { return int32_t(size); }

int32_t MemoryStream::GetPosition() const { return int32_t(position); }

int64_t MemoryStream::Read(void* destination, int64_t n) {
  if (destination == nullptr || n <= 0) return 0;
  // Copies only what lies between position and size; e.g. size 10, position 7, n 5 copies 3 and
  // leaves position at 10.
  int64_t count = std::min(n, size - position);
  if (count <= 0) return 0;
  std::memcpy(destination, data + position, size_t(count));
  position += count;
  return count;
}

bool MemoryStream::ReadFixed(uint8_t* bytes, int width) {
  // Unlike Read, a short read copies nothing and jumps to the end, so the following reads fail too
  // instead of taking the trailing bytes.
  if (size - position < width) {
    position = size;
    return false;
  }
  std::memcpy(bytes, data + position, size_t(width));
  position += width;
  return true;
}

int32_t MemoryStream::ReadInt32() {
  uint8_t b[4];
  if (!ReadFixed(b, 4)) return 0;
  // Least significant byte first, so the format is little-endian whatever the host's byte order.
  return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

int64_t MemoryStream::ReadInt64() {
  uint8_t b[8];
  if (!ReadFixed(b, 8)) return 0;
  uint64_t value = 0;
  // Shifting in from b[7] down leaves b[0] as the lowest byte, the same order as ReadInt32.
  for (int i = 7; i >= 0; --i) value = value << 8 | b[i];
  return int64_t(value);
}

double MemoryStream::ReadDouble() {
  uint64_t bits = uint64_t(ReadInt64());
  double value;
  // Copying the bits, rather than casting a pointer, reinterprets them as a double without
  // breaking aliasing rules.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void MemoryStream::ReadString(char** text) {
  // A count cut short by the end is made of the bytes that are there.
  uint8_t b[4] = {};
  // b starts zeroed, so with only 2 bytes left the count is those two with zero upper bytes.
  Read(b, 4);
  auto count = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  if (count <= 0) {
    *text = nullptr;
    return;
  }
  // Example: count 100 with 40 bytes left allocates 41 zeroed bytes; Read fills 40 and the last
  // zero terminates the text.
  int64_t take = std::min<int64_t>(count, size - position);
  auto* out = static_cast<char*>(MemoryManager::Alloc(uint64_t(take) + 1, kTag, __LINE__, true));
  if (out != nullptr) Read(out, take);
  *text = out;
}

int64_t MemoryStream::Seek(int64_t offset, int origin) {
  int64_t base;
  switch (origin) {
    case 0: base = 0; break;
    case 1: base = position; break;
    case 2: base = size; break;
    // An unknown origin moves nothing and reports the current position.
    default: return position;
  }
  // E.g. size 10: Seek(-3, 1) from position 2 gives 0, Seek(5, 2) gives 10.
  position = std::clamp(base + offset, int64_t(0), size);
  return position;
}

int64_t MemoryStream::Write(const void* bytes, int64_t n) {
  if (bytes == nullptr || n <= 0) return 0;
  if (size - position < n) {
    if (data_not_owned) return 0;
    // E.g. size 100, position 98, n 10 grows to 200; an empty stream writing 4 bytes grows to
    // exactly 4.
    int64_t grown = std::max(2 * size, position + n);
    auto* block = static_cast<uint8_t*>(MemoryManager::ReAlloc(data, uint64_t(grown), kTag, __LINE__));
    // On failure the old block, size and position stay as they were.
    if (block == nullptr) return 0;
    data = block;
    size = grown;
  }
  std::memcpy(data + position, bytes, size_t(n));
  position += n;
  return n;
}

void MemoryStream::WriteInt32(int32_t value) {
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = uint8_t(uint32_t(value) >> (8 * i));
  Write(b, 4);
}

void MemoryStream::WriteInt64(int64_t value) {
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = uint8_t(uint64_t(value) >> (8 * i));
  Write(b, 8);
}

void MemoryStream::WriteDouble(double value) {
  int64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // The same bit copy as ReadDouble, so a written double reads back bit for bit.
  WriteInt64(bits);
}

void MemoryStream::WriteString(const char* text) {
  // A null text writes a count of 0, and Write then returns at once on the null pointer.
  auto count = int32_t(text != nullptr ? std::strlen(text) : 0);
  WriteInt32(count);
  Write(text, count);
}

void MemoryStream::ToHex(char** text) const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Only the bytes before the position are encoded, so a stream just filled by writes gives
  // exactly what was written.
  if (position < 1) {
    *text = nullptr;
    return;
  }
  // Two digits per byte plus one zero-filled terminator; e.g. position 3 allocates 7 bytes.
  auto* out = static_cast<char*>(MemoryManager::Alloc(uint64_t(2 * position + 1), kTag, __LINE__, true));
  if (out != nullptr) {
    for (int64_t i = 0; i < position; ++i) {
      out[2 * i] = kDigits[data[i] >> 4];
      out[2 * i + 1] = kDigits[data[i] & 15];
    }
  }
  *text = out;
}

void MemoryStream::FromHex(const char* text) {
  int64_t pairs = 0;
  // Counts whole pairs only; the && stops at a zero terminator before reading the character after
  // it.
  if (text != nullptr) {
    while (HexValue(text[2 * pairs]) >= 0 && HexValue(text[2 * pairs + 1]) >= 0) ++pairs;
  }
  // A viewed block is not ours to resize: the new content gets its own.
  if (data_not_owned) {
    data = nullptr;
    data_not_owned = false;
  }
  position = 0;
  size = 0;
  if (pairs == 0) return;
  // With data owned, ReAlloc reuses the block when it is large enough; after a view was dropped
  // data is null here.
  auto* block = static_cast<uint8_t*>(MemoryManager::ReAlloc(data, uint64_t(pairs), kTag, __LINE__));
  if (block == nullptr) return;
  data = block;
  size = pairs;
  for (int64_t i = 0; i < pairs; ++i) {
    // The first digit of each pair is the high nibble, the inverse of ToHex.
    data[i] = uint8_t(HexValue(text[2 * i]) << 4 | HexValue(text[2 * i + 1]));
  }
}

int MemoryStream::Inflate(MemoryStream* output, int64_t limit) {
  z_stream z{};
  z.zalloc = ZAlloc;
  z.zfree = ZFree;
  int result = inflateInit(&z);
  if (result != Z_OK) return result;

  uint8_t in[kInflateChunk];
  uint8_t out[kInflateChunk];
  // The inner loop repeats while zlib filled the whole output buffer, since more output may be
  // pending from the same input.
  while (result != Z_STREAM_END) {
    int64_t got = Read(in, kInflateChunk);
    // Input exhausted: result is short of Z_STREAM_END, so the end reports a data error.
    if (got == 0) break;
    z.next_in = in;
    z.avail_in = uInt(got);
    do {
      z.next_out = out;
      z.avail_out = kInflateChunk;
      result = inflate(&z, Z_NO_FLUSH);
      // Data needing a preset dictionary cannot be decoded here, so it counts as corrupt.
      if (result == Z_NEED_DICT) result = Z_DATA_ERROR;
      if (result == Z_DATA_ERROR || result == Z_MEM_ERROR) {
        inflateEnd(&z);
        return result;
      }
      // E.g. 16384 bytes produced, limit 1000, 900 already out: only 100 are written.
      const int64_t produced =
          std::min(kInflateChunk - int64_t(z.avail_out), limit - output->position);
      if (output->Write(out, produced) != produced) {
        inflateEnd(&z);
        return Z_ERRNO;
      }
      // Reaching the limit ends with success even though compressed data remains.
      if (output->position >= limit) {
        inflateEnd(&z);
        return Z_OK;
      }
    } while (z.avail_out == 0);
  }
  inflateEnd(&z);
  // Input that runs out before the end of the compressed data is an error.
  return result == Z_STREAM_END ? Z_OK : Z_DATA_ERROR;
}

MemoryStream* ZDecompressStream(MemoryStream* source, int64_t limit) {
  // A source with fewer than 4 bytes left reads 0 and is then inflated whole.
  int32_t count = source->ReadInt32();
  MemoryStream input;
  // The input only views the source's bytes, so its destructor leaves them alone.
  input.data_not_owned = true;
  if (count != 0) {
    // A count beyond the bytes left (or below zero) is cut to what is there.
    input.size = std::clamp<int64_t>(count, 0, source->size - source->position);
    input.data = source->data + source->position;
    // The source skips the compressed bytes even if inflation later fails.
    source->position += input.size;
  } else {
    // A count of 0 takes the whole block from offset 0, not from the position, and leaves the
    // source at its end.
    input.size = source->size;
    input.data = source->data;
    source->position = source->size;
  }
  DebugOutputConsole->Output("ZDecompressStream %d\n", count);

  auto* result = new MemoryStream;
  if (input.Inflate(result, limit) != Z_OK) {
    // Partial output is released with the stream; the caller only sees null.
    delete result;
    return nullptr;
  }
  DebugOutputConsole->Output("Done ZDecompressStream\n");
  // The block grew by doubling: its size becomes what was inflated.
  result->size = result->position;
  // Rewound so the caller reads the inflated bytes from the start.
  result->position = 0;
  return result;
}
