// Filling a range with one value repeated: at aligned positions, or every
// stride bytes, with the gaps between values zeroed on request.
#include <algorithm>

#include "runner/io/buffer.h"
#include "runner/io/buffer_internal.h"

void Buffer_Standard::Fill(int32_t offset, int32_t count, int32_t data_type, RValue* value,
                   int32_t stride, bool zero_fill) {
  if (size == 0) return;
  EncodedValue encoded;
  if (!Buffer_EncodeValue(data_type, value, true, &encoded)) return;
  // Positions below run on past the size in a wrap buffer; bytes land at
  // their place modulo the size.
  const bool wraps = type == BUFFER_WRAP;
  int64_t start = offset;
  int64_t n = count < 0 ? size : count;
  if (wraps) {
    start = Buffer_WrapIndex(offset, size);
  } else {
    if (offset < 0 || offset >= size) return;
    n = std::min<int64_t>(n, size - offset);
  }
  const int64_t end = start + n;
  auto put = [&](int64_t p, uint8_t byte) {
    const auto index = int32_t(wraps ? p % size : p);
    data[index] = byte;
    if (index + 1 > used_size) used_size = index + 1;
  };
  const int64_t a = alignment;
  const int64_t length = stride >= 1 ? std::min<int64_t>(encoded.length, stride) : encoded.length;
  int64_t p = stride >= 1 ? start : (start + a - 1) / a * a;
  // A value of no bytes, or one that no longer fits before the end, ends
  // the fill.
  while (length > 0 && p + length <= end) {
    for (int64_t i = 0; i < length; ++i) put(p + i, encoded.start[i]);
    int64_t next = stride >= 1 ? p + stride : (p + length + a - 1) / a * a;
    next = std::min(next, end);
    for (int64_t gap = p + length; gap < next; ++gap) {
      if (zero_fill) {
        put(gap, 0);
      } else {
        const auto index = int32_t(wraps ? gap % size : gap);
        if (index + 1 > used_size) used_size = index + 1;
      }
    }
    p = next;
  }
}
