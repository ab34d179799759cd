// Path drawing: samples along the path's length into one line strip.
#include "runner/graphics/drawing/draw_path.h"

#include <cmath>

#include "runner/graphics/drawing/draw_state.h"
#include "runner/render/display.h"
#include "runner/render/vertex_batch.h"
#include "runner/world/instances/path.h"

void Draw_Path(const CPath* path, float x, float y, bool absolute) {
  float dx = x, dy = y;
  if (!absolute) {
    dx = x - path->GetX(0.0f);
    dy = y - path->GetY(0.0f);
  }
  const double n = std::nearbyint(double(path->GetLength()) / 4.0);
  // Lengths come from script points: an unbounded one draws nothing.
  if (!(n >= 1.0) || n > double(BATCH_MAX_VERTS)) return;
  const int32_t m = int32_t(n) + (path->GetClosed() ? 1 : 0);
  const float z = Draw_GetDepth();
  const uint32_t colour = Draw_WithAlpha(Draw_GetColour());
  auto* v =
      static_cast<Vertex16*>(GR_D3D_AllocVerts(PRIMITIVE_LINE_STRIP, WhiteTexture(), 16, m));
  for (int32_t k = 0; k < m; ++k) {
    float px, py, speed;
    path->GetPosition(float(k) / float(m), &px, &py, &speed);
    v[k] = {px + dx, py + dy, z, colour};
  }
}
