// zlib compression of a buffer's used bytes, and inflating a buffer's used
// bytes into a new block.
#include <zlib.h>

#include <algorithm>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/io/buffer.h"
#include "runner/io/buffer_internal.h"

namespace {

// A stream in a loaded file can claim any output size: past this bound the
// inflate stops as a failed one, before the memory manager's fatal report.
constexpr int64_t kMaxInflatedSize = int64_t(256) << 20;

// The product is formed in 64 bits, so items * size cannot overflow uInt.
voidpf ZAlloc(voidpf, uInt items, uInt size) {
  return MM_AllocNoZero(uint64_t(items) * size);
}
void ZFree(voidpf, voidpf block) { MM_Free(block); }

}  // namespace

// Compresses the used-byte range into a new block that the caller frees. An empty range gives null
// and leaves out_size untouched. compress reads capacity as the room it has and writes back the
// compressed length. For 1000 bytes the room is 1022, and output that does not fit makes the call
// fail with null.
uint8_t* Buffer_Standard::Compress(int32_t offset, int32_t count, int32_t* out_size) {
  const BufferRange range = Buffer_UsedRange(this, offset, count);
  if (range.count <= 0) return nullptr;
  const auto n = uLong(range.count);
  uLongf capacity = n + n / 100 + 12;
  auto* block = static_cast<uint8_t*>(MM_AllocNoZero(capacity));
  if (compress(block, &capacity, data + range.offset, n) != Z_OK || capacity > uLongf(INT32_MAX)) {
    MM_Free(block);
    return nullptr;
  }
  *out_size = int32_t(capacity);
  return block;
}

uint8_t* Buffer_Standard::Decompress(int32_t* out_size) {
  *out_size = 0;
  // out_size is already 0, so every failure returns null with size 0. The whole used area is read
  // as one zlib stream.
  if (data == nullptr || used_size <= 0) return nullptr;
  z_stream z{};
  z.zalloc = ZAlloc;
  z.zfree = ZFree;
  z.next_in = data;
  z.avail_in = uInt(used_size);
  int result = inflateInit(&z);
  if (result != Z_OK) {
    DebugOutputConsole->Output("inflateInit failed with error:%d\n", result);
    return nullptr;
  }
  // The output grows linearly by step, which is twice the input clamped to 8192 .. 256 MiB. 3000
  // input bytes give steps of 8192, and 100000 give steps of 200000.
  const int64_t step = std::min(std::max<int64_t>(8192, int64_t(used_size) * 2), kMaxInflatedSize);
  int64_t capacity = step;
  auto* block = static_cast<uint8_t*>(MM_AllocNoZero(uint64_t(capacity)));
  z.next_out = block;
  z.avail_out = uInt(capacity);
  for (;;) {
    result = inflate(&z, Z_NO_FLUSH);
    if (result == Z_STREAM_END) break;
    if (result != Z_OK) {
      DebugOutputConsole->Output("inflate failed with error:%d %s\n", result,
                                 z.msg != nullptr ? z.msg : "");
      break;
    }
    if (z.avail_out == 0) {
      if (capacity >= kMaxInflatedSize) {
        result = Z_MEM_ERROR;
        DebugOutputConsole->Output("inflate failed with error:%d %s\n", result,
                                   "output larger than 256 MiB");
        break;
      }
      const int64_t grown = std::min(capacity + step, kMaxInflatedSize);
      // The block may move, so next_out is set again past the bytes already written.
      block = static_cast<uint8_t*>(MM_ReAlloc(block, uint64_t(grown)));
      z.next_out = block + capacity;
      z.avail_out = uInt(grown - capacity);
      capacity = grown;
    }
  }
  // Read before inflateEnd. Because of the 256 MiB bound, it fits in an int32.
  const auto total = int64_t(z.total_out);
  inflateEnd(&z);
  if (result != Z_STREAM_END) {
    MM_Free(block);
    return nullptr;
  }
  *out_size = int32_t(total);
  return block;
}
