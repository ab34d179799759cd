// Drawing vector sprites: a frame's display list with clip layers counted
// in the stencil buffer, each shape's primitives as triangles in the fill's
// colour, gradient or bitmap, the anti-aliasing fringe along outer edges,
// and the tiled draw. The scratch tables are static so drawing allocates
// nothing. While a script shader is wanted, untextured fills and lines
// sample one texel of the sprite's first page entry, so the shader's
// texture read gives the vertex colour unchanged.
#include <algorithm>
#include <cmath>

#include "runner/base/console.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/vector_data.h"
#include "runner/render/display.h"
#include "runner/render/render_state.h"
#include "runner/render/shader_table.h"
#include "runner/render/texture_table.h"
#include "runner/render/transforms.h"
#include "runner/render/vertex_batch.h"

namespace {

// One more than the largest uint16_t index, so every index a triangle or fringe edge can name fits
// in the point tables. A fill with more points than this is skipped; a line is cut to it.
constexpr size_t kMaxPoints = 65536;
// The back end's stencil compare and stencil operation codes, as passed to RenderState_Set for the
// clip layers.
constexpr uint32_t kCompareAlways = 8;
constexpr uint32_t kCompareEqual = 3;
constexpr uint32_t kStencilKeep = 1;
constexpr uint32_t kStencilIncrement = 7;
constexpr uint32_t kStencilDecrement = 8;
// The back end's sampler values: 0 repeats, anything else clamps.
constexpr uint32_t kAddressWrap = 0;
constexpr uint32_t kAddressClamp = 1;

struct Point {
  float x, y;
};
// Scratch tables for transformed points. Each primitive overwrites them. There is one per part and
// ring, because FringePoints reads the inner table while it writes the fringe table, and WritePart
// reads both.
Point g_FillPoints[kMaxPoints];
Point g_FillFringe[kMaxPoints];
Point g_LinePoints[kMaxPoints];
Point g_LineFringe[kMaxPoints];

// The draw colour (red, green, blue, alpha 0..255) and the same with alpha
// 0 for the fringe's outer edge.
struct DrawColours {
  int32_t draw[4];
  int32_t fringe[4];
};

// Components go in from the low byte up, so {255, 0, 0, 128} packs to 0x800000FF. FillColour
// clamps each component to 0..255 first, so no component spills into its neighbour.
uint32_t Pack(const int32_t c[4]) {
  return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
}

// The vertex colour of a fill: a solid colour (bytes R, G, B, A) scales the
// draw colour first; textured fills take the texture's colour instead.
uint32_t FillColour(const int32_t draw[4], const int32_t multiplier[4], const int32_t addend[4],
                    const uint32_t* solid) {
  int32_t c[4];
  for (int i = 0; i < 4; ++i) {
    // Worked example: draw 200 with solid byte 128 gives 100. Multiplier 256 keeps it at 100, and
    // addend 10 makes 110 before the clamp. The int64 keeps large multipliers from overflowing.
    int64_t v = draw[i];
    if (solid != nullptr) v = (v * int64_t((*solid >> (8 * i)) & 0xFF)) >> 8;
    v = ((v * multiplier[i]) >> 8) + addend[i];
    c[i] = int32_t(std::clamp<int64_t>(v, 0, 255));
  }
  return Pack(c);
}

// The translation goes in m[12] and m[13], matching Apply, which treats a point as the row (x, y,
// 0, 1).
Matrix Translation(float x, float y) {
  Matrix m;
  Matrix_SetIdentity(&m);
  m.m[12] = x;
  m.m[13] = y;
  return m;
}

Matrix Scaling(float x, float y) {
  Matrix m;
  Matrix_SetIdentity(&m);
  m.m[0] = x;
  m.m[5] = y;
  return m;
}

// Only x and y of the row (x, y, 0, 1) are produced; z and w are dropped. This suits the 2D affine
// matrices here, but not the projection that DrawVectorShape applies by hand.
Point Apply(const Matrix& m, float x, float y) {
  return {x * m.m[0] + y * m.m[4] + m.m[12], x * m.m[1] + y * m.m[5] + m.m[13]};
}

// One part of a primitive (the fill or the line) ready to be written.
struct Part {
  const std::vector<float>* shape_points;  // untransformed, for texture coordinates
  // For each fringe point, the x, y direction that FringePoints and WriteVertex scale by width to
  // push it outward.
  const std::vector<float>* offsets;
  const std::vector<uint16_t>* triangles;
  const std::vector<uint16_t>* fringe_edges;
  const Point* points;
  const Point* fringe;  // null: no fringe
  // The number of usable entries in points and fringe. Fringe edges naming an index at or past
  // fringe_count are skipped.
  size_t point_count;
  size_t fringe_count;
  float width;  // fringe width in shape units
};

// Texture state of a fill: a gradient or bitmap with its coordinate
// matrix, the fringe texel for every vertex (texel set), or none (the
// 16-byte layout).
struct FillTexture {
  D3DTexture* texture = nullptr;
  Matrix uv{};
  bool texel = false;
  Point texel_uv{};
};

// The fringe texel (the sprite's first page entry's corner over its page)
// while a script shader is wanted and that entry's page is live; otherwise
// untextured vertices stay untextured.
FillTexture UntexturedFill(const CSprite& sprite) {
  FillTexture fill;
  // Without a wanted script shader or any page entries, the default is returned with a null
  // texture. WritePart then writes 16-byte untextured vertices.
  if (g_ShaderState.wanted == nullptr || sprite.vector_entry_count < 1) return fill;
  const TexturePageEntry* entry = sprite.vector_entries[0];
  const TextureEntry* page = entry != nullptr ? GR_Texture_GetEntry(entry->texture_id) : nullptr;
  if (page == nullptr || page->texture == nullptr) return fill;
  fill.texture = page->texture;
  fill.texel = true;
  // The entry's corner in texture coordinates, found by multiplying source pixels by the texel
  // size. For example, source_x 64 on a page with texel_width 1/1024 gives u 0.0625.
  fill.texel_uv = {float(entry->source_x) * page->texel_width,
                   float(entry->source_y) * page->texel_height};
  return fill;
}

// Writes inner vertex index, or fringe vertex index when outer is set, at out. The layout follows
// fill: 16 bytes of position and colour with no texture, otherwise 24 bytes with texture
// coordinates first.
void WriteVertex(const Part& part, const FillTexture& fill, size_t index, bool outer,
                 uint32_t colour, uint8_t* out) {
  const Point p = outer ? part.fringe[index] : part.points[index];
  if (fill.texture == nullptr) {
    auto* v = reinterpret_cast<Vertex16*>(out);
    *v = {p.x, p.y, 0.0f, colour};
    return;
  }
  if (fill.texel) {
    auto* v = reinterpret_cast<Vertex24*>(out);
    *v = {fill.texel_uv.x, fill.texel_uv.y, colour, p.x, p.y, 0.0f};
    return;
  }
  // Texture coordinates come from the untransformed shape point, so the pattern moves with the
  // shape. An outer vertex is pushed out by the same offset times width that FringePoints used, so
  // the pattern runs on across the fringe.
  float sx = (*part.shape_points)[2 * index];
  float sy = (*part.shape_points)[2 * index + 1];
  if (outer) {
    sx += (*part.offsets)[2 * index] * part.width;
    sy += (*part.offsets)[2 * index + 1] * part.width;
  }
  const Point uv = Apply(fill.uv, sx, sy);
  auto* v = reinterpret_cast<Vertex24*>(out);
  *v = {uv.x, uv.y, colour, p.x, p.y, 0.0f};
}

// The fringe triangles, then the fill triangles, in batch runs.
void WritePart(const Part& part, const FillTexture& fill, uint32_t inner, uint32_t outer) {
  // The vertex size doubles as the batch format code: 16 when untextured, 24 when textured.
  const int32_t format = fill.texture == nullptr ? 16 : 24;
  const int32_t stride = format;
  // Work is split into runs so that each allocation stays within BATCH_MAX_VERTS: six vertices per
  // fringe edge and three per triangle.
  const size_t limit = size_t(BATCH_MAX_VERTS);
  if (part.fringe != nullptr) {
    const std::vector<uint16_t>& edges = *part.fringe_edges;
    const size_t count = edges.size() / 2;
    for (size_t first = 0; first < count; first += limit / 6) {
      const size_t run = std::min(limit / 6, count - first);
      // The whole run is allocated up front. Vertices of skipped edges are handed back afterwards
      // with GR_D3D_ReturnVerts.
      auto* out = static_cast<uint8_t*>(
          GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, fill.texture, format, int32_t(run * 6)));
      size_t written = 0;
      for (size_t e = first; e < first + run; ++e) {
        const size_t a = edges[2 * e];
        const size_t b = edges[2 * e + 1];
        // Edges whose ends have no fringe point are left out.
        if (a >= part.fringe_count || b >= part.fringe_count) continue;
        const struct {
          size_t index;
          bool outer;
        } corners[6] = {{a, false}, {b, false}, {a, true}, {a, true}, {b, false}, {b, true}};
        for (const auto& c : corners) {
          WriteVertex(part, fill, c.index, c.outer, c.outer ? outer : inner,
                      out + written * size_t(stride));
          ++written;
        }
      }
      if (written < run * 6) GR_D3D_ReturnVerts(int32_t(run * 6 - written));
    }
  }
  // The fill or line triangles follow the fringe. Each index triple names entries of points; they
  // are written as given, with only inner colours.
  const std::vector<uint16_t>& triangles = *part.triangles;
  const size_t count = triangles.size() / 3;
  for (size_t first = 0; first < count; first += limit / 3) {
    const size_t run = std::min(limit / 3, count - first);
    auto* out = static_cast<uint8_t*>(
        GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, fill.texture, format, int32_t(run * 3)));
    for (size_t k = 0; k < run * 3; ++k) {
      WriteVertex(part, fill, triangles[first * 3 + k], false, inner, out + k * size_t(stride));
    }
  }
}

// Vertices already in the batch are drawn under the states they were
// written for.
void SetAddressing(uint32_t mode) {
  GR_D3D_FlushVerts();
  RenderState_SetSampler(&g_RenderState, 0, SS_ADDRESSU, mode);
  RenderState_SetSampler(&g_RenderState, 0, SS_ADDRESSV, mode);
}

// The texture and coordinate matrix of a gradient or bitmap fill; false
// when the fill has nothing to draw with.
bool TextureOf(const CSprite& sprite, const VectorData& data, const VectorFillStyle& style,
               FillTexture* fill) {
  if (style.kind == VECTOR_FILL_GRADIENT) {
    Matrix uv = style.matrix;
    // Scaling by 1/32768 and then adding 0.5 maps gradient coordinates -16384..16384 onto 0..1.
    // For example, 8192 becomes 0.75.
    const Matrix scale = Scaling(1.0f / 32768.0f, 1.0f / 32768.0f);
    const Matrix centre = Translation(0.5f, 0.5f);
    Matrix_Product(&uv, &uv, &scale);
    Matrix_Product(&uv, &uv, &centre);
    const TexturePageEntry* entry =
        style.entry_index >= 0 ? sprite.vector_entries[style.entry_index] : nullptr;
    const TextureEntry* page = entry != nullptr ? GR_Texture_GetEntry(entry->texture_id) : nullptr;
    if (page != nullptr && page->texture != nullptr) {
      // On a live page entry, 0..1 spans the entry's source size less one texel and is then moved
      // to the entry's corner on the page.
      Matrix map = Scaling(float(entry->source_width - 1) * page->texel_width,
                           float(entry->source_height - 1) * page->texel_height);
      map.m[12] = float(entry->source_x) * page->texel_width;
      map.m[13] = float(entry->source_y) * page->texel_height;
      Matrix_Product(&uv, &uv, &map);
      fill->texture = page->texture;
    } else {
      // Without a live page entry, the gradient's own 0..1 texture from BuildGradientTexture is
      // used.
      fill->texture = style.texture >= 0 ? GR_Texture_GetD3DTexture(style.texture) : nullptr;
    }
    fill->uv = uv;
    // Clamping keeps coordinates outside 0..1 at the end colours instead of repeating the
    // gradient.
    SetAddressing(kAddressClamp);
    return fill->texture != nullptr;
  }
  // A bitmap fill needs the item found at read time; bitmap_index -1, or a fill of any other kind,
  // draws nothing.
  if (style.kind != VECTOR_FILL_BITMAP || style.bitmap_index < 0) return false;
  const VectorItem& bitmap = data.items[size_t(style.bitmap_index)];
  Matrix map{};
  const TexturePageEntry* entry =
      bitmap.entry_index >= 0 ? sprite.vector_entries[bitmap.entry_index] : nullptr;
  const TextureEntry* page = entry != nullptr ? GR_Texture_GetEntry(entry->texture_id) : nullptr;
  if (page != nullptr && page->texture != nullptr && entry->frame_width > 0 &&
      entry->frame_height > 0) {
    // Fill-space bitmap pixels are scaled by source size over frame size onto the entry's cropped
    // region. With a frame 100 wide and a source 50 wide, each bitmap pixel covers half a source
    // pixel.
    map = Scaling(float(entry->source_width) / float(entry->frame_width) * page->texel_width,
                  float(entry->source_height) / float(entry->frame_height) * page->texel_height);
    map.m[12] = float(entry->source_x) * page->texel_width;
    map.m[13] = float(entry->source_y) * page->texel_height;
    fill->texture = page->texture;
  } else if (bitmap.texture >= 0 && bitmap.width > 0 && bitmap.height > 0) {
    // For a standalone texture, coordinates are bitmap pixels divided by the size. For example,
    // pixel 64 of a 128-wide bitmap gives u 0.5.
    map = Scaling(1.0f / float(bitmap.width), 1.0f / float(bitmap.height));
    fill->texture = GR_Texture_GetD3DTexture(bitmap.texture);
  }
  if (fill->texture == nullptr) return false;
  // The fill's matrix comes first, then the map: shape space to bitmap pixels to texture
  // coordinates.
  Matrix_Product(&fill->uv, &style.matrix, &map);
  // fill_flags 0 or 2 repeat the bitmap; any other value clamps it.
  SetAddressing(style.fill_flags == 0 || style.fill_flags == 2 ? kAddressWrap : kAddressClamp);
  return true;
}

// Vertices through the matrix into the table; the fringe points (offset by
// w along the matrix's linear part) into the second.
void TransformPoints(const Matrix& m, const std::vector<float>& in, size_t count, Point* out) {
  for (size_t i = 0; i < count; ++i) out[i] = Apply(m, in[2 * i], in[2 * i + 1]);
}

// Offsets go only through the matrix's linear part (m0, m1, m4, m5), not its translation, because
// they are directions added to points that are already transformed. Since w is in shape units, the
// offset scales with the matrix.
void FringePoints(const Matrix& m, const Point* points, const std::vector<float>& offsets,
                  size_t count, float w, Point* out) {
  for (size_t j = 0; j < count; ++j) {
    const float ox = offsets[2 * j] * w;
    const float oy = offsets[2 * j + 1] * w;
    out[j] = {points[j].x + ox * m.m[0] + oy * m.m[4], points[j].y + ox * m.m[1] + oy * m.m[5]};
  }
}

}  // namespace

// Writes each primitive's fill, then its line, into the batch through matrix. width is the fringe
// width in shape units; fringes false, as for clip shapes, leaves every fringe out.
void CSprite::DrawVectorSubshapes(const VectorItem& shape, const Matrix& matrix, float width,
                                  bool fringes, const VectorDisplayObject& object,
                                  const int32_t draw[4], const int32_t fringe[4]) {
  // Worked out once per shape, because it depends only on the sprite and the shader state.
  const FillTexture untextured = UntexturedFill(*this);
  for (const VectorSubshape& sub : shape.subshapes) {
    for (const VectorPrimitive& p : sub.primitives) {
      if (p.fill_style >= 0 && p.fill_valid && !p.fill_triangles.empty()) {
        const size_t n = p.fill_vertices.size() / 2;
        // A fill with more points than the table is skipped whole with a console line, not cut as
        // lines are.
        if (n > kMaxPoints) {
          DebugOutputConsole->Output("SWF subshape has too many verts!!\n");
          continue;
        }
        TransformPoints(matrix, p.fill_vertices, n, g_FillPoints);
        const size_t nf = p.fill_fringe_offsets.size() / 2;
        const bool with_fringe = fringes && nf > 0;
        if (with_fringe) {
          // This limit is checked only when fringes are drawn; without them, a long fringe list is
          // ignored.
          if (nf > kMaxPoints) {
            DebugOutputConsole->Output("SWF subshape has too many aa verts!!\n");
            continue;
          }
          // Fringe point j is built from inner point j, so the fringe ring sits beside the first
          // nf fill points.
          FringePoints(matrix, g_FillPoints, p.fill_fringe_offsets, nf, width, g_FillFringe);
        }
        const VectorFillStyle& style = sub.fill_styles[size_t(p.fill_style)];
        const Part part{&p.fill_vertices,    &p.fill_fringe_offsets, &p.fill_triangles,
                        &p.fill_fringe_edges, g_FillPoints,
                        with_fringe ? g_FillFringe : nullptr, n, nf, width};
        FillTexture fill;
        // A solid fill draws untextured, with the style colour scaling the draw colour. Gradient
        // and bitmap fills pass no solid colour, so the tinted draw colour modulates the texture.
        // A VECTOR_FILL_NONE style, or a fill TextureOf rejects, draws nothing.
        if (style.kind == VECTOR_FILL_SOLID) {
          WritePart(part, untextured, FillColour(draw, object.multiplier, object.addend, &style.colour),
                    FillColour(fringe, object.multiplier, object.fringe_addend, &style.colour));
        } else if (TextureOf(*this, *vector_data, style, &fill)) {
          WritePart(part, fill, FillColour(draw, object.multiplier, object.addend, nullptr),
                    FillColour(fringe, object.multiplier, object.fringe_addend, nullptr));
        }
      }
      if (p.line_style >= 0 && p.line_valid && !p.line_triangles.empty()) {
        // Lines past the table are cut to it, without a message.
        const size_t n = std::min(p.line_vertices.size() / 2, kMaxPoints);
        const size_t nf = std::min(p.line_fringe_offsets.size() / 2, kMaxPoints);
        TransformPoints(matrix, p.line_vertices, n, g_LinePoints);
        const bool with_fringe = fringes && nf > 0;
        if (with_fringe) {
          FringePoints(matrix, g_LinePoints, p.line_fringe_offsets, nf, width, g_LineFringe);
        }
        // A line always uses its sub-shape's solid line colour and draws untextured.
        const uint32_t colour = sub.line_colours[size_t(p.line_style)];
        const Part part{&p.line_vertices,    &p.line_fringe_offsets, &p.line_triangles,
                        &p.line_fringe_edges, g_LinePoints,
                        with_fringe ? g_LineFringe : nullptr, n, nf, width};
        // A cut table leaves out the triangles that reach past it.
        if (n < p.line_vertices.size() / 2) {
          bool fits = true;
          for (uint16_t i : p.line_triangles) fits = fits && i < n;
          if (!fits) continue;
        }
        WritePart(part, untextured,
                  FillColour(draw, object.multiplier, object.addend, &colour),
                  FillColour(fringe, object.multiplier, object.fringe_addend, &colour));
      }
    }
  }
}

// Draws one display object's shape with the object's matrix combined with the sprite transform. An
// invisible object, or one naming no item, draws nothing.
void CSprite::DrawVectorShape(const VectorDisplayObject& object, const Matrix& sprite_transform,
                              bool fringes, const int32_t draw[4], const int32_t fringe[4]) {
  if (object.visible == 0 || object.item < 0) return;
  Matrix matrix;
  Matrix_Multiply(&matrix, &object.matrix, &sprite_transform);
  float width = 1.0f;
  if (fringes) {
    // The fringe is about one pixel on screen whatever the scale.
    Matrix screen;
    Matrix_Multiply(&screen, &matrix, &g_Transforms[MATRIX_WORLD_VIEW_PROJECTION]);
    int32_t rw = 0;
    int32_t rh = 0;
    GR_D3D_GetRenderSize(&rw, &rh);
    // Maps a shape-space point through world-view-projection, divides by w (a w of 0 counts as 1)
    // and scales by half the render size. The difference between two results is therefore in
    // pixels.
    auto pixel = [&](float x, float y) {
      const float* m = screen.m;
      const float px = x * m[0] + y * m[4] + m[12];
      const float py = x * m[1] + y * m[5] + m[13];
      float pw = x * m[3] + y * m[7] + m[15];
      if (pw == 0.0f) pw = 1.0f;
      return Point{px / pw * 0.5f * float(rw), py / pw * 0.5f * float(rh)};
    };
    const Point o = pixel(0, 0);
    const Point ux = pixel(1, 0);
    const Point uy = pixel(0, 1);
    // The longer of the two unit-axis steps sets the width: 2/length shape units times the
    // antialias level. A unit step of 0.1 pixel gives 20 units at level 1; a step of length 0
    // falls back to 1.
    const float lx = std::hypot(ux.x - o.x, ux.y - o.y);
    const float ly = std::hypot(uy.x - o.x, uy.y - o.y);
    const float length = std::max(lx, ly);
    width = (length > 0.0f ? 2.0f / length : 1.0f) * g_DrawState.vector_antialias_level;
  }
  const VectorItem& shape = vector_data->items[size_t(object.item)];
  DrawVectorSubshapes(shape, matrix, width, fringes, object, draw, fringe);
}

// Draws one timeline frame at x, y. It builds the sprite transform, walks the frame's display list
// while keeping clip layers in the stencil buffer, then puts back the sampler and render states it
// changed.
void CSprite::DrawVector(int32_t frame, float xorigin, float yorigin, float x, float y,
                         float xscale, float yscale, float rotation, uint32_t colour,
                         float alpha) {
  if (vector_data == nullptr || vector_data->timeline.frame_count < 1) return;
  const VectorTimeline& timeline = vector_data->timeline;
  const VectorFrame& current =
      timeline.frames[size_t(Sprite_WrapFrame(frame, timeline.frame_count))];
  RenderStateRecord* rs = &g_RenderState;
  // These are saved first because TextureOf and the clip code change them. Indices 4 and 5 of
  // saved, colour write and depth write, are also put back after each clip shape.
  const uint32_t saved_u = RenderState_GetSampler(rs, 0, SS_ADDRESSU);
  const uint32_t saved_v = RenderState_GetSampler(rs, 0, SS_ADDRESSV);
  const int32_t saved_states[] = {RS_STENCILREF,  RS_STENCILENABLE,    RS_STENCILFUNC,
                                  RS_STENCILPASS, RS_COLORWRITEENABLE, RS_ZWRITEENABLE};
  uint32_t saved[6];
  for (int i = 0; i < 6; ++i) saved[i] = RenderState_Get(rs, saved_states[i]);

  float a = alpha * 255.0f;
  // alpha is a 0..1 value. 0.5 gives 127 after truncation, and NaN gives 0 because both
  // comparisons fail.
  const int32_t alpha_byte = a > 255.0f ? 255 : a > 0.0f ? int32_t(a) : 0;
  // colour is read as R, G, B from the low byte up. The fringe copy has alpha 0, so fringes fade
  // to transparent.
  DrawColours colours{{int32_t(colour & 0xFF), int32_t((colour >> 8) & 0xFF),
                       int32_t((colour >> 16) & 0xFF), alpha_byte},
                      {int32_t(colour & 0xFF), int32_t((colour >> 8) & 0xFF),
                       int32_t((colour >> 16) & 0xFF), 0}};

  // The origin is multiplied by 20 to reach the block's twips, and the scale of 0.05 brings twips
  // back to pixels before rotation and placement. For example, origin 10 shifts the shape by -200
  // twips, which is -10 pixels after scaling.
  Matrix transform = Translation(-xorigin * 20.0f, -yorigin * 20.0f);
  const Matrix scale = Scaling(0.05f * xscale, 0.05f * yscale);
  Matrix rotate;
  Matrix_BuildRotationZ(&rotate, rotation);
  const Matrix place = Translation(x, y);
  Matrix_Product(&transform, &transform, &scale);
  Matrix_Product(&transform, &transform, &rotate);
  Matrix_Product(&transform, &transform, &place);

  const bool fringes = g_DrawState.vector_antialias;
  // Clips in the order they began; the stack grows once and is kept.
  static std::vector<const VectorDisplayObject*> clips;
  clips.clear();
  // The number of open clips, which is also the stencil value a pixel must hold to be inside all
  // of them.
  int32_t level = 0;
  // The batch is drawn before every change of state, so what is in it is
  // drawn under the states it was written for.
  auto end_clip = [&](const VectorDisplayObject* clip) {
    GR_D3D_FlushVerts();
    RenderState_Set(rs, RS_STENCILFUNC, kCompareAlways);
    RenderState_Set(rs, RS_STENCILPASS, kStencilDecrement);
    RenderState_Set(rs, RS_COLORWRITEENABLE, 0);
    RenderState_Set(rs, RS_ZWRITEENABLE, 0);
    DrawVectorShape(*clip, transform, false, colours.draw, colours.fringe);
    GR_D3D_FlushVerts();
    --level;
    RenderState_Set(rs, RS_STENCILREF, uint32_t(level));
    RenderState_Set(rs, RS_STENCILFUNC, kCompareEqual);
    RenderState_Set(rs, RS_STENCILPASS, kStencilKeep);
    RenderState_Set(rs, RS_COLORWRITEENABLE, saved[4]);
    RenderState_Set(rs, RS_ZWRITEENABLE, saved[5]);
  };
  for (const VectorDisplayObject& object : current.objects) {
    // Clips whose clip_depth is below this object's depth have ended. They are checked from the
    // latest back, so stencil layers come off in reverse order.
    for (size_t k = clips.size(); k-- > 0;) {
      if (clips[k]->clip_depth < object.depth) {
        end_clip(clips[k]);
        clips.erase(clips.begin() + std::ptrdiff_t(k));
      }
    }
    // A clip object is never drawn visibly. Its shape only increments the stencil, and later
    // objects pass only where the stencil equals the new level. Its fringe is off, so the mask has
    // a hard edge.
    if (object.clip_depth > 0) {
      clips.push_back(&object);
      GR_D3D_FlushVerts();
      RenderState_Set(rs, RS_STENCILENABLE, 1);
      RenderState_Set(rs, RS_STENCILFUNC, kCompareAlways);
      RenderState_Set(rs, RS_STENCILPASS, kStencilIncrement);
      RenderState_Set(rs, RS_COLORWRITEENABLE, 0);
      RenderState_Set(rs, RS_ZWRITEENABLE, 0);
      ++level;
      DrawVectorShape(object, transform, false, colours.draw, colours.fringe);
      GR_D3D_FlushVerts();
      RenderState_Set(rs, RS_STENCILREF, uint32_t(level));
      RenderState_Set(rs, RS_STENCILFUNC, kCompareEqual);
      RenderState_Set(rs, RS_STENCILPASS, kStencilKeep);
      RenderState_Set(rs, RS_COLORWRITEENABLE, saved[4]);
      RenderState_Set(rs, RS_ZWRITEENABLE, saved[5]);
      continue;
    }
    // Once no clip is open, the stencil test is switched off, so ordinary objects draw everywhere.
    // The batch is flushed only when the state actually changes.
    if (clips.empty() && RenderState_Get(rs, RS_STENCILENABLE) != 0) {
      GR_D3D_FlushVerts();
      RenderState_Set(rs, RS_STENCILENABLE, 0);
    }
    DrawVectorShape(object, transform, fringes, colours.draw, colours.fringe);
  }
  // Clips still open at the end of the list are undone, latest first.
  for (size_t k = clips.size(); k-- > 0;) end_clip(clips[k]);
  clips.clear();
  GR_D3D_FlushVerts();
  for (int i = 0; i < 6; ++i) RenderState_Set(rs, saved_states[i], saved[i]);
  RenderState_SetSampler(rs, 0, SS_ADDRESSU, saved_u);
  RenderState_SetSampler(rs, 0, SS_ADDRESSV, saved_v);
}

// Draws copies of the frame in a grid over the region, one DrawVector per cell, without rotation.
// An untiled axis keeps a single copy.
void CSprite::DrawVectorTiled(int32_t frame, float x, float y, float xscale, float yscale,
                              bool htiled, bool vtiled, float left, float top, float region_width,
                              float region_height, uint32_t colour, float alpha) {
  // A zero scale gives a zero-sized cell, so nothing is drawn.
  if (xscale == 0.0f || yscale == 0.0f) return;
  const float cell_w = std::fabs(xscale) * float(width);
  const float cell_h = std::fabs(yscale) * float(height);
  // The offset from the copy's position to its left edge. When the sprite is mirrored, the cell
  // width is added so that x minus ox is still the left edge.
  const float ox = float(x_origin) * xscale + (xscale < 0.0f ? cell_w : 0.0f);
  const float oy = float(y_origin) * yscale + (yscale < 0.0f ? cell_h : 0.0f);
  // An axis that is not tiled keeps the copy at the given position.
  auto start = [](float position, float region, float origin, float cell, bool tiled) {
    // An untiled axis, or a cell size that is not positive (NaN included), keeps the given
    // position.
    if (!tiled || !(cell > 0.0f)) return position;
    // Finds the first copy whose left edge is at or before the region's edge. With cell 100,
    // region left 0, position 250 and offset 0, the remainder 50 becomes -50, so copies start at
    // -50.
    float s = Math_FModPositive(position - region - origin, cell);
    if (s > 0.0f) s -= cell;
    return s + origin + region;
  };
  const float sx = start(x, left, ox, cell_w, htiled);
  const float sy = start(y, top, oy, cell_h, vtiled);
  const int32_t columns =
      htiled && cell_w > 0.0f ? std::min(Vector_Truncate(std::ceil(region_width / cell_w)), INT32_MAX - 1) + 1 : 1;
  const int32_t rows =
      vtiled && cell_h > 0.0f ? std::min(Vector_Truncate(std::ceil(region_height / cell_h)), INT32_MAX - 1) + 1 : 1;
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      DrawVector(frame, float(x_origin), float(y_origin), sx + float(c) * cell_w,
                 sy + float(r) * cell_h, xscale, yscale, 0.0f, colour, alpha);
    }
  }
}
