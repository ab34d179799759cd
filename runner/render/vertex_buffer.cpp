// The vertex-buffer table, growth of the data blocks, freezing into device
// buffers, and submission through the batch in chunks it can hold.
#include "runner/render/vertex_buffer.h"

#include <algorithm>
#include <cstring>

#include "platform/gpu/gpu_device.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/render/display.h"
#include "runner/render/vertex_batch.h"
#include "runner/render/vertex_format.h"

// Slots are indexed by buffer id; a null slot is free.
VertexBufferTable g_VertexBuffers;

namespace {

// Allocates a zeroed block and copies the smaller of the two sizes.
uint8_t* Grow(uint8_t* data, uint32_t old_size, uint32_t new_size) {
  auto* grown = new uint8_t[new_size]();
  if (data != nullptr && old_size > 0) std::memcpy(grown, data, std::min(old_size, new_size));
  delete[] data;
  return grown;
}

// The device buffer is released only while a device exists; the node is deleted either way.
void ReleaseGpu(VertexBuffer* buffer) {
  if (buffer->gpu == nullptr) return;
  if (g_D3DDisplay.device != nullptr) g_D3DDisplay.device->Release(buffer->gpu->buffer);
  delete buffer->gpu;
  buffer->gpu = nullptr;
}

// The number of vertices in one primitive, used to split large submissions on primitive
// boundaries.
int32_t PerPrimitive(int32_t kind) {
  switch (kind) {
    case PRIMITIVE_POINT_LIST: return 1;
    case PRIMITIVE_LINE_LIST: return 2;
    case PRIMITIVE_TRIANGLE_LIST: return 3;
    default: return 0;  // strips and fans cannot be split
  }
}

}  // namespace

VertexBuffer* VertexBuffer_Get(int32_t index) {
  // A free slot within range also gives null.
  if (index < 0 || index >= g_VertexBuffers.capacity) return nullptr;
  return g_VertexBuffers.entries[index];
}

// Takes the lowest free slot. A full table doubles, starting at 32: a full table of 32 becomes 64,
// and the new buffer gets slot 32.
int32_t VertexBuffer_Create(uint32_t size) {
  VertexBufferTable& table = g_VertexBuffers;
  int32_t slot = -1;
  for (int32_t i = 0; i < table.capacity && slot < 0; ++i) {
    if (table.entries[i] == nullptr) slot = i;
  }
  if (slot < 0) {
    const int32_t capacity = table.capacity == 0 ? 32 : table.capacity * 2;
    auto** grown = new VertexBuffer*[size_t(capacity)]();
    if (table.capacity > 0) {
      std::memcpy(grown, table.entries, sizeof(VertexBuffer*) * size_t(table.capacity));
    }
    delete[] table.entries;
    table.entries = grown;
    slot = table.capacity;
    table.capacity = capacity;
  }
  auto* buffer = new VertexBuffer();
  // At least one byte is allocated, so data is never null, while capacity keeps the requested
  // size, which may be 0.
  buffer->data = new uint8_t[size > 0 ? size : 1]();
  buffer->capacity = size;
  table.entries[slot] = buffer;
  return slot;
}

// False for an index out of range or a free slot.
bool VertexBuffer_Delete(int32_t index) {
  VertexBuffer* buffer = VertexBuffer_Get(index);
  if (buffer == nullptr) return false;
  delete[] buffer->data;
  ReleaseGpu(buffer);
  delete buffer;
  g_VertexBuffers.entries[index] = nullptr;
  return true;
}

// An unknown format returns false with the buffer untouched. Otherwise only the write state is
// reset; data and capacity stay.
bool VertexBuffer_Begin(VertexBuffer* buffer, int32_t format) {
  const VertexFormat* vf = VertexFormat_Find(format);
  if (vf == nullptr) return false;
  buffer->written_mask = 0;
  buffer->building_format = vf->id;
  buffer->write_position = 0;
  buffer->vertex_count = 0;
  buffer->element_counter = 0;
  buffer->elements_per_vertex = uint32_t(vf->element_count);
  buffer->stride = uint32_t(vf->stride);
  return true;
}

bool VertexBuffer_Reserve(VertexBuffer* buffer, uint32_t bytes) {
  const uint64_t need = uint64_t(buffer->write_position) + bytes;
  if (need <= buffer->capacity) return true;
  // Half as much again plus the request, counted in 64 bits.
  const uint64_t grown = uint64_t(buffer->capacity) + buffer->capacity / 2 + bytes;
  const uint64_t capacity = std::max(grown, need);
  // A refused growth leaves data and capacity as they were.
  if (capacity > VERTEX_BUFFER_MAX_BYTES) {
    VM_ReportError("VERTEX BUILDER: vertex buffer too large");
    return false;
  }
  buffer->data = Grow(buffer->data, buffer->capacity, uint32_t(capacity));
  buffer->capacity = uint32_t(capacity);
  return true;
}

// If no device buffer can be made, the buffer stays unfrozen and keeps its CPU data.
void VertexBuffer_Freeze(VertexBuffer* buffer) {
  auto* node = new VertexBufferNode();
  GR_D3D_CreateVertexBuffer(node, buffer->contents_format, buffer->vertex_count, 0);
  if (node->buffer == nullptr) {
    delete node;
    return;
  }
  GR_D3D_UploadVertexBuffer(node, buffer->data,
                            int32_t(std::min<uint32_t>(buffer->write_position, uint32_t(node->size))));
  buffer->gpu = node;
  buffer->frozen = true;
  delete[] buffer->data;
  buffer->data = nullptr;
}

void VertexBuffer_Submit(VertexBuffer* buffer, int32_t kind, D3DTexture* texture) {
  // The batch is flushed first so earlier draws come out before this one. Kinds that cannot be
  // drawn from a buffer are skipped without a message.
  if (buffer->frozen) {
    if (GR_D3D_PrimitiveDrawsFromBuffer(kind)) {
      GR_D3D_FlushVerts();
      GR_D3D_DrawVertexBuffer(kind, buffer->vertex_count, 0, buffer->contents_format, texture,
                              buffer->gpu);
    }
    return;
  }
  const VertexFormat* format = VertexFormat_Find(buffer->contents_format);
  if (format == nullptr || format->stride <= 0 || buffer->data == nullptr) return;
  const int64_t stride = format->stride;
  // Only whole vertices that lie inside the block.
  const int64_t count = std::min<int64_t>(buffer->vertex_count, buffer->capacity / stride);
  if (count <= 0) return;
  const int32_t id = buffer->contents_format;
  // A buffer that fits the batch limits goes in as one request.
  if (count * stride < GR_D3D_GetMaxBatchBytes() && count < GR_D3D_GetMaxBatchVerts()) {
    void* room = GR_D3D_AllocVerts(kind, texture, id, int32_t(count));
    if (room != nullptr) std::memcpy(room, buffer->data, size_t(count * stride));
    return;
  }
  const int32_t per = PerPrimitive(kind);
  if (per == 0) return;
  // At stride 36, 0x90000 / 36 = 16384, so the chunk is 16384. For triangle lists 16384 % 3 = 1,
  // so the chunk becomes 16383 and no triangle is split.
  int64_t chunk = std::min<int64_t>(GR_D3D_GetMaxBatchBytes() / stride, GR_D3D_GetMaxBatchVerts());
  chunk -= chunk % per;
  if (chunk <= 0) return;
  // Each chunk is its own GR_D3D_AllocVerts request, which may merge with the batch or flush it.
  for (int64_t done = 0; done < count;) {
    const int64_t n = std::min(chunk, count - done);
    void* room = GR_D3D_AllocVerts(kind, texture, id, int32_t(n));
    if (room == nullptr) return;
    std::memcpy(room, buffer->data + done * stride, size_t(n * stride));
    done += n;
  }
}

// Drops each buffer's device copy and keeps the table slots.
void VertexBuffer_ReleaseAllGPU() {
  for (int32_t i = 0; i < g_VertexBuffers.capacity; ++i) {
    if (g_VertexBuffers.entries[i] != nullptr) ReleaseGpu(g_VertexBuffers.entries[i]);
  }
}

void VertexBuffer_FreeAll() {
  // GR_D3D_Delete skips free slots, so every allocated buffer is freed before the table itself.
  for (int32_t i = 0; i < g_VertexBuffers.capacity; ++i) VertexBuffer_Delete(i);
  delete[] g_VertexBuffers.entries;
  g_VertexBuffers = VertexBufferTable{};
}
