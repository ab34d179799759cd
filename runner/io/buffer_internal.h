// Helpers shared by the buffer operations' files: values encoded as their
// bytes and decoded back, and the ranges that whole-buffer operations take.
#pragma once

#include <cstdint>

#include "runner/core/foundation/ibuffer.h"

// A value as the bytes a data type stores: short values in `bytes`, texts
// where their text lies (valid until the next argument-text reset).
struct EncodedValue {
  uint8_t bytes[8];
  const uint8_t* start;
  int32_t length;
};

// False for a data type outside 1 to 13 or a text that cannot be had. The
// fill rule takes int32 for the 16- and 32-bit types, also the unsigned ones.
bool Buffer_EncodeValue(int32_t type, RValue* value, bool fill_rule, EncodedValue* out);
// The value of a fixed-size data type from its bytes; the result is
// released first.
void Buffer_DecodeValue(int32_t type, const uint8_t* bytes, RValue* result);
// A string value of n bytes of text.
void Buffer_SetText(RValue* result, const uint8_t* text, int32_t n);

// Bytes selected by a requested offset and count (negative: to the end).
struct BufferRange {
  int32_t offset;
  int64_t count;  // a wrap buffer's sized range may run past the end
};
// Over the used bytes; empty when nothing is used.
BufferRange Buffer_UsedRange(const IBuffer* buffer, int32_t offset, int32_t count);
// Over the whole size; a wrap buffer's range runs on from byte 0.
BufferRange Buffer_SizedRange(const IBuffer* buffer, int32_t offset, int32_t count);
// x brought into 0 .. n - 1 (n > 0).
int32_t Buffer_WrapIndex(int64_t x, int32_t n);

void Buffer_Manager_CreateMutex();
