// Tiled quads: a texture repeated over a region as one fan per tile, and a
// page entry repeated over the visible rectangle in large vertex blocks.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/quad_writer.h"
#include "runner/graphics/sprites/texture_quads.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"
#include "runner/render/view_projection.h"

namespace {

// The first tile start at or after which a tile can touch `from`: the
// position rounded, taken back by whole steps to at most 0 and then stepped
// forward while the tile after it still lies before `from`.
double FirstTile(double position, int64_t step, double from) {
  const double start = std::nearbyint(position);
  const double r = std::fmod(start, double(step));  // the sign of start
  double first = r <= 0.0 ? r : r - double(step);
  if (from > first + double(step)) {
    first += double(step) * (std::ceil((from - first) / double(step)) - 1.0);
    while (from > first + double(step)) first += double(step);
  }
  return first;
}

// A tile step: w x scale toward zero; 0 when it is not a usable number.
int64_t TileStep(float size, float scale) {
  const double step = double(size) * double(scale);
  if (!(step >= 1.0) || step > double(INT32_MAX)) return 0;
  return int64_t(step);
}

}  // namespace

bool GR_Texture_DrawTiled(int32_t id, float xorigin, float yorigin, float x, float y,
                          float xscale, float yscale, bool htiled, bool vtiled, float left,
                          float top, float width, float height, uint32_t colour, float alpha) {
  const TextureEntry* texture = GR_Texture_GetEntry(id);
  if (texture == nullptr) return false;
  const float w = texture->width;
  const float h = texture->height;
  const int64_t tw = TileStep(w, xscale);
  const int64_t th = TileStep(h, yscale);
  if (tw <= 0 || th <= 0) return false;
  const double right = double(left) + width;
  const double bottom = double(top) + height;
  if (!std::isfinite(right) || !std::isfinite(bottom) || !std::isfinite(x) ||
      !std::isfinite(y)) {
    return true;
  }
  const float x0 = -xorigin * xscale;
  const float x1 = w * xscale - xorigin * xscale;
  const float y0 = -yorigin * yscale;
  const float y1 = h * yscale - yorigin * yscale;
  const float u1 = w * texture->texel_width;
  const float v1 = h * texture->texel_height;
  const uint32_t c = Quad_ColourRounded(colour, alpha);
  const float z = Draw_GetDepth();
  const double first_x = htiled ? FirstTile(x, tw, left) : std::nearbyint(x);
  const double first_y = vtiled ? FirstTile(y, th, top) : std::nearbyint(y);
  // As for page entries: a region of more tiles than int32 vertex counts
  // can hold is not drawn.
  const double columns = htiled ? std::ceil((right - first_x) / double(tw)) : 1.0;
  const double rows = vtiled ? std::ceil((bottom - first_y) / double(th)) : 1.0;
  if (columns * rows * 4.0 > double(INT32_MAX)) return true;
  for (double column = first_x; column < right; column += double(tw)) {
    for (double row = first_y; row < bottom; row += double(th)) {
      const float cx = float(column);
      const float cy = float(row);
      auto* v = static_cast<Vertex24*>(
          GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_FAN, texture->texture, 24, 4));
      v[0] = {0.0f, 0.0f, c, cx + x0, cy + y0, z};
      v[1] = {u1, 0.0f, c, cx + x1, cy + y0, z};
      v[2] = {u1, v1, c, cx + x1, cy + y1, z};
      v[3] = {0.0f, v1, c, cx + x0, cy + y1, z};
      if (!vtiled) break;
    }
    if (!htiled) break;
  }
  return true;
}

bool GR_PageEntry_DrawTiled(TexturePageEntry* entry, float xorigin, float yorigin, float x,
                            float y, float xscale, float yscale, bool htiled, bool vtiled,
                            uint32_t colour, float alpha) {
  if (entry == nullptr || xscale < 0.0001f || yscale < 0.0001f) return false;
  const TextureEntry* texture = Quad_PageTexture(entry);
  if (texture == nullptr) return false;
  if (!htiled && !vtiled) {
    return GR_PageEntry_DrawTransformed(entry, xorigin, yorigin, x, y, xscale, yscale, 0.0f,
                                        colour, alpha);
  }
  GR_D3D_UpdateViewBounds();
  const ViewState& view = g_ViewState;
  const double fw = double(entry->frame_width) * xscale;
  const double fh = double(entry->frame_height) * yscale;
  if (!(fw > 0.0) || !(fh > 0.0)) return true;
  double left = x;
  double top = y;
  double columns = 1.0;
  double rows = 1.0;
  if (htiled) {
    const double l = view.visible_left;
    columns = std::trunc((double(view.visible_right) - l + fw - 1.0) / fw + 2.0);
    left = std::fmod(double(x) - l, fw) + l - fw;
  }
  if (vtiled) {
    const double t = view.visible_top;
    rows = std::trunc((double(view.visible_bottom) - t + fh - 1.0) / fh + 2.0);
    top = std::fmod(double(y) - t, fh) + t - fh;
  }
  // A tile count the batch could not take in int32 vertex counts is not
  // drawn (scales near 0.0001 over a wide view ask for billions of tiles).
  if (!(columns >= 1.0) || !(rows >= 1.0) || columns * rows * 6.0 > double(INT32_MAX) ||
      !std::isfinite(left) || !std::isfinite(top)) {
    return true;
  }
  const float tile_w = float(entry->target_width) * xscale;
  const float tile_h = float(entry->target_height) * yscale;
  const float u0 = float(entry->source_x) * texture->texel_width;
  const float v0 = float(entry->source_y) * texture->texel_height;
  const float u1 = float(entry->source_x + entry->source_width) * texture->texel_width;
  const float v1 = float(entry->source_y + entry->source_height) * texture->texel_height;
  const uint32_t* quad = Draw_GetQuadColours(colour, alpha);
  // By vertex index, not by the vertex's own corner.
  const uint32_t colours[6] = {quad[0], quad[1], quad[2], quad[2], quad[3], quad[0]};
  const float z = Draw_GetDepth();
  const int64_t column_count = int64_t(columns);
  const int64_t total = column_count * int64_t(rows) * 6;
  const int64_t batch_limit = GR_D3D_GetMaxBatchVerts();
  int64_t tile = 0;
  for (int64_t written = 0; written < total;) {
    int64_t block = std::min(total - written, batch_limit);
    if (block > 6) block -= block % 6;
    auto* v = static_cast<Vertex24*>(
        GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, texture->texture, 24, int32_t(block)));
    for (int64_t k = 0; k < block; k += 6, ++tile) {
      const int64_t row = tile / column_count;
      const int64_t column = tile % column_count;
      const float l = float(left + entry->target_x * double(xscale) + double(column) * fw);
      const float t = float(top + entry->target_y * double(yscale) + double(row) * fh);
      const float r = l + tile_w;
      const float b = t + tile_h;
      // Bottom-left, top-left, top-right, top-right, bottom-right,
      // bottom-left.
      v[k + 0] = {u0, v1, colours[0], l, b, z};
      v[k + 1] = {u0, v0, colours[1], l, t, z};
      v[k + 2] = {u1, v0, colours[2], r, t, z};
      v[k + 3] = {u1, v0, colours[3], r, t, z};
      v[k + 4] = {u1, v1, colours[4], r, b, z};
      v[k + 5] = {u0, v1, colours[5], l, b, z};
    }
    written += block;
  }
  return true;
}
