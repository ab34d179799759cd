// The buffer interface that value serialisation writes to and reads from:
// typed writes and reads of buffer data types at the buffer's position, and
// the zero-terminated text helpers built on them.
#pragma once

#include <cstdint>

#include "runner/foundation/rvalue.h"

// Buffer data types used by the runtime's serialisers.
constexpr int32_t BUFFER_U32 = 5;
constexpr int32_t BUFFER_S32 = 6;
constexpr int32_t BUFFER_F32 = 8;
constexpr int32_t BUFFER_F64 = 9;
constexpr int32_t BUFFER_STRING = 11;
constexpr int32_t BUFFER_U64 = 12;

class IBuffer {
 public:
  IBuffer();
  virtual ~IBuffer();
  IBuffer(const IBuffer&) = delete;
  IBuffer& operator=(const IBuffer&) = delete;

  // Status 0 when done; negative when the type is unknown, a text is
  // missing, the value does not fit, or (Read) nothing is left to read.
  virtual int32_t Write(int32_t type, RValue* value) = 0;
  virtual int32_t WriteBytes(int32_t kind, const void* bytes, int32_t count) = 0;
  virtual int32_t Read(int32_t type, RValue* out) = 0;

  // The text as a buffer string; a null text is written as the one-character
  // text "\x04".
  int32_t WriteCString(const char* text);
  // A new copy of the string read (the caller frees it with MM_Free), or
  // null when what was read is not a string.
  char* ReadCString();

  // The value the text helpers hand to Write and Read.
  RValue scratch;
};
