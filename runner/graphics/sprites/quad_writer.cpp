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
  // Small angles skip the sine and cosine, so an unrotated quad keeps its corners at exactly the
  // pivot plus the offsets.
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
    // Example: an angle of pi/2 has sin 1 and cos 0, so the offset (1, 0) lands at (px, py - 1).
    corners.x[i] = px + dx[i] * c + dy[i] * s;
    corners.y[i] = py - dx[i] * s + dy[i] * c;
  }
  return corners;
}

void Quad_Write(D3DTexture* texture, const QuadCorners& corners, float u0, float v0, float u1,
                float v1, const uint32_t colours[4]) {
  // Six vertices are reserved on the texture first, and the stores below fill all six.
  auto* v = static_cast<Vertex24*>(GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, texture, 24, 6));
  const float z = Draw_GetDepth();
  // Each corner built once; spelled out, the six stores need no table.
  const Vertex24 top_left = {u0, v0, colours[0], corners.x[0], corners.y[0], z};
  const Vertex24 top_right = {u1, v0, colours[1], corners.x[1], corners.y[1], z};
  const Vertex24 bottom_right = {u1, v1, colours[2], corners.x[2], corners.y[2], z};
  const Vertex24 bottom_left = {u0, v1, colours[3], corners.x[3], corners.y[3], z};
  // Two triangles: top-left, top-right, bottom-right and bottom-right,
  // bottom-left, top-left.
  v[0] = top_left;
  v[1] = top_right;
  v[2] = bottom_right;
  // Both triangles share the diagonal from top-right to bottom-left, so each of those two corners
  // is stored twice.
  v[3] = bottom_right;
  v[4] = bottom_left;
  v[5] = top_left;
}

// A null page entry gives null without a table lookup.
TextureEntry* Quad_PageTexture(const TexturePageEntry* entry) {
  return entry != nullptr ? GR_Texture_GetEntry(entry->texture_id) : nullptr;
}
