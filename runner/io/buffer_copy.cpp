// The copy engine: bytes from a block into a buffer (or another block) with
// each side's end rule: clipped, grown or wrapping around.
#include <algorithm>
#include <cstring>

#include "runner/io/buffer.h"
#include "runner/io/buffer_internal.h"

namespace {

struct CopyResult {
  int32_t end;     // final destination position, -1 when nothing was copied
  int64_t high;    // furthest destination byte reached, for the used size
};

// Steps shared by both entry points: the source range, the destination
// range of a destination that does not grow (now), and the copy in pieces.
CopyResult CopyCore(uint8_t* destination, int32_t destination_length, const uint8_t* source,
                    int32_t source_length, int32_t source_offset, int64_t count,
                    int32_t destination_offset, bool destination_wraps, bool source_wraps) {
  if (destination == nullptr || source == nullptr || source_length < 1) return {-1, 0};
  if (count < 0) count = source_length;
  if (source_wraps) {
    source_offset = Buffer_WrapIndex(source_offset, source_length);
  } else {
    source_offset = std::clamp(source_offset, 0, source_length - 1);
    count = std::min<int64_t>(count, source_length - source_offset);
  }
  if (destination_length < 1) return {-1, 0};
  if (destination_wraps) {
    destination_offset = Buffer_WrapIndex(destination_offset, destination_length);
  } else {
    destination_offset = std::max(destination_offset, 0);
    if (destination_offset >= destination_length) return {-1, 0};
    count = std::min<int64_t>(count, destination_length - destination_offset);
  }
  const bool dst_laps = destination_wraps && destination_offset + count > destination_length;
  const bool src_laps = source_wraps && source_offset + count > source_length;
  if (!dst_laps && !src_laps) {
    if (count > 0) {
      std::memmove(destination + destination_offset, source + source_offset, size_t(count));
    }
    const int64_t end = destination_offset + count;
    return {int32_t(end), end};
  }
  // A count beyond the destination's size overwrites earlier bytes of the
  // same copy.
  int64_t d = destination_offset;
  int64_t s = source_offset;
  int64_t high = 0;
  for (int64_t left = count; left > 0;) {
    int64_t piece = left;
    if (dst_laps) piece = std::min(piece, destination_length - d);
    if (src_laps) piece = std::min(piece, source_length - s);
    std::memmove(destination + d, source + s, size_t(piece));
    d += piece;
    s += piece;
    left -= piece;
    high = std::max(high, d);
    if (dst_laps && d == destination_length) d = 0;
    if (src_laps && s == source_length) s = 0;
  }
  return {int32_t(d), high};
}

}  // namespace

int32_t Buffer_CopyBetweenBlocks(void* destination, int32_t destination_length,
                                 const void* source, int32_t source_length, int32_t source_offset,
                                 int32_t count, int32_t destination_offset,
                                 bool destination_wraps, bool source_wraps) {
  return CopyCore(static_cast<uint8_t*>(destination), destination_length,
                  static_cast<const uint8_t*>(source), source_length, source_offset, count,
                  destination_offset, destination_wraps, source_wraps)
      .end;
}

int32_t IBuffer::CopyFromMemory(IBuffer* buffer, const void* source, int32_t source_length,
                                int32_t source_offset, int32_t count, int32_t destination_offset,
                                bool grow, bool destination_wraps, bool source_wraps) {
  if (buffer == nullptr || source == nullptr || source_length < 1) return -1;
  if (grow && buffer->type == BUFFER_GROW) {
    // The count the source gives, to size the destination by.
    int64_t n = count < 0 ? source_length : count;
    if (!source_wraps) {
      const int32_t start = std::clamp(source_offset, 0, source_length - 1);
      n = std::min<int64_t>(n, source_length - start);
    }
    destination_offset = std::max(destination_offset, 0);
    const int64_t end = int64_t(destination_offset) + n;
    // Growth that is refused leaves the copy clipped to the present size.
    if (end > buffer->size && end <= BUFFER_MAX_SIZE) buffer->Resize(int32_t(end));
  }
  // A buffer without storage has nothing to copy into.
  uint8_t* destination = buffer->size > 0 ? buffer->data : nullptr;
  const CopyResult result =
      CopyCore(destination, buffer->size, static_cast<const uint8_t*>(source), source_length,
               source_offset, count, destination_offset, destination_wraps, source_wraps);
  if (result.end >= 0 && result.high > buffer->used_size) {
    buffer->used_size = int32_t(std::min<int64_t>(result.high, buffer->size));
  }
  return result.end;
}

void Buffer_Standard::Copy(int32_t source_offset, int32_t count, IBuffer* destination,
                   int32_t destination_offset) {
  if (destination == nullptr) return;
  CopyFromMemory(destination, data, size, source_offset, count, destination_offset,
                 destination->type == BUFFER_GROW || destination->size == 0,
                 destination->type == BUFFER_WRAP, type == BUFFER_WRAP);
}
