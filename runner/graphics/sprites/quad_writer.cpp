// Placing and writing one textured quad.
#include "runner/graphics/sprites/quad_writer.h"

#include <cmath>

#include "runner/graphics/drawing/draw_state.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"

QuadCorners Quad_Place(float px, float py, float x0, float y0, float x1, float y1, float angle,
                       float threshold) {
  const float dx[4] = {x0, x1, x1, x0};
  const float dy[4] = {y0, y0, y1, y1};
  QuadCorners corners;
  if (std::fabs(angle) < threshold) {
    for (int32_t i = 0; i < 4; ++i) {
      corners.x[i] = px + dx[i];
      corners.y[i] = py + dy[i];
    }
    return corners;
  }
  const float s = std::sin(angle);
  const float c = std::cos(angle);
  for (int32_t i = 0; i < 4; ++i) {
    corners.x[i] = px + dx[i] * c + dy[i] * s;
    corners.y[i] = py - dx[i] * s + dy[i] * c;
  }
  return corners;
}

void Quad_Write(D3DTexture* texture, const QuadCorners& corners, float u0, float v0, float u1,
                float v1, const uint32_t colours[4]) {
  auto* v = static_cast<Vertex24*>(GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, texture, 24, 6));
  const float z = Draw_GetDepth();
  const float us[4] = {u0, u1, u1, u0};
  const float vs[4] = {v0, v0, v1, v1};
  // Two triangles: top-left, top-right, bottom-right and bottom-right,
  // bottom-left, top-left.
  static constexpr int32_t kOrder[6] = {0, 1, 2, 2, 3, 0};
  for (int32_t i = 0; i < 6; ++i) {
    const int32_t k = kOrder[i];
    v[i] = {us[k], vs[k], colours[k], corners.x[k], corners.y[k], z};
  }
}

TextureEntry* Quad_PageTexture(const TexturePageEntry* entry) {
  return entry != nullptr ? GR_Texture_GetEntry(entry->texture_id) : nullptr;
}
