// The two buffer classes and the buffer table: scripts and the rest of the
// runner address buffers by their slot in one global table.
#pragma once

#include <cstdint>

#include "runner/core/foundation/ibuffer.h"

// Fixed, grow, wrap and vertex-buffer buffers, and in-memory files: the
// operations every buffer offers.
class Buffer_Standard : public IBuffer {
 public:
  using IBuffer::IBuffer;
  ~Buffer_Standard() override;
  int32_t Write(int32_t type, RValue* value) override;
  int32_t WriteBytes(int32_t kind, const void* bytes, int32_t count) override;
  int32_t Read(int32_t type, RValue* result) override;
  int32_t Seek(int32_t base, int32_t offset) override;
  void Peek(int32_t offset, int32_t type, RValue* result) override;
  void Poke(int32_t offset, int32_t type, RValue* value) override;
  bool Save(const char* name, int32_t offset, int32_t count) override;
  bool Load(const char* name, int32_t source_offset, int32_t count,
            int32_t destination_offset) override;
  void Base64Encode(RValue* result, int32_t offset, int32_t count) override;
  bool Base64Decode(const char* text, int32_t offset, int32_t count) override;
  void MD5(RValue* result, int32_t offset, int32_t count) override;
  void SHA1(RValue* result, int32_t offset, int32_t count) override;
  void CRC32(RValue* result, int32_t offset, int32_t count) override;
  bool Resize(int32_t new_size) override;
  void Copy(int32_t source_offset, int32_t count, IBuffer* destination,
            int32_t destination_offset) override;
  void Fill(int32_t offset, int32_t count, int32_t type, RValue* value, int32_t stride,
            bool zero_fill) override;
  void GetSurface(int32_t surface) override;
  void SetSurface(int32_t surface, int32_t offset) override;
  uint8_t* Compress(int32_t offset, int32_t count, int32_t* out_size) override;
  uint8_t* Decompress(int32_t* out_size) override;
};

// Single bytes only: no alignment, no growth, no wrapping. The other
// operations are the standard buffer's.
class Buffer_Fast : public Buffer_Standard {
 public:
  using Buffer_Standard::Buffer_Standard;
  ~Buffer_Fast() override;
  int32_t Write(int32_t type, RValue* value) override;
  int32_t Read(int32_t type, RValue* result) override;
  void Peek(int32_t offset, int32_t type, RValue* result) override;
  void Poke(int32_t offset, int32_t type, RValue* value) override;
};

// Sizes are int32 and the storage adds up to 1024 bytes of alignment.
constexpr int32_t BUFFER_MAX_SIZE = INT32_MAX - 1024;

// Bytes of a data type: 0 for the two text types and anything unknown.
int32_t Buffer_DataTypeSize(int32_t type);

// The lowest empty slot, reserved (the table grows when none is empty).
int32_t Buffer_AllocSlot();
// A new buffer's index; a type outside 0 to 4 is a runtime error.
int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment);
// A buffer over the block (a copy for buffer_fast, the block then released
// when owned), its used size the whole block.
int32_t Buffer_CreateFromMemory(void* block, int32_t size, bool owns, int32_t type,
                                int32_t alignment);
// Stores a buffer into a slot reserved by Buffer_AllocSlot.
void Buffer_Store(int32_t index, IBuffer* buffer);
// Null for an index outside the table, an empty or a reserved slot.
IBuffer* Buffer_Get(int32_t index);
int32_t Buffer_Write(int32_t index, int32_t type, RValue* value);
int32_t Buffer_WriteBytes(int32_t index, const void* bytes, int32_t count);
// Destroys the buffer in the slot, if any; the pending count is not looked at.
void Buffer_Free(int32_t index);
// The serial of the buffer in the slot (0 for none): each buffer stored
// takes a new one, so whoever keeps an index past code that may delete the
// buffer and make another in its slot can tell the two apart.
uint64_t Buffer_Serial(int32_t index);
// Buffer_Free, while the slot still holds the buffer of that serial.
void Buffer_FreeSerial(int32_t index, uint64_t serial);
void Buffer_FreeAll();
int32_t Buffer_CountInUse();
int32_t Buffer_TableCapacity();

// Between two plain blocks, without growth or used sizes: the end position
// in the destination, or -1 when nothing was copied.
int32_t Buffer_CopyBetweenBlocks(void* destination, int32_t destination_length,
                                 const void* source, int32_t source_length, int32_t source_offset,
                                 int32_t count, int32_t destination_offset,
                                 bool destination_wraps, bool source_wraps);

// Registers the buffer builtins up to buffer_set_used_size, after creating
// the table's mutex. The rows that read vertex buffers, which live above,
// come next, then buffer_compress and buffer_decompress.
void Buffer_Manager_Register();
void Buffer_RegisterCompressionFunctions();
