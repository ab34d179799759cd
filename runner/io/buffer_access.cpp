// Values at the position or at an offset: Write, Read, Peek, Poke, Seek,
// WriteBytes and the raw-data helpers, with the end rule of each buffer
// type (grow, wrap, refuse) and the alignment that follows wrap laps.
#include <algorithm>
#include <cstring>

#include "runner/io/buffer.h"
#include "runner/io/buffer_internal.h"

namespace {

// One lap per pass over the end of a wrap buffer: the alignment offset
// follows the bytes passed, not the position in the buffer.
void AddLaps(IBuffer* b, int64_t laps) {
  const int64_t a = b->alignment;
  b->alignment_offset = int32_t((b->alignment_offset + (laps % a) * (b->size % a)) % a);
}

// The smallest aligned position not below the position; a wrap buffer's
// position is brought back into it lap by lap. False when the aligned
// position no longer fits the position field.
bool AlignPosition(IBuffer* b) {
  const int64_t a = b->alignment;
  int64_t p = b->position + b->alignment_offset;
  p = (p + a - 1) / a * a - b->alignment_offset;
  if (b->type == BUFFER_WRAP && b->size > 0 && p >= b->size) {
    AddLaps(b, p / b->size);
    p %= b->size;
  }
  if (p > INT32_MAX) {
    b->position = INT32_MAX;
    return false;
  }
  b->position = int32_t(p);
  return true;
}

void RaiseUsed(IBuffer* b, int64_t end) {
  if (end > b->used_size) b->used_size = int32_t(std::min<int64_t>(end, b->size));
}

// Room for `need` bytes in a grow buffer: doubling, or exactly the need
// when doubling from nothing can never reach it.
bool GrowToFit(IBuffer* b, int64_t need) {
  if (need > BUFFER_MAX_SIZE) return false;
  int64_t size = b->size;
  if (size == 0) size = need;
  while (size < need) size *= 2;
  return b->Resize(int32_t(std::min<int64_t>(size, BUFFER_MAX_SIZE)));
}

// Bytes into a wrap buffer from position p on, restarting at 0 at the end.
void StoreWrapping(IBuffer* b, const uint8_t* bytes, int32_t n, bool laps) {
  int32_t p = b->position;
  for (int32_t i = 0; i < n; ++i) {
    b->data[p++] = bytes[i];
    if (p >= b->size) {
      p = 0;
      if (laps) AddLaps(b, 1);
    }
  }
  b->position = p;
}

// The bytes of a text from p to the first zero or the end.
int32_t TextLength(const IBuffer* b, int32_t p) {
  const void* zero = std::memchr(b->data + p, 0, size_t(b->size - p));
  return zero != nullptr ? int32_t(static_cast<const uint8_t*>(zero) - (b->data + p))
                         : b->size - p;
}

bool IsText(int32_t type) { return type == BUFFER_STRING || type == BUFFER_TEXT; }

}  // namespace

int32_t Buffer_Standard::Write(int32_t data_type, RValue* value) {
  // A wrap buffer of size 0 has no byte to store into and no size to take
  // an offset modulo: its writes are refused, its peeks and pokes do nothing.
  if (type == BUFFER_WRAP && size == 0) return -2;
  const bool aligned = AlignPosition(this);
  if ((!aligned || position >= size) && type != BUFFER_GROW) return -2;
  EncodedValue encoded;
  if (!Buffer_EncodeValue(data_type, value, false, &encoded)) return -1;
  const int64_t end = int64_t(position) + encoded.length;
  if (!aligned || end > size) {
    if (type == BUFFER_GROW) {
      if (!aligned || !GrowToFit(this, end)) return -2;
    } else if (type != BUFFER_WRAP) {
      return -2;
    }
  }
  if (type == BUFFER_WRAP) {
    StoreWrapping(this, encoded.start, encoded.length, true);
  } else {
    std::memcpy(data + position, encoded.start, size_t(encoded.length));
    position += encoded.length;
  }
  RaiseUsed(this, position);
  return 0;
}

int32_t Buffer_Standard::Read(int32_t data_type, RValue* result) {
  RValue_Free(result);
  RValue_SetReal(result, 0.0);
  if (size > 0 || type != BUFFER_WRAP) AlignPosition(this);
  if (position >= size) {
    RValue_SetReal(result, -3.0);
    return -1;
  }
  if (IsText(data_type)) {
    const int32_t n = TextLength(this, position);
    Buffer_SetText(result, data + position, n);
    position = int32_t(std::min<int64_t>(int64_t(position) + n + 1, INT32_MAX));
    return 0;
  }
  const int32_t n = Buffer_DataTypeSize(data_type);
  if (n == 0) return -1;
  if (type != BUFFER_WRAP && int64_t(position) + n > size) {
    RValue_SetReal(result, -3.0);
    return -1;
  }
  uint8_t bytes[8];
  if (type == BUFFER_WRAP) {
    for (int32_t i = 0; i < n; ++i) {
      bytes[i] = data[position++];
      if (position >= size) {
        position = 0;
        AddLaps(this, 1);
      }
    }
  } else {
    std::memcpy(bytes, data + position, size_t(n));
    position += n;
  }
  Buffer_DecodeValue(data_type, bytes, result);
  return 0;
}

void Buffer_Standard::Peek(int32_t offset, int32_t data_type, RValue* result) {
  if (offset < 0) return;
  if (type == BUFFER_WRAP) {
    if (size == 0) return;
    offset %= size;
  }
  if (IsText(data_type)) {
    if (offset > size) return;
    Buffer_SetText(result, data + offset, offset == size ? 0 : TextLength(this, offset));
    return;
  }
  const int32_t n = Buffer_DataTypeSize(data_type);
  if (type != BUFFER_WRAP && int64_t(offset) + n > size) return;
  if (n == 0) {
    RValue_Free(result);
    RValue_SetReal(result, 0.0);
    return;
  }
  uint8_t bytes[8];
  for (int32_t i = 0; i < n; ++i) bytes[i] = data[(offset + i) % size];
  Buffer_DecodeValue(data_type, bytes, result);
}

void Buffer_Standard::Poke(int32_t offset, int32_t data_type, RValue* value) {
  if (offset < 0 || data_type < BUFFER_U8 || data_type > BUFFER_TEXT) return;
  if (type == BUFFER_WRAP) {
    if (size == 0) return;
    offset %= size;
  }
  EncodedValue encoded;
  if (!Buffer_EncodeValue(data_type, value, false, &encoded)) return;
  const int64_t end = int64_t(offset) + encoded.length;
  if (type != BUFFER_WRAP && end > size) return;
  RaiseUsed(this, end);
  if (type == BUFFER_WRAP) {
    const int32_t saved = position;
    position = offset;
    StoreWrapping(this, encoded.start, encoded.length, false);
    position = saved;
  } else {
    std::memcpy(data + offset, encoded.start, size_t(encoded.length));
  }
}

int32_t Buffer_Standard::Seek(int32_t base, int32_t offset) {
  switch (base) {
    case BUFFER_SEEK_START:
      alignment_offset = 0;
      position = std::max(offset, 0);
      break;
    case BUFFER_SEEK_RELATIVE: {
      // The sum saturates rather than overflow; a wrap buffer of size 0 has
      // only position 0, where laps of 0 bytes would never end.
      const int64_t p = int64_t(position) + offset;
      if (type != BUFFER_WRAP) {
        position = int32_t(std::clamp<int64_t>(p, 0, INT32_MAX));
      } else if (size == 0) {
        position = 0;
      } else if (p < 0) {
        // Each lap back moves the phase by the part of the size below a
        // whole number of alignments.
        const int64_t laps = (-p + size - 1) / size;
        const int64_t a = alignment;
        alignment_offset = int32_t((alignment_offset + (laps % a) * ((a - size % a) % a)) % a);
        position = int32_t(p + laps * size);
      } else if (p >= size) {
        AddLaps(this, p / size);
        position = int32_t(p % size);
      } else {
        position = int32_t(p);
      }
      break;
    }
    case BUFFER_SEEK_END:
      alignment_offset = 0;
      position = size - std::min(std::max(offset, 0), size);
      break;
    default:
      break;
  }
  return position;
}

int32_t Buffer_Standard::WriteBytes(int32_t kind, const void* bytes, int32_t count) {
  if (kind != 1) return -4;
  // A negative count names no bytes to copy: refused like a bad argument.
  if (count < 0) return -1;
  const int64_t end = int64_t(position) + count;
  if (end > size) {
    if (type != BUFFER_GROW || end > BUFFER_MAX_SIZE) return -2;
    if (!Resize(int32_t(std::min<int64_t>(std::max<int64_t>(int64_t(size) * 2, end),
                                          BUFFER_MAX_SIZE)))) {
      return -2;
    }
  }
  if (count > 0) std::memcpy(data + position, bytes, size_t(count));
  position += count;
  RaiseUsed(this, position);
  return 0;
}

int32_t IBuffer::WriteRawData(const void* bytes, int32_t element_size, int32_t count) {
  const int64_t n = int64_t(element_size) * count;
  if (n <= 0) {
    RaiseUsed(this, position);
    return 0;
  }
  const int64_t start = std::max(position, 0);
  // Refused growth leaves the bytes that fit.
  if (type == BUFFER_GROW && start + n > size && start + n <= BUFFER_MAX_SIZE) {
    Resize(int32_t(start + n));
  }
  if (size <= 0) return 0;
  const auto* source = static_cast<const uint8_t*>(bytes);
  if (type == BUFFER_WRAP) {
    if (n > INT32_MAX) return 0;
    int32_t p = Buffer_WrapIndex(position, size);
    for (int64_t done = 0; done < n;) {
      const int64_t piece = std::min<int64_t>(n - done, size - p);
      std::memcpy(data + p, source + done, size_t(piece));
      done += piece;
      p += int32_t(piece);
      RaiseUsed(this, p);
      if (p == size) p = 0;
    }
    position = p;
    return int32_t(n);
  }
  if (start >= size) return 0;
  const auto written = int32_t(std::min<int64_t>(n, size - start));
  std::memcpy(data + start, source, size_t(written));
  position = int32_t(start) + written;
  RaiseUsed(this, position);
  return written;
}

int32_t IBuffer::ReadRawData(void* destination, int32_t element_size, int32_t count) {
  const int64_t n = int64_t(element_size) * count;
  if (n <= 0 || size <= 0) return 0;
  auto* out = static_cast<uint8_t*>(destination);
  if (type == BUFFER_WRAP) {
    if (n > INT32_MAX) return 0;
    int32_t p = Buffer_WrapIndex(position, size);
    for (int64_t done = 0; done < n;) {
      const int64_t piece = std::min<int64_t>(n - done, size - p);
      std::memcpy(out + done, data + p, size_t(piece));
      done += piece;
      p += int32_t(piece);
      if (p == size) p = 0;
    }
    position = p;
    return int32_t(n);
  }
  const int64_t start = std::max(position, 0);
  if (start >= size) return 0;
  const auto read = int32_t(std::min<int64_t>(n, size - start));
  std::memcpy(out, data + start, size_t(read));
  position = int32_t(start) + read;
  return read;
}
