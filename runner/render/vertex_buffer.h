// Script vertex buffers: vertices of a custom format written element by
// element between vertex_begin and vertex_end, submitted through the batch
// or, once frozen, drawn from a device buffer of their own.
#pragma once

#include <cstdint>

struct VertexBufferNode;
struct D3DTexture;

struct VertexBuffer {
  uint8_t* data;  // null once frozen
  uint32_t capacity;
  uint32_t write_position;
  uint32_t element_counter;  // of the unchecked writers
  uint32_t elements_per_vertex;
  uint32_t written_mask;  // of the checked writers
  int32_t vertex_count;
  bool frozen;
  int32_t building_format = -1;
  int32_t contents_format = -1;
  // The building format's stride. Formats are found by id only: one
  // deleted while a buffer is built with it no longer resolves.
  uint32_t stride;
  VertexBufferNode* gpu;
};

struct VertexBufferTable {
  VertexBuffer** entries;
  int32_t capacity;
};
extern VertexBufferTable g_VertexBuffers;

// Largest data block of a vertex buffer.
constexpr uint32_t VERTEX_BUFFER_MAX_BYTES = 0x7FFFFFFF;

VertexBuffer* VertexBuffer_Get(int32_t index);
int32_t VertexBuffer_Create(uint32_t size);
bool VertexBuffer_Delete(int32_t index);
// True with the buffer's format resolved; false for an unknown format.
bool VertexBuffer_Begin(VertexBuffer* buffer, int32_t format);
// Room for bytes more at the write position; false (after the runtime
// error) when the block would pass its largest size.
bool VertexBuffer_Reserve(VertexBuffer* buffer, uint32_t bytes);
void VertexBuffer_Freeze(VertexBuffer* buffer);
// Draws the contents; the checks of vertex_submit are the caller's.
void VertexBuffer_Submit(VertexBuffer* buffer, int32_t kind, D3DTexture* texture);
// The device buffers of frozen buffers, dropped with the device.
void VertexBuffer_ReleaseAllGPU();
// Every buffer and the table (shutdown).
void VertexBuffer_FreeAll();

void Vertex_RegisterBuiltins();
// The buffer rows that read vertex buffers (buffer_create_from_vertex_buffer
// and the rest), between the buffer rows and their compression.
void Vertex_RegisterBufferRows();
// Binds the checked writers (true) or the ones without element lookup.
void Vertex_SetCheckedBuiltins(bool checks);
