// The tiled nine-slice path: the geometry cache of every slice (stretched,
// repeated, mirrored, drawn once or hidden), rebuilt when a key changes,
// and drawn from the cache in runs the batch can take.
#include <algorithm>
#include <cmath>

#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/nine_slice.h"
#include "runner/graphics/sprites/nine_slice_layout.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"

namespace {

// More tiles than this in one slice (a huge size over a tiny source) are
// not drawn: the cache would need gigabytes.
constexpr double kMaxTilesPerSlice = 1 << 20;

// One axis of a slice: source [s0, s1) in the frame, destination [d0, d1).
struct Axis {
  float s0, s1, d0, d1;
};

// The source clipped to the stored image [c, c + size) and shifted into
// it, the destination moved in proportion. False when nothing is left.
bool ClipStretched(Axis a, float c, float size, Axis* out) {
  const float span = a.s1 - a.s0;
  const float destination = a.d1 - a.d0;
  if (a.s0 < c) {
    a.d0 += (c - a.s0) / span * destination;
    a.s0 = c;
    if (!(a.d0 < a.d1)) return false;
  }
  a.s0 -= c;
  a.s1 -= c;
  if (a.s0 >= size) return false;
  if (a.s1 > size) {
    a.d1 -= (a.s1 - size) / span * destination;
    a.s1 = size;
    if (!(a.d1 > a.d0)) return false;
  }
  *out = a;
  return true;
}

// One tile's run along an axis: destination [from, to) and texture
// coordinates [t0, t1) (reversed when mirrored).
struct Run {
  float from, to, t0, t1;
};

// The tiles along one axis of a tiled slice; false when the stored image
// leaves nothing of the source.
bool TileRuns(const Axis& a, float c, float size, float texel, float page_start, int32_t mode,
              Run* runs, int32_t* count, int32_t limit) {
  const float tile = a.s1 - a.s0;
  // The stored part of one tile, as offsets from the tile's start.
  const float fs = std::max(0.0f, c - a.s0);
  const float fe = std::min(tile, c + size - a.s0);
  if (!(fe > fs)) return false;
  const float u0 = (a.s0 + fs - c + page_start) * texel;
  const float u1 = (a.s0 + fe - c + page_start) * texel;
  const bool repeats = mode == NINESLICE_REPEAT || mode == NINESLICE_MIRROR;
  const int32_t n =
      repeats ? int32_t(std::min<double>(std::ceil((a.d1 - a.d0) / tile), limit)) : 1;
  *count = 0;
  for (int32_t i = 0; i < n; ++i) {
    const float base = a.d0 + float(i) * tile;
    const bool mirrored = mode == NINESLICE_MIRROR && (i & 1) != 0;
    Run run = mirrored ? Run{base + tile - fe, base + tile - fs, u1, u0}
                       : Run{base + fs, base + fe, u0, u1};
    if (run.from >= a.d1) continue;
    if (run.to > a.d1) {
      run.t1 = run.t0 + (run.t1 - run.t0) * (a.d1 - run.from) / (run.to - run.from);
      run.to = a.d1;
    }
    runs[(*count)++] = run;
  }
  return true;
}

void AddQuad(NineSliceGeometry& g, const Run& x, const Run& y) {
  g.AddVertex(x.from, y.from, x.t0, y.t0);
  g.AddVertex(x.to, y.from, x.t1, y.t0);
  g.AddVertex(x.from, y.to, x.t0, y.t1);
  g.AddVertex(x.from, y.to, x.t0, y.t1);
  g.AddVertex(x.to, y.from, x.t1, y.t0);
  g.AddVertex(x.to, y.to, x.t1, y.t1);
}

// The slice's mode by row and column; corners always stretch.
int32_t SliceMode(const int32_t modes[NINESLICE_PARTS], int32_t row, int32_t column) {
  enum { kLeft, kTop, kRight, kBottom, kCentre };
  static constexpr int32_t kPart[3][3] = {
      {-1, kTop, -1}, {kLeft, kCentre, kRight}, {-1, kBottom, -1}};
  const int32_t part = kPart[row][column];
  return part < 0 ? NINESLICE_STRETCH : modes[part];
}

}  // namespace

void CNineSliceData::BuildGeometry(float width, float height, int32_t frame,
                                   const CSprite* sprite) {
  const NineSliceLayout layout = NineSlice_Layout(this, sprite, width, height);
  cache_width = width;
  cache_height = height;
  cache_frame = frame;
  cache_sprite = sprite->sprite_index;
  cache_origin_x = layout.origin_x;
  cache_origin_y = layout.origin_y;
  geometry.count = 0;
  changed = false;
  NineSliceFrame place;
  if (!NineSlice_Frame(sprite, frame, &place)) return;
  float dx[4];
  float dy[4];
  NineSlice_Destination(layout.source_x, layout.fx, dx);
  NineSlice_Destination(layout.source_y, layout.fy, dy);
  const TextureEntry* texture = place.texture;
  for (int32_t row = 0; row < 3; ++row) {
    for (int32_t column = 0; column < 3; ++column) {
      const int32_t mode = SliceMode(tile_modes, row, column);
      const Axis ax = {layout.source_x[column], layout.source_x[column + 1], dx[column],
                       dx[column + 1]};
      const Axis ay = {layout.source_y[row], layout.source_y[row + 1], dy[row], dy[row + 1]};
      if (mode == NINESLICE_HIDE || !(ax.s1 > ax.s0) || !(ay.s1 > ay.s0) ||
          ax.s1 < place.cx || ay.s1 < place.cy) {
        continue;
      }
      if (mode == NINESLICE_STRETCH) {
        Axis cx;
        Axis cy;
        if (!ClipStretched(ax, place.cx, place.cw, &cx) ||
            !ClipStretched(ay, place.cy, place.ch, &cy)) {
          continue;
        }
        const Run rx = {cx.d0, cx.d1, (cx.s0 + place.sx) * texture->texel_width,
                        (cx.s1 + place.sx) * texture->texel_width};
        const Run ry = {cy.d0, cy.d1, (cy.s0 + place.sy) * texture->texel_height,
                        (cy.s1 + place.sy) * texture->texel_height};
        AddQuad(geometry, rx, ry);
        continue;
      }
      const double columns = std::ceil(double(ax.d1 - ax.d0) / double(ax.s1 - ax.s0));
      const double rows = std::ceil(double(ay.d1 - ay.d0) / double(ay.s1 - ay.s0));
      const bool repeats = mode == NINESLICE_REPEAT || mode == NINESLICE_MIRROR;
      if (repeats && !(columns * rows <= kMaxTilesPerSlice)) continue;
      const int32_t limit_x = repeats ? int32_t(std::max(columns, 1.0)) : 1;
      const int32_t limit_y = repeats ? int32_t(std::max(rows, 1.0)) : 1;
      Run* runs_x = new Run[size_t(limit_x)];
      Run* runs_y = new Run[size_t(limit_y)];
      int32_t nx = 0;
      int32_t ny = 0;
      if (TileRuns(ax, place.cx, place.cw, texture->texel_width, place.sx, mode, runs_x, &nx,
                   limit_x) &&
          TileRuns(ay, place.cy, place.ch, texture->texel_height, place.sy, mode, runs_y, &ny,
                   limit_y)) {
        for (int32_t j = 0; j < ny; ++j) {
          for (int32_t k = 0; k < nx; ++k) AddQuad(geometry, runs_x[k], runs_y[j]);
        }
      }
      delete[] runs_x;
      delete[] runs_y;
    }
  }
}

void CNineSliceData::DrawTiled(float x, float y, float width, float height, float rotation,
                               uint32_t colour, float alpha, int32_t frame,
                               const CSprite* sprite) {
  if (changed || width != cache_width || height != cache_height || frame != cache_frame ||
      sprite->sprite_index != cache_sprite) {
    BuildGeometry(width, height, frame, sprite);
  }
  DrawCached(x, y, rotation, colour, alpha, frame, sprite);
}

void CNineSliceData::DrawCached(float x, float y, float rotation, uint32_t colour, float alpha,
                                int32_t frame, const CSprite* sprite) {
  NineSliceFrame place;
  if (geometry.count == 0 || !NineSlice_Frame(sprite, frame, &place)) return;
  NineSliceLayout origin = {};
  origin.origin_x = cache_origin_x;
  origin.origin_y = cache_origin_y;
  const NineSliceTransform transform = NineSlice_Transform(x, y, rotation, origin);
  const uint32_t c = Draw_AlphaByte(alpha) << 24 | (colour & 0xFFFFFF);
  const float z = Draw_GetDepth();
  const int32_t run_limit = GR_D3D_GetMaxBatchVerts() / 3 * 3;
  for (int32_t first = 0; first < geometry.count;) {
    const int32_t n = std::min(run_limit, geometry.count - first);
    auto* out = static_cast<Vertex24*>(
        GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, place.texture->texture, 24, n));
    for (int32_t i = 0; i < n; ++i) {
      const float* p = geometry.positions + 2 * (first + i);
      const float* t = geometry.uvs + 2 * (first + i);
      float px;
      float py;
      transform.Apply(p[0], p[1], &px, &py);
      out[i] = {t[0], t[1], c, px, py, z};
    }
    first += n;
  }
}
