// Reserving room in the vertex batch and flushing it: consecutive requests
// with the same kind, texture and format merge while no render state is
// dirty; a flush writes the batch into the vertex-buffer ring and draws it.
#include "runner/render/vertex_batch.h"

#include <cstring>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/text_util.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"
#include "runner/render/render_state.h"
#include "runner/render/shader_table.h"
#include "runner/render/vertex_format.h"
#include "runner/render/vertex_ring.h"

// The single batch that every immediate-mode draw writes into.
VertexBatch g_VertexBatch;

namespace {

// Passed to GR_D3D_CheckHResult to say where a failure came from.
const char kSource[] = "Files\\Graphics_API\\WinMetro\\VertexBuilderM";

// Setting no_merge makes the next GR_D3D_AllocVerts start a new batch, even for a matching
// request.
void Empty(VertexBatch& batch) {
  batch.type = -1;
  batch.count = 0;
  batch.no_merge = true;
}

// Writes the batch's vertices at data: a fan as the triangles (0, i, i + 1).
void CopyVertices(const VertexBatch& batch, uint8_t* data) {
  const size_t stride = size_t(batch.stride);
  if (batch.type != PRIMITIVE_TRIANGLE_FAN) {
    std::memcpy(data, batch.vertices, stride * size_t(batch.count));
    return;
  }
  // A fan of count vertices becomes count - 2 triangles. Five vertices give (0,1,2), (0,2,3) and
  // (0,3,4): nine vertices, matching n in GR_D3D_FlushVerts.
  for (int32_t i = 1; i + 1 < batch.count; ++i) {
    std::memcpy(data, batch.vertices, stride);
    std::memcpy(data + stride, batch.vertices + stride * size_t(i), 2 * stride);
    data += 3 * stride;
  }
}

}  // namespace

int32_t GR_D3D_FormatStride(int32_t format) {
  // For a built-in format the id is the stride itself, for example 24.
  if ((format & VERTEX_FORMAT_CUSTOM) == 0 && format > 0) return format;
  if ((format & VERTEX_FORMAT_CUSTOM) != 0) {
    const VertexFormat* vf = VertexFormat_Find(format);
    if (vf != nullptr && vf->stride > 0) return vf->stride;
  }
  // A stride of 0 would divide the batch's capacity by zero.
  DebugOutputConsole->Output("Invalid vertex format: 0x%x\n", uint32_t(format));
  return 1;
}

void* GR_D3D_AllocVerts(int32_t type, D3DTexture* texture, int32_t format, int32_t count) {
  VertexBatch& batch = g_VertexBatch;
  ++batch.requests;
  // A negative count is treated as 0.
  if (count < 0) count = 0;
  int32_t keep;
  // Strips and fans never merge, because no_merge is set whenever one starts a batch.
  if (texture == batch.texture && type == batch.type && format == batch.format &&
      g_RenderState.any_dirty == 0 && !batch.no_merge &&
      int64_t(batch.count) + count <= batch.capacity_vertices) {
    keep = batch.count;
  } else {
    const int64_t before = batch.count;
    GR_D3D_FlushVerts();
    batch.type = type;
    batch.texture = texture;
    batch.format = format;
    batch.stride = GR_D3D_FormatStride(format);
    batch.no_merge = type == PRIMITIVE_LINE_STRIP || type == PRIMITIVE_TRIANGLE_STRIP ||
                     type == PRIMITIVE_TRIANGLE_FAN;
    // A batch that ran out of room grows so the next one of its size fits.
    keep = before + count > batch.capacity_vertices && before + count <= BATCH_MAX_VERTS
               ? int32_t(before)
               : 0;
  }
  const int64_t need = (int64_t(keep) + count) * batch.stride;
  if (need > batch.capacity_bytes) {
    // Grows to a power of two: a need of 36000 bytes becomes 65536, which holds 2730 vertices at
    // stride 24.
    const uint32_t capacity = NextPowerOfTwo(uint32_t(need));
    batch.vertices = static_cast<uint8_t*>(MM_ReAlloc(batch.vertices, capacity));
    batch.capacity_bytes = int32_t(capacity);
    batch.capacity_vertices = int32_t(capacity) / batch.stride;
  }
  void* room = batch.vertices + int64_t(batch.stride) * batch.count;
  batch.count += count;
  return room;
}

void GR_D3D_ReturnVerts(int32_t n) {
  // Removes at most what is there, so the count never goes below 0.
  g_VertexBatch.count = n < g_VertexBatch.count ? g_VertexBatch.count - n : 0;
}

int32_t GR_D3D_GetMaxBatchVerts() { return BATCH_MAX_VERTS; }

int32_t GR_D3D_GetMaxBatchBytes() { return BATCH_MAX_BYTES; }

void GR_D3D_FlushVerts() {
  VertexBatch& batch = g_VertexBatch;
  IGpuDevice* device = g_D3DDisplay.device;
  // An empty batch or a missing device draws nothing, but still reaches the state application at
  // the end.
  if (batch.type != -1 && device != nullptr) {
    const bool fan = batch.type == PRIMITIVE_TRIANGLE_FAN;
    // A fan is drawn as a triangle list: 5 fan vertices become 9.
    const int32_t n = fan ? (batch.count - 2) * 3 : batch.count;
    const int32_t need = n * batch.stride;
    // Nothing is drawn when n ≤ 0, for example a fan of fewer than three vertices.
    VertexBufferNode* node = n > 0 ? VertexRing_FindRoom(need) : nullptr;
    if (node != nullptr) {
      void* data = nullptr;
      // The first write into a node discards it. Later writes append without overwriting, so
      // earlier draws in the node keep their data.
      const GpuMapMode mode = node->used != 0 ? GPU_MAP_NO_OVERWRITE : GPU_MAP_DISCARD;
      const int32_t result = device->MapBuffer(node->buffer, mode, &data);
      GR_D3D_CheckHResult(result, "GR_D3D_Context->Map", kSource, __LINE__);
      node->last_frame = batch.frame;
      if (data != nullptr) {
        CopyVertices(batch, static_cast<uint8_t*>(data) + node->used);
        device->UnmapBuffer(node->buffer);
        // The batch's texture is bound to the shader's base stage just before the draw.
        GR_D3D_SetTextureStage(g_ShaderState.base_texture_stage, batch.texture);
        GR_D3D_DrawPrimitives(fan ? PRIMITIVE_TRIANGLE_LIST : batch.type, n, node->used,
                              batch.format, node->buffer);
        // The node's write offset advances only after a draw.
        node->used += need;
        ++batch.draws;
      }
    }
  }
  // The batch is emptied even when no draw happened, so its vertices are dropped.
  if (batch.type != -1) Empty(batch);
  // Pending render-state changes are applied only after the old batch is drawn, so those vertices
  // use the state they were added under.
  RenderState_ApplyDirty(&g_RenderState);
}

// Drops pending vertices without drawing them; no_merge keeps its value.
void GR_D3D_EndFrameBatch() {
  ++g_VertexBatch.frame;
  g_VertexBatch.type = -1;
  g_VertexBatch.count = 0;
}

void VertexBatch_Free() {
  MM_Free(g_VertexBatch.vertices);
  // Resets to the member defaults: type -1, stride 1 and no_merge true.
  g_VertexBatch = VertexBatch{};
}
