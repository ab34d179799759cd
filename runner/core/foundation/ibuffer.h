// The buffer: a block of raw bytes with a read/write position, its types
// and data types, and the operations every buffer offers. Value
// serialisation here writes through it; the operations are the buffer
// classes' in runner/io, with the table that holds them.
#pragma once

#include <cstdint>

#include "runner/core/foundation/rvalue.h"

enum BufferType : int32_t {
  BUFFER_FIXED = 0,
  BUFFER_GROW = 1,
  BUFFER_WRAP = 2,
  BUFFER_FAST = 3,
  BUFFER_VBUFFER = 4,  // a fixed buffer in every operation
};

// Multi-byte values are little-endian.
enum BufferDataType : int32_t {
  BUFFER_U8 = 1,
  BUFFER_S8 = 2,
  BUFFER_U16 = 3,
  BUFFER_S16 = 4,
  BUFFER_U32 = 5,
  BUFFER_S32 = 6,
  BUFFER_F16 = 7,
  BUFFER_F32 = 8,
  BUFFER_F64 = 9,
  BUFFER_BOOL = 10,
  BUFFER_STRING = 11,  // the text and a zero byte
  BUFFER_U64 = 12,
  BUFFER_TEXT = 13,  // the text alone
};

enum BufferSeekBase : int32_t {
  BUFFER_SEEK_START = 0,
  BUFFER_SEEK_RELATIVE = 1,
  BUFFER_SEEK_END = 2,
};

class IBuffer {
 public:
  // Sized: zero-filled storage of size + alignment bytes, data aligned in it.
  IBuffer(int32_t size, int32_t type, int32_t alignment);
  // Over a block (data is the block itself); owns says whether destruction
  // frees it.
  IBuffer(void* block, int32_t size, int32_t type, int32_t alignment, bool owns);
  // Empty grow buffer of alignment 1 without storage.
  IBuffer();
  // Frees the storage when the buffer owns it.
  virtual ~IBuffer();
  IBuffer(const IBuffer&) = delete;
  IBuffer& operator=(const IBuffer&) = delete;

  // Status of Write, WriteBytes and Read: 0 done; -1 unknown data type,
  // missing text or (Read) nothing readable; -2 no room; -4 a data type or
  // element kind this buffer does not take.
  virtual int32_t Write(int32_t type, RValue* value) = 0;
  virtual int32_t WriteBytes(int32_t kind, const void* bytes, int32_t count) = 0;
  virtual int32_t Read(int32_t type, RValue* result) = 0;
  virtual int32_t Seek(int32_t base, int32_t offset) = 0;
  virtual void Peek(int32_t offset, int32_t type, RValue* result) = 0;
  virtual void Poke(int32_t offset, int32_t type, RValue* value) = 0;
  virtual bool Save(const char* name, int32_t offset, int32_t count) = 0;
  virtual bool Load(const char* name, int32_t source_offset, int32_t count,
                    int32_t destination_offset) = 0;
  virtual void Base64Encode(RValue* result, int32_t offset, int32_t count) = 0;
  virtual bool Base64Decode(const char* text, int32_t offset, int32_t count) = 0;
  virtual void MD5(RValue* result, int32_t offset, int32_t count) = 0;
  virtual void SHA1(RValue* result, int32_t offset, int32_t count) = 0;
  virtual void CRC32(RValue* result, int32_t offset, int32_t count) = 0;
  // False when refused: a negative size, one too large for the fields, or
  // asynchronous work still holding the storage.
  virtual bool Resize(int32_t new_size) = 0;
  virtual void Copy(int32_t source_offset, int32_t count, IBuffer* destination,
                    int32_t destination_offset) = 0;
  virtual void Fill(int32_t offset, int32_t count, int32_t type, RValue* value, int32_t stride,
                    bool zero_fill) = 0;
  virtual void GetSurface(int32_t surface) = 0;
  virtual void SetSurface(int32_t surface, int32_t offset) = 0;
  // New memory-manager blocks the caller owns, or null.
  virtual uint8_t* Compress(int32_t offset, int32_t count, int32_t* out_size) = 0;
  virtual uint8_t* Decompress(int32_t* out_size) = 0;

  // The text as a buffer string; a null text is written as the one-character
  // text "\x04".
  int32_t WriteCString(const char* text);
  // A number written as the data type (s32, f32, f64 …) through Write.
  int32_t WriteNumber(int32_t type, double x);
  // A new copy of the string read (the caller frees it with MM_Free), or
  // null when what was read is not a string.
  char* ReadCString();
  // Bytes at the position without alignment; the number moved.
  int32_t WriteRawData(const void* bytes, int32_t element_size, int32_t count);
  int32_t ReadRawData(void* destination, int32_t element_size, int32_t count);
  // The copy engine behind loading, decoding and copying: the end position
  // in the destination, or -1 when nothing was copied.
  static int32_t CopyFromMemory(IBuffer* buffer, const void* source, int32_t source_length,
                                int32_t source_offset, int32_t count, int32_t destination_offset,
                                bool grow, bool destination_wraps, bool source_wraps);
  void AddRef() { ++pending_count; }
  void Release();

  // A requested alignment of 1 to 1024 as the power of two kept.
  static int32_t RoundAlignment(int32_t requested);

  void* storage = nullptr;
  int32_t allocated_size = 0;
  uint8_t* data = nullptr;
  int32_t size = 0;
  int32_t alignment = 1;
  int32_t type = BUFFER_GROW;
  int32_t position = 0;
  // High-water mark of the bytes written, 0 to size.
  int32_t used_size = 0;
  // Wrap buffers: the phase that keeps alignment continuous across laps.
  int32_t alignment_offset = 0;
  // The value the text helpers hand to Write and Read.
  RValue scratch;
  bool owns_storage = true;
  // Asynchronous operations that still refer to the buffer.
  int32_t pending_count = 0;
};
