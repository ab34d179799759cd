// Points, lines, wide lines, rectangles, rounded rectangles, triangles,
// ellipses and circles, written straight into the vertex batch.
#include "runner/graphics/drawing/draw_shapes.h"

#include <algorithm>
#include <cmath>

#include "runner/graphics/drawing/draw_state.h"
#include "runner/render/display.h"
#include "runner/render/vertex_batch.h"

namespace {

// Writes shapes straight into the space GR_D3D_AllocVerts returns, always binding the white
// texture so the batch draws solid colour. The _Colour entry points pass their colours through
// Draw_WithAlpha, and coordinates take the draw state's pixel offset. Rounded rectangles and
// ellipses take their points from the circle_cos and circle_sin tables of g_DrawState, read from
// index 0 to circle_precision inclusive. Right and bottom edges on a whole pixel go through
// PastWhole. Outlines are line strips, and fills are fans or triangle lists.
Vertex16* Alloc16(int32_t kind, int32_t count) {
  return static_cast<Vertex16*>(GR_D3D_AllocVerts(kind, WhiteTexture(), 16, count));
}

Vertex24* Alloc24(int32_t kind, int32_t count) {
  return static_cast<Vertex24*>(GR_D3D_AllocVerts(kind, WhiteTexture(), 24, count));
}

// Untextured 24-byte vertices sample the white texture anywhere; 0 is as
// good as any coordinate.
Vertex24 Plain(float x, float y, uint32_t colour) { return {0.0f, 0.0f, colour, x, y, Draw_GetDepth()}; }

// The offsets are read from g_DrawState on every call, so a change takes effect on the next shape.
float OffsetX() { return g_DrawState.pixel_offset_x; }
float OffsetY() { return g_DrawState.pixel_offset_y; }

// A right or bottom edge on a whole pixel moves just inside the next one.
float PastWhole(float v) { return v == std::floor(v) ? v + 0.01f : v; }

void WideLine(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2) {
  // The normal is scaled to half the width. For example, a line from (0,0) to (10,0) with width 4
  // gives length 10, nx 0 and ny 2, so the corners are (0,2), (10,2), (10,-2) and (0,-2).
  const float length = std::sqrt((y2 - y1) * (y2 - y1) + (x2 - x1) * (x2 - x1));
  // A non-finite length would spread NaN into every corner, so it is skipped as well as a zero
  // length.
  if (length == 0.0f || !std::isfinite(length)) return;
  const float half = width * 0.5f;
  const float nx = (y2 - y1) * half / length;
  const float ny = (x2 - x1) * half / length;
  const float z = Draw_GetDepth();
  // Four corners as a fan form two triangles, with c1 at the start end and c2 at the far end, so
  // colour blends along the line.
  Vertex16* v = Alloc16(PRIMITIVE_TRIANGLE_FAN, 4);
  v[0] = {x1 - nx, y1 + ny, z, c1};
  v[1] = {x2 - nx, y2 + ny, z, c2};
  v[2] = {x2 + nx, y2 - ny, z, c2};
  v[3] = {x1 + nx, y1 - ny, z, c1};
}

}  // namespace

void Draw_Point(float x, float y) { Draw_PointColour(x, y, Draw_GetColour()); }

void Draw_PointColour(float x, float y, uint32_t colour) {
  Vertex16* v = Alloc16(PRIMITIVE_POINT_LIST, 1);
  v[0] = {x + OffsetX(), y + OffsetY(), Draw_GetDepth(), Draw_WithAlpha(colour)};
}

void Draw_Line(float x1, float y1, float x2, float y2) {
  Draw_LineColour(x1, y1, x2, y2, Draw_GetColour(), Draw_GetColour());
}

void Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2) {
  const float z = Draw_GetDepth();
  Vertex16* v = Alloc16(PRIMITIVE_LINE_LIST, 2);
  v[0] = {x1 + OffsetX(), y1 + OffsetY(), z, Draw_WithAlpha(colour1)};
  v[1] = {x2 + OffsetX(), y2 + OffsetY(), z, Draw_WithAlpha(colour2)};
}

void Draw_LineWidth(float x1, float y1, float x2, float y2, float width) {
  WideLine(x1 + OffsetX(), y1 + OffsetY(), x2 + OffsetX(), y2 + OffsetY(), width,
           Draw_GetColour(), Draw_GetColour());
}

// A line of no length draws nothing here too: its normal would divide by 0.
void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t colour1,
                          uint32_t colour2) {
  WideLine(x1 + OffsetX(), y1 + OffsetY(), x2 + OffsetX(), y2 + OffsetY(), width,
           Draw_WithAlpha(colour1), Draw_WithAlpha(colour2));
}

void Draw_Rectangle(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                    uint32_t c4, bool outline) {
  // The fifth vertex repeats the first so that a line strip closes the outline. In a fan, the
  // fifth vertex only adds a degenerate triangle.
  Vertex24* v = Alloc24(outline ? PRIMITIVE_LINE_STRIP : PRIMITIVE_TRIANGLE_FAN, 5);
  const float x2o = x2 + OffsetX();
  const float y2o = y2 + OffsetY();
  const float left = std::min(x1, x2o);
  // For example, x values 10 and 20 give left 10 and right 20.01.
  const float right = PastWhole(std::max(x1, x2o));
  const float top = std::min(y1, y2o);
  const float bottom = PastWhole(std::max(y1, y2o));
  const Vertex24 corners[4] = {Plain(left, top, Draw_WithAlpha(c1)),
                               Plain(right, top, Draw_WithAlpha(c2)),
                               Plain(right, bottom, Draw_WithAlpha(c3)),
                               Plain(left, bottom, Draw_WithAlpha(c4))};
  for (int32_t i = 0; i < 4; ++i) v[i] = corners[i];
  v[4] = corners[0];
  if (!outline) return;
  // The corner pixels are always lit.
  Vertex24* points = Alloc24(PRIMITIVE_POINT_LIST, 4);
  for (int32_t i = 0; i < 4; ++i) points[i] = corners[i];
}

void Draw_RectangleCurrentColour(float x1, float y1, float x2, float y2, bool outline) {
  const uint32_t c = Draw_GetColour();
  Draw_Rectangle(x1, y1, x2, y2, c, c, c, c, outline);
}

void Draw_RoundRectGradient(float left, float top, float right, float bottom, float xradius,
                            float yradius, uint32_t centre_colour, uint32_t edge_colour,
                            bool outline) {
  left += OffsetX();
  right += OffsetX();
  top += OffsetY();
  bottom += OffsetY();
  const float w = std::fabs(right - left);
  const float h = std::fabs(bottom - top);
  const float cx = (left + right) / 2.0f;
  const float cy = (top + bottom) / 2.0f;
  // Radii are capped at the full width and height, and half of each is the arc radius. For
  // example, width 100 with radius 10 gives dx = 50 - 5 = 45 and corner arcs of radius 5.
  const float rw = std::min(xradius, w);
  const float rh = std::min(yradius, h);
  const float dx = w / 2.0f - rw / 2.0f;
  const float dy = h / 2.0f - rh / 2.0f;
  const DrawState& state = g_DrawState;
  const int32_t n = state.circle_precision;
  // For example, precision 24 gives q 6, and the arcs cover table indices 0 to 6, 6 to 12, 12 to
  // 18 and 18 to 24.
  const int32_t q = n / 4;
  // The vertex count is the centre, then n + 4 arc points (each of the four arcs includes both
  // ends), then one copy of the first arc point to close.
  Vertex24* v = Alloc24(outline ? PRIMITIVE_LINE_STRIP : PRIMITIVE_TRIANGLE_FAN, n + 6);
  int32_t k = 0;
  v[k++] = Plain(cx, cy, centre_colour);
  // Four arcs; each shares its first index with the last of the one
  // before, which draws the straight sides between them.
  const struct {
    int32_t from, to;
    float x, y;
  } arcs[4] = {{0, q, cx + dx, cy + dy},
               {q, n / 2, cx - dx, cy + dy},
               {n / 2, 3 * q, cx - dx, cy - dy},
               {3 * q, n, cx + dx, cy - dy}};
  for (const auto& arc : arcs) {
    for (int32_t i = arc.from; i <= arc.to; ++i) {
      v[k++] = Plain(arc.x + rw / 2.0f * state.circle_cos[i],
                     arc.y + rh / 2.0f * state.circle_sin[i], edge_colour);
    }
  }
  // Repeating the first arc point closes the ring.
  v[k] = v[1];
  // An outline has no centre, so the first slot takes the first arc point and the strip never runs
  // to the middle.
  if (outline) v[0] = v[1];
}

void Draw_RoundRect(float x1, float y1, float x2, float y2, float xradius, float yradius,
                    bool outline) {
  const uint32_t c = Draw_GetColour();
  // Sorting the corners lets the arguments come in any order. PastWhole is applied before the
  // gradient function adds the pixel offset.
  Draw_RoundRectGradient(std::min(x1, x2), std::min(y1, y2), PastWhole(std::max(x1, x2)),
                         PastWhole(std::max(y1, y2)), xradius, yradius, c, c, outline);
}

void Draw_RoundRectColour(float x1, float y1, float x2, float y2, float xradius, float yradius,
                          uint32_t colour1, uint32_t colour2, bool outline) {
  Draw_RoundRectGradient(std::min(x1, x2), std::min(y1, y2), PastWhole(std::max(x1, x2)),
                         PastWhole(std::max(y1, y2)), xradius, yradius, Draw_WithAlpha(colour1),
                         Draw_WithAlpha(colour2), outline);
}

void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) {
  const uint32_t c = Draw_GetColour();
  Draw_TriangleColour(x1, y1, x2, y2, x3, y3, c, c, c, outline);
}

void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1,
                         uint32_t c2, uint32_t c3, bool outline) {
  const float ox = OffsetX();
  const float oy = OffsetY();
  const Vertex24 p[3] = {Plain(x1 + ox, y1 + oy, Draw_WithAlpha(c1)),
                         Plain(x2 + ox, y2 + oy, Draw_WithAlpha(c2)),
                         Plain(x3 + ox, y3 + oy, Draw_WithAlpha(c3))};
  // The outline gets a fourth vertex equal to the first, which closes the strip. The fill is a
  // single list triangle.
  Vertex24* v = Alloc24(outline ? PRIMITIVE_LINE_STRIP : PRIMITIVE_TRIANGLE_LIST, outline ? 4 : 3);
  for (int32_t i = 0; i < 3; ++i) v[i] = p[i];
  if (outline) v[3] = p[0];
}

void Draw_EllipseGradient(float x1, float y1, float x2, float y2, uint32_t centre_colour,
                          uint32_t edge_colour, bool outline) {
  x1 += OffsetX();
  x2 += OffsetX();
  y1 += OffsetY();
  y2 += OffsetY();
  // The centre and radii come from the offset corners, so the corners may be given in any order.
  const float cx = (x1 + x2) / 2.0f;
  const float rx = std::fabs(x1 - x2) / 2.0f;
  const float cy = (y1 + y2) / 2.0f;
  const float ry = std::fabs(y1 - y2) / 2.0f;
  const DrawState& state = g_DrawState;
  const int32_t n = state.circle_precision;
  const float z = Draw_GetDepth();
  auto point = [&](int32_t i, uint32_t colour) {
    return Vertex16{rx * state.circle_cos[i] + cx, ry * state.circle_sin[i] + cy, z, colour};
  };
  if (outline) {
    // Points 0 to n inclusive trace the rim as a single strip.
    Vertex16* v = Alloc16(PRIMITIVE_LINE_STRIP, n + 1);
    for (int32_t i = 0; i <= n; ++i) v[i] = point(i, edge_colour);
    return;
  }
  // The fill is n separate triangles, each from the centre to two neighbouring rim points, so the
  // centre colour blends out to the edge colour. Precision 24 gives 72 vertices.
  Vertex16* v = Alloc16(PRIMITIVE_TRIANGLE_LIST, 3 * n);
  for (int32_t i = 0; i < n; ++i) {
    v[3 * i] = {cx, cy, z, centre_colour};
    v[3 * i + 1] = point(i, edge_colour);
    v[3 * i + 2] = point(i + 1, edge_colour);
  }
}

void Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline) {
  Draw_EllipseGradient(x1, y1, x2, y2, Draw_GetColour(), Draw_GetColour(), outline);
}

void Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t colour1,
                        uint32_t colour2, bool outline) {
  Draw_EllipseGradient(x1, y1, x2, y2, Draw_WithAlpha(colour1), Draw_WithAlpha(colour2), outline);
}

void Draw_Circle(float x, float y, float r, bool outline) {
  // The circle is the ellipse over its bounding square. For example, (50, 50) with radius 10 spans
  // 40 to 60 on both axes.
  Draw_Ellipse(x - r, y - r, x + r, y + r, outline);
}

void Draw_CircleColour(float x, float y, float r, uint32_t colour1, uint32_t colour2,
                       bool outline) {
  Draw_EllipseColour(x - r, y - r, x + r, y + r, colour1, colour2, outline);
}
