// The user primitive under construction and its hand-over to the batch.
#include "runner/graphics/drawing/draw_primitive.h"

#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"

// Builds one user primitive at a time in g_UserPrimitive. Draw_PrimitiveBegin sets the kind,
// resets the count and resolves the texture. Each Draw_Vertex* call appends one vertex to a buffer
// that is allocated on first use and kept. Draw_PrimitiveEnd copies the vertices into the vertex
// batch without clearing them. The buffer is released only by UserPrimitive_Free.
UserPrimitive g_UserPrimitive;

namespace {

void Add(float x, float y, float u, float v, uint32_t colour) {
  UserPrimitive& p = g_UserPrimitive;
  // Vertices beyond PRIMITIVE_MAX_VERTICES are dropped with no error.
  if (p.count >= PRIMITIVE_MAX_VERTICES) return;
  if (p.vertices == nullptr) {
    p.vertices =
        static_cast<Vertex24*>(MM_Alloc(PRIMITIVE_MAX_VERTICES * sizeof(Vertex24)));
  }
  // Depth is read for each vertex, so a depth change partway through a primitive affects only the
  // later vertices.
  p.vertices[p.count++] = {u, v, colour, x, y, Draw_GetDepth()};
}

uint32_t WithAlpha(uint32_t colour, float alpha) {
  // NaN fails the test and becomes 0. Alpha 0.5 gives 127 in the top byte, since 127.5 is
  // truncated.
  if (!(alpha >= 0.0f)) alpha = 0.0f;
  if (alpha > 1.0f) alpha = 1.0f;
  return uint32_t(alpha * 255.0f) << 24 | (colour & 0xFFFFFF);
}

// Whole primitives of a kind from a vertex count; -1 for a kind the batch
// does not draw.
int32_t Primitives(int32_t kind, int32_t n) {
  // For 5 vertices, this gives 5 points, 2 list lines, 4 strip lines, 1 list triangle, or 3 strip
  // or fan triangles.
  switch (kind) {
    case PRIMITIVE_POINT_LIST: return n;
    case PRIMITIVE_LINE_LIST: return n / 2;
    case PRIMITIVE_LINE_STRIP: return n - 1;
    case PRIMITIVE_TRIANGLE_LIST: return n / 3;
    case PRIMITIVE_TRIANGLE_STRIP:
    case PRIMITIVE_TRIANGLE_FAN: return n - 2;
    default: return -1;
  }
}

}  // namespace

void Draw_PrimitiveBegin(int32_t kind, int64_t texture) {
  UserPrimitive& p = g_UserPrimitive;
  p.kind = kind;
  p.count = 0;
  // This value is provisional. It is kept for a plain texture id, replaced for a page entry, and
  // set to -1 for anything else.
  p.texture_id = int32_t(texture);
  p.page_entry = nullptr;
  switch (GR_Texture_CheckValue(texture)) {
    case TEXTURE_VALUE_ID: return;
    case TEXTURE_VALUE_PAGE: {
      // GR_Texture_CheckValue classified this value as a known page entry address, which is the
      // only case where it is read as a pointer.
      const auto* entry = reinterpret_cast<const TexturePageEntry*>(uintptr_t(texture));
      p.page_entry = entry;
      p.texture_id = entry->texture_id;
      const D3DTexture* object = GR_Texture_GetD3DTexture(entry->texture_id);
      // The page size stays 0 when the entry's id has no texture object.
      p.page_width = object != nullptr ? float(object->width) : 0.0f;
      p.page_height = object != nullptr ? float(object->height) : 0.0f;
      return;
    }
    case TEXTURE_VALUE_NONE: break;
  }
  p.texture_id = -1;
  // Only what the texture table or the known page entries vouch for is
  // read; any other value would be a forged pointer.
  if (texture != -1) VM_ReportError("Illegal texture supplied.");
}

void Draw_Vertex(float x, float y) { Add(x, y, 0.0f, 0.0f, Draw_GetColour()); }

void Draw_VertexColour(float x, float y, uint32_t colour, float alpha) {
  Add(x, y, 0.0f, 0.0f, WithAlpha(colour, alpha));
}

void Draw_VertexTexture(float x, float y, float u, float v) {
  float uv[2];
  Draw_MapPrimitiveUV(uv, u, v);
  Add(x, y, uv[0], uv[1], Draw_GetColour());
}

void Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha) {
  float uv[2];
  Draw_MapPrimitiveUV(uv, u, v);
  Add(x, y, uv[0], uv[1], WithAlpha(colour, alpha));
}

void Draw_MapPrimitiveUV(float out[2], float u, float v) {
  const UserPrimitive& p = g_UserPrimitive;
  const TexturePageEntry* entry = p.page_entry;
  if (entry == nullptr) {
    out[0] = u;
    out[1] = v;
    return;
  }
  // For example, an entry at source (64, 32) with a 32 by 32 target on a 256-wide page maps u 0.5
  // to (64 + 16) / 256 = 0.3125.
  out[0] = (float(entry->source_x) + float(entry->target_width) * u) / p.page_width;
  out[1] = (float(entry->source_y) + float(entry->target_height) * v) / p.page_height;
}

void Draw_PrimitiveEnd() {
  const UserPrimitive& p = g_UserPrimitive;
  // Fewer vertices than one whole primitive, or an unknown kind, draws nothing. For example, 2
  // vertices in a triangle list give 0 triangles.
  if (Primitives(p.kind, p.count) <= 0) return;
  // No texture: the back end samples its default white one.
  D3DTexture* texture = GR_Texture_GetD3DTexture(p.texture_id);
  // 24 is the stride of Vertex24, which matches the size used in the copy that follows.
  void* room = GR_D3D_AllocVerts(p.kind, texture, 24, p.count);
  std::memcpy(room, p.vertices, size_t(p.count) * sizeof(Vertex24));
}

void UserPrimitive_Free() {
  MM_Free(g_UserPrimitive.vertices);
  // Resetting to defaults clears the pointer, so the next vertex allocates a fresh buffer.
  g_UserPrimitive = UserPrimitive{};
}
