// The single-byte buffer: its Write, Read, Peek and Poke take buffer_u8 only
// and skip alignment, type dispatch and growth, for byte-at-a-time loops.
#include "runner/core/foundation/builtin_args.h"
#include "runner/io/buffer.h"

int32_t Buffer_Fast::Write(int32_t data_type, RValue* value) {
  if (data_type != BUFFER_U8) return -4;
  // There is no growth or wrapping: a write at or past the size is refused with -2.
  if (position >= size) return -2;
  // The value is cut to its low byte, so 300 stores 44.
  const auto byte = uint8_t(Arg_GetInt32(value, 0));
  if (used_size < position + 1) used_size = position + 1;
  data[position++] = byte;
  return 0;
}

int32_t Buffer_Fast::Read(int32_t data_type, RValue* result) {
  RValue_Free(result);
  // The result is 0 before any check, so each refusal returns it as 0.
  RValue_SetReal(result, 0.0);
  if (data_type != BUFFER_U8) return -4;
  if (position >= size) return -2;
  result->real = data[position++];
  return 0;
}

void Buffer_Fast::Peek(int32_t offset, int32_t data_type, RValue* result) {
  RValue_Free(result);
  RValue_SetReal(result, 0.0);
  // An offset outside the storage, or another type, leaves the 0.
  if (data_type == BUFFER_U8 && offset >= 0 && offset < size) result->real = data[offset];
}

void Buffer_Fast::Poke(int32_t offset, int32_t data_type, RValue* value) {
  // Bad types and offsets are ignored silently, with no code as Write gives.
  if (data_type != BUFFER_U8 || offset < 0 || offset >= size) return;
  const auto byte = uint8_t(Arg_GetInt32(value, 0));
  if (used_size < offset + 1) used_size = offset + 1;
  data[offset] = byte;
}
