// Drawing one line of glyphs: texture fonts as quads on the font's page,
// sprite fonts as sprite frames; one colour or a four-corner gradient
// across the whole line; plain or scaled and rotated.
#include <algorithm>
#include <cmath>

#include "runner/graphics/drawing/colour.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/font.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/graphics/sprites/texture_quads.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"

namespace {

// Degrees to radians, pi / 180.
constexpr float kDegreesToRadians = 0.017453292f;

// The four corner colours of the one-colour runs.
void RunColours(uint32_t colour, float alpha, uint32_t out[4]) {
  // The alpha byte goes in the top 8 bits over the colour's low 24 bits. With corner_id set, bit 0
  // and bit 16 carry the corner number: 0 has both clear, 1 has bit 0, 2 has bit 16, 3 has both.
  const uint32_t c = (Draw_AlphaByte(alpha) << 24) | colour;
  if (!g_DrawState.corner_id) {
    out[0] = out[1] = out[2] = out[3] = c;
    return;
  }
  out[0] = c & ~0x10001u;
  out[1] = (c & ~0x10001u) + 1;
  out[2] = (c & ~1u) | 0x10000;
  out[3] = c | 0x10001;
}

// The texture rectangle of a glyph's box (grown by a pixel each side).
struct GlyphUV {
  float u0, v0, u1, v1;
};

// Six vertices of one glyph quad; false when the batch gives none.
bool WriteGlyph(D3DTexture* texture, const float xs[4], const float ys[4], const GlyphUV& uv,
                const uint32_t colours[4]) {
  // Six 24-byte vertices make two triangles, 0-1-2 and 2-3-0, over the corners in the order
  // top-left, top-right, bottom-right, bottom-left. That same order is used for xs, ys and
  // colours.
  auto* v = static_cast<Vertex24*>(GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, texture, 24, 6));
  if (v == nullptr) return false;
  const float z = Draw_GetDepth();
  const float us[4] = {uv.u0, uv.u1, uv.u1, uv.u0};
  const float vs[4] = {uv.v0, uv.v0, uv.v1, uv.v1};
  static constexpr int32_t kOrder[6] = {0, 1, 2, 2, 3, 0};
  for (int32_t i = 0; i < 6; ++i) {
    const int32_t k = kOrder[i];
    v[i] = {us[k], vs[k], colours[k], xs[k], ys[k], z};
  }
  return true;
}

// The gradient fractions of a glyph; a line without width takes the first
// colour throughout.
void Fractions(float done, float advance, float total, float* f0, float* f1) {
  // For example, done 20, advance 10 and total 100 give f0 = 0.2 and f1 = 0.3.
  if (total == 0.0f) {
    *f0 = *f1 = 0.0f;
    return;
  }
  *f0 = done / total;
  *f1 = (done + advance) / total;
}

void GradientColours(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float f0, float f1,
                     uint32_t out[4]) {
  // The top edge blends c1 toward c2 and the bottom edge c4 toward c3, both by the glyph's
  // fractions along the line.
  out[0] = Colour_Merge(c1, c2, f0);
  out[1] = Colour_Merge(c1, c2, f1);
  out[2] = Colour_Merge(c4, c3, f1);
  out[3] = Colour_Merge(c4, c3, f0);
}

}  // namespace

// A font on a texture page draws from that page's texture, and any other font from its own
// texture_id. Gives null when the texture table has no entry.
D3DTexture* CFontBL::RunTexture(float* texel_w, float* texel_h) const {
  const TextureEntry* entry =
      GR_Texture_GetEntry(page_entry != nullptr ? page_entry->texture_id : texture_id);
  if (entry == nullptr) return nullptr;
  *texel_w = entry->texel_width;
  *texel_h = entry->texel_height;
  return entry->texture;
}

namespace {

GlyphUV GlyphCoordinates(const TexturePageEntry* page, const FontGlyph* g, float inset, float tw,
                         float th) {
  // Without a page, inset is not applied to the coordinates. For example, a glyph at x 10 with w 5
  // spans u from 9 * tw to 17 * tw.
  if (page == nullptr) {
    return {float(g->x - 1) * tw, float(g->y - 1) * th, float(g->x - 1 + g->w + 2) * tw,
            float(g->y - 1 + g->h + 2) * th};
  }
  // On a page, the glyph box is offset by the page entry's source position and widened by inset on
  // each side.
  const float sx = float(page->source_x + g->x - 1);
  const float sy = float(page->source_y + g->y - 1);
  return {(sx - inset) * tw, (sy - inset) * th, (sx + float(g->w + 2) + inset) * tw,
          (sy + float(g->h + 2) + inset) * th};
}

}  // namespace

// Characters without a glyph are skipped and do not move the pen. For sprite fonts, spaces only
// advance, and g->w is the frame to draw.
void CFontBL::DrawRun(float x, float y, const uint32_t* run, uint32_t colour, float alpha) {
  // Drawing starts ascender_offset scaled pixels above y.
  const float top_y = y - float(ascender_offset) * y_scale;
  if (sprite >= 0) {
    CSprite* s = Sprite_Get(sprite);
    if (s == nullptr) return;
    for (; *run != 0; ++run) {
      const FontGlyph* g = FindGlyph(*run);
      if (g == nullptr) continue;
      if (*run != ' ') {
        s->DrawExt(float(g->w), x + float(g->offset) * x_scale, top_y, x_scale, y_scale, 0.0f,
                   colour, alpha);
      }
      x += float(g->shift) * x_scale;
    }
    return;
  }
  uint32_t colours[4];
  // The corner colours are worked out once per line, since every glyph shares them.
  RunColours(colour, alpha, colours);
  for (; *run != 0; ++run) {
    const FontGlyph* g = FindGlyph(*run);
    if (g == nullptr) continue;
    // Looking a glyph up may fill a cache cell: the texture is read after.
    float tw = 0.0f;
    float th = 0.0f;
    D3DTexture* texture = RunTexture(&tw, &th);
    // A missing texture, or a batch that gives no vertices, ends the line at that glyph; the
    // glyphs before it are already written.
    if (texture == nullptr) return;
    // The quad starts one pixel left and above the glyph to match the one-pixel border of its
    // texture box, then grows by inset.
    const float left = x + float(g->offset) * x_scale - 1.0f;
    const float top = top_y - 1.0f;
    const float right = left + inset + float(g->w + 2) * x_scale;
    const float bottom = top + inset + float(g->h + 2) * y_scale;
    const float xs[4] = {left - inset, right, right, left - inset};
    const float ys[4] = {top - inset, top - inset, bottom, bottom};
    if (!WriteGlyph(texture, xs, ys, GlyphCoordinates(page_entry, g, inset, tw, th), colours)) {
      return;
    }
    x += float(g->shift) * x_scale;
  }
}

void CFontBL::DrawRunColour(float x, float y, const uint32_t* run, uint32_t c1, uint32_t c2,
                            uint32_t c3, uint32_t c4, float alpha) {
  // The whole line's width is the gradient's span. Each glyph gets a slice of it, from the width
  // already drawn to that plus its own advance.
  const auto total = float(StringWidth(run));
  const float top_y = y - float(ascender_offset) * y_scale;
  CSprite* s = sprite >= 0 ? Sprite_Get(sprite) : nullptr;
  // A sprite font whose sprite is gone draws nothing.
  if (sprite >= 0 && s == nullptr) return;
  float done = 0.0f;
  for (; *run != 0; ++run) {
    const FontGlyph* g = FindGlyph(*run);
    if (g == nullptr) continue;
    const float advance = float(g->shift) * x_scale;
    float f0, f1;
    Fractions(done, advance, total, &f0, &f1);
    uint32_t c[4];
    GradientColours(c1, c2, c3, c4, f0, f1, c);
    if (s != nullptr) {
      if (*run != ' ') {
        s->DrawGeneral(g->w, 0.0f, 0.0f, float(s->width), float(s->height),
                       x + float(g->offset) * x_scale, top_y, x_scale, y_scale, 0.0f, c[0], c[1],
                       c[2], c[3], alpha);
      }
    } else if (page_entry != nullptr) {
      GR_PageEntry_DrawGeneral(page_entry, float(g->x - 1), float(g->y - 1), float(g->w + 2),
                               float(g->h + 2), float(g->offset) + x - 1.0f, top_y - 1.0f,
                               x_scale, y_scale, 0.0f, c[0], c[1], c[2], c[3], alpha);
    } else {
      GR_Texture_DrawGeneral(texture_id, float(g->x - 1), float(g->y - 1), float(g->w + 2),
                             float(g->h + 2), float(g->offset) + x - 1.0f, top_y - 1.0f, 1.0f,
                             1.0f, 0.0f, c[0], c[1], c[2], c[3], alpha);
    }
    x += advance;
    done += advance;
  }
}

void CFontBL::DrawRunTransformed(float x, float y, const uint32_t* run, float xscale,
                                 float yscale, float angle, uint32_t colour, float alpha) {
  uint32_t colours[4];
  RunColours(colour, alpha, colours);
  CSprite* s = sprite >= 0 ? Sprite_Get(sprite) : nullptr;
  if (sprite >= 0 && s == nullptr) return;
  // Angles under 0.001 degrees in size take the plain path.
  const bool rotated = std::fabs(angle) >= 0.001f;
  float sn = 0.0f;
  float cs = 1.0f;
  if (rotated) {
    const float a = angle * kDegreesToRadians;
    sn = std::sin(a);
    cs = std::cos(a);
    // The ascender is moved along the rotated vertical, (sin, cos) times yscale.
    x -= sn * yscale * float(ascender_offset);
    y -= cs * yscale * float(ascender_offset);
  } else {
    y -= float(ascender_offset) * yscale;
  }
  // The pen advances along (cos, -sin) scaled by xscale. For example, at 90 degrees each glyph
  // moves the pen up by shift * xscale.
  const float sx = sn * xscale;
  const float cx = cs * xscale;
  for (; *run != 0; ++run) {
    const FontGlyph* g = FindGlyph(*run);
    if (g == nullptr) continue;
    const auto offset = float(g->offset);
    const auto shift = float(g->shift);
    if (s != nullptr) {
      if (*run != ' ') {
        if (rotated) {
          s->DrawExt(float(g->w), x + offset * cx, y - offset * sx, xscale, yscale, angle,
                     colour, alpha);
        } else {
          s->DrawExt(float(g->w), x + offset * xscale, y, xscale, yscale, angle, colour, alpha);
        }
      }
    } else {
      float tw = 0.0f;
      float th = 0.0f;
      D3DTexture* texture = RunTexture(&tw, &th);
      if (texture == nullptr) return;
      const float w = float(g->w + 2) * xscale;
      const float h = float(g->h + 2) * yscale;
      float xs[4];
      float ys[4];
      if (!rotated) {
        const float left = (offset - 1.0f) * xscale + x;
        // The top is one scaled pixel above y, for the texture box's border.
        const float top = y - yscale;
        const float right = left + w;
        const float bottom = top + h;
        const float px[4] = {left - inset, right + inset, right + inset, left - inset};
        const float py[4] = {top - inset, top - inset, bottom + inset, bottom + inset};
        std::copy(px, px + 4, xs);
        std::copy(py, py + 4, ys);
      } else {
        const float a = x + offset * cx - 1.0f;
        const float b = y - offset * sx + 1.0f;
        // Rotated corners run from (a, b): along the width by (cos, -sin) and down the height by
        // (sin, cos), grown by inset outward.
        const float px[4] = {a - inset, a + w * cs - inset, a + w * cs + h * sn + inset,
                             a + h * sn + inset};
        const float py[4] = {b - inset, b - w * sn - inset, b - w * sn + h * cs + inset,
                             b + h * cs + inset};
        std::copy(px, px + 4, xs);
        std::copy(py, py + 4, ys);
      }
      if (!WriteGlyph(texture, xs, ys, GlyphCoordinates(page_entry, g, inset, tw, th), colours)) {
        return;
      }
    }
    if (rotated) {
      x += shift * cx;
      y -= shift * sx;
    } else {
      x += shift * xscale;
    }
  }
}

void CFontBL::DrawRunTransformedColour(float x, float y, const uint32_t* run, float xscale,
                                       float yscale, float angle, uint32_t c1, uint32_t c2,
                                       uint32_t c3, uint32_t c4, float alpha) {
  const auto total = float(StringWidth(run));
  // The rotation is always computed here, even for an angle of zero.
  const float a = angle * kDegreesToRadians;
  const float sn = std::sin(a);
  const float cs = std::cos(a);
  y -= cs * yscale * float(ascender_offset);
  x -= sn * yscale * float(ascender_offset);
  CSprite* s = sprite >= 0 ? Sprite_Get(sprite) : nullptr;
  if (sprite >= 0 && s == nullptr) return;
  const float sx = sn * xscale;
  const float cx = cs * xscale;
  float done = 0.0f;
  for (; *run != 0; ++run) {
    const FontGlyph* g = FindGlyph(*run);
    if (g == nullptr) continue;
    const auto offset = float(g->offset);
    const auto shift = float(g->shift);
    float f0, f1;
    Fractions(done, shift * x_scale, total, &f0, &f1);
    uint32_t c[4];
    GradientColours(c1, c2, c3, c4, f0, f1, c);
    if (s != nullptr) {
      if (*run != ' ') {
        s->DrawGeneral(g->w, 0.0f, 0.0f, float(s->width), float(s->height), x + offset * cx,
                       y - offset * sx, xscale, yscale, angle, c[0], c[1], c[2], c[3], alpha);
        // For sprite fonts, the gradient moves on only past drawn, non-space glyphs.
        done += shift * x_scale;
      }
      y -= shift * sx;
      x += shift * cx;
      continue;
    }
    // The one-pixel border is scaled by xscale and yscale. The texture draws take the angle in
    // radians (a), while the sprite draw above takes angle.
    const float px = (offset - 1.0f) * xscale + x;
    const float py = y - yscale;
    if (page_entry != nullptr) {
      GR_PageEntry_DrawGeneral(page_entry, float(g->x - 1), float(g->y - 1), float(g->w + 2),
                               float(g->h + 2), px, py, xscale, yscale, a, c[0], c[1], c[2], c[3],
                               alpha);
    } else {
      GR_Texture_DrawGeneral(texture_id, float(g->x - 1), float(g->y - 1), float(g->w + 2),
                             float(g->h + 2), px, py, xscale, yscale, a, c[0], c[1], c[2], c[3],
                             alpha);
    }
    y -= shift * sn * xscale;
    x += shift * cs * xscale;
    done += shift * x_scale;
  }
}
