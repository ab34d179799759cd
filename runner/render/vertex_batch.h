// The vertex batch: every immediate-mode primitive is written into one CPU
// array; requests that share primitive kind, texture and vertex format and
// come without a render-state change are merged into one draw. A flush
// copies the batch into a ring of dynamic vertex buffers and draws it with
// the built-in shaders of its layout.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu_types.h"

struct D3DTexture;

// Primitive kinds.
constexpr int32_t PRIMITIVE_POINT_LIST = 1;
constexpr int32_t PRIMITIVE_LINE_LIST = 2;
constexpr int32_t PRIMITIVE_LINE_STRIP = 3;
constexpr int32_t PRIMITIVE_TRIANGLE_LIST = 4;
constexpr int32_t PRIMITIVE_TRIANGLE_STRIP = 5;
constexpr int32_t PRIMITIVE_TRIANGLE_FAN = 6;

// A format id with this bit set names a custom vertex format; any other
// value is a built-in layout named by its stride (16, 24 or 36).
constexpr int32_t VERTEX_FORMAT_CUSTOM = 0x1000000;

// The built-in layouts.
struct Vertex16 {
  float x, y, z;
  uint32_t colour;  // 0xAABBGGRR: bytes red, green, blue, alpha
};
struct Vertex24 {
  float u, v;
  uint32_t colour;
  float x, y, z;
};
struct Vertex36 {
  float x, y, z;
  float nx, ny, nz;
  uint32_t colour;
  float u, v;
};

constexpr int32_t BATCH_MAX_VERTS = 16384;
constexpr int32_t BATCH_MAX_BYTES = 0x90000;

struct VertexBatch {
  uint8_t* vertices;
  int32_t capacity_bytes;
  int32_t capacity_vertices;  // capacity bytes / stride at the last growth
  int32_t type = -1;  // -1: empty
  D3DTexture* texture;
  int32_t format;
  int32_t stride = 1;
  int32_t count;
  bool no_merge = true;
  int64_t frame;
  int32_t requests;  // debug overlay counts
  int32_t draws;
};
extern VertexBatch g_VertexBatch;

// A dynamic vertex buffer of the ring, or a frozen buffer's device buffer.
struct VertexBufferNode {
  VertexBufferNode* next;
  int32_t flags;  // 2 = dynamic
  GpuBuffer* buffer;
  int32_t format;
  int32_t stride;
  int32_t used;  // where the next write goes
  int32_t size;
  int64_t last_frame;
};
constexpr int32_t VERTEX_BUFFER_DYNAMIC = 2;

struct VertexRing {
  VertexBufferNode* head;
  VertexBufferNode* current;
  int32_t count;
};
extern VertexRing g_VertexRing;

// Room for count vertices of the format's stride; callers write exactly
// that many.
void* GR_D3D_AllocVerts(int32_t type, D3DTexture* texture, int32_t format, int32_t count);
// Gives back the last n vertices reserved.
void GR_D3D_ReturnVerts(int32_t n);
int32_t GR_D3D_GetMaxBatchVerts();
int32_t GR_D3D_GetMaxBatchBytes();
void GR_D3D_FlushVerts();
void GR_D3D_EndFrameBatch();
// The stride of a format id: the built-in stride, or 1 with a log line for
// a custom format the format table does not hold.
int32_t GR_D3D_FormatStride(int32_t format);

void GR_D3D_DrawPrimitives(int32_t type, int32_t count, int32_t offset, int32_t format,
                           GpuBuffer* buffer);
void GR_D3D_DrawVertexBuffer(int32_t type, int32_t count, int32_t offset, int32_t format,
                             D3DTexture* texture, VertexBufferNode* node);
bool GR_D3D_CreateVertexBuffer(VertexBufferNode* node, int32_t format, int32_t count,
                               int32_t flags);
void GR_D3D_UploadVertexBuffer(VertexBufferNode* node, const void* data, int32_t bytes);
bool GR_D3D_PrimitiveDrawsFromBuffer(int32_t type);
bool GR_D3D_VertexBufferValid(const VertexBufferNode* node);
bool GR_D3D_FormatHasPositionColour(uint32_t usage_mask);

void GR_D3D_CreateBuiltinShaders();
void GR_D3D_FreeVertexResources();
// The layouts made for custom formats against the built-in vertex shaders.
void GR_D3D_FreeCustomLayouts();
// Frees the CPU array and empties the batch (graphics shutdown).
void VertexBatch_Free();
