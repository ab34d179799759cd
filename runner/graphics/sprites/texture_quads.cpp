// The textured-quad members: plain, transformed, part, general and
// four-corner quads of a texture or a texture-page entry.
#include "runner/graphics/sprites/texture_quads.h"

#include <cmath>

#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/quad_writer.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"

namespace {

// Passed to Quad_Place as its last argument; the general quads use the smaller value.
constexpr float kThreshold = 0.001f;
constexpr float kGeneralThreshold = 0.0001f;

// The entry's stored rectangle on its page, in texture coordinates.
struct SourceUV {
  float u0, v0, u1, v1;
};

// For example, source_x 64 and source_width 32 on a page with texel width 1/256 give u0 0.25 and
// u1 0.375.
SourceUV SourceOf(const TexturePageEntry* entry, const TextureEntry* texture) {
  const float sx = entry->source_x;
  const float sy = entry->source_y;
  return {sx * texture->texel_width, sy * texture->texel_height,
          (sx + entry->source_width) * texture->texel_width,
          (sy + entry->source_height) * texture->texel_height};
}

// Writes into the entry itself, so a zero size stays 1 for every later draw of it.
void RepairTargetSize(TexturePageEntry* entry) {
  if (entry->target_width == 0) entry->target_width = 1;
  if (entry->target_height == 0) entry->target_height = 1;
}

void Fill(uint32_t out[4], uint32_t colour) {
  for (int32_t i = 0; i < 4; ++i) out[i] = colour;
}

// Steps 1 to 4 of a page entry's part: the part in frame coordinates is cut
// to the stored image, moving the pivot by what was cut off on the left and
// the top. False when nothing is left.
bool ClipPart(const TexturePageEntry* entry, float* left, float* top, float* width, float* height,
              float* px, float* py, float xscale, float yscale, float angle) {
  const float s = std::sin(angle);
  const float c = std::cos(angle);
  const float x_offset = entry->target_x;
  const float y_offset = entry->target_y;
  // Cutting d pixels on the left moves the pivot by d along the rotated x axis, times xscale. For
  // example, target_x 4 and left 1 cut 3 pixels, and left becomes 0 on the stored image.
  if (*left < x_offset) {
    const float d = x_offset - *left;
    *width -= d;
    *px += c * d * xscale;
    *py += -s * d * yscale;
    *left = 0.0f;
  } else {
    *left -= x_offset;
  }
  // The top cut moves the pivot the same way along the rotated y axis, times yscale.
  if (*top < y_offset) {
    const float e = y_offset - *top;
    *height -= e;
    *px += s * e * xscale;
    *py += c * e * yscale;
    *top = 0.0f;
  } else {
    *top -= y_offset;
  }
  // Right and bottom are capped at the stored image's size. For example, target_width 10, left 6
  // and width 8 leave width 4.
  if (*left + *width > entry->target_width) *width = entry->target_width - *left;
  if (*top + *height > entry->target_height) *height = entry->target_height - *top;
  return *width > 0.0f && *height > 0.0f;
}

}  // namespace

// The alpha byte comes from Draw_AlphaByte and sits above the low 24 bits of colour. Any top byte
// already in colour is dropped.
uint32_t Quad_ColourTruncated(uint32_t colour, float alpha) {
  return Draw_AlphaByte(alpha) << 24 | (colour & 0xFFFFFF);
}

// Rounds alpha * 255 to the nearest integer and clamps it to 0..255. The negated test also sends
// NaN to 0. For example, 0.5 gives 127.5, which becomes 128.
uint32_t Quad_ColourRounded(uint32_t colour, float alpha) {
  float a = alpha * 255.0f;
  if (!(a > 0.0f)) a = 0.0f;
  if (a > 255.0f) a = 255.0f;
  return uint32_t(std::nearbyint(a)) << 24 | (colour & 0xFFFFFF);
}

// Draws the whole texture with its top-left at x, y, at its pixel size, in white with the draw
// alpha. An unknown id returns false.
bool GR_Texture_Draw(int32_t id, float x, float y) {
  const TextureEntry* texture = GR_Texture_GetEntry(id);
  if (texture == nullptr) return false;
  const float w = texture->width;
  const float h = texture->height;
  const QuadCorners corners = Quad_Place(x, y, 0.0f, 0.0f, w, h, 0.0f, kThreshold);
  Quad_Write(texture->texture, corners, 0.0f, 0.0f, w * texture->texel_width,
             h * texture->texel_height, Draw_GetQuadColours(0xFFFFFF, Draw_GetAlpha()));
  return true;
}

// x, y is the frame's top-left, and the trimmed image is placed at its target offset inside the
// frame. Only the entry's stored rectangle is sampled.
bool GR_PageEntry_Draw(TexturePageEntry* entry, float x, float y) {
  const TextureEntry* texture = Quad_PageTexture(entry);
  if (texture == nullptr) return false;
  RepairTargetSize(entry);
  const float left = x + entry->target_x;
  const float top = y + entry->target_y;
  const QuadCorners corners = Quad_Place(left, top, 0.0f, 0.0f, entry->target_width,
                                         entry->target_height, 0.0f, kThreshold);
  const SourceUV uv = SourceOf(entry, texture);
  Quad_Write(texture->texture, corners, uv.u0, uv.v0, uv.u1, uv.v1,
             Draw_GetQuadColours(0xFFFFFF, Draw_GetAlpha()));
  return true;
}

bool GR_Texture_DrawTransformed(int32_t id, float xorigin, float yorigin, float x, float y,
                                float xscale, float yscale, float angle, uint32_t colour,
                                float alpha) {
  TextureEntry* texture = GR_Texture_GetEntry(id);
  if (texture == nullptr) return false;
  // An empty texture is given an 8 by 8 size with texels of 1/8. This is written into the entry,
  // so later draws see it too.
  if (texture->width == 0 || texture->height == 0) {
    texture->width = 8;
    texture->height = 8;
    texture->texel_width = 0.125f;
    texture->texel_height = 0.125f;
  }
  const float w = texture->width;
  const float h = texture->height;
  // The origin is the rotation pivot. Corners run from -origin * scale to (size - origin) * scale
  // around x, y. For example, width 32, xorigin 16 and xscale 2 give -32 to 32.
  const QuadCorners corners =
      Quad_Place(x, y, -xorigin * xscale, -yorigin * yscale, (w - xorigin) * xscale,
                 (h - yorigin) * yscale, angle, kThreshold);
  uint32_t colours[4];
  Fill(colours, Quad_ColourTruncated(colour, alpha));
  Quad_Write(texture->texture, corners, 0.0f, 0.0f, w * texture->texel_width,
             h * texture->texel_height, colours);
  return true;
}

bool GR_PageEntry_DrawTransformed(TexturePageEntry* entry, float xorigin, float yorigin, float x,
                                  float y, float xscale, float yscale, float angle,
                                  uint32_t colour, float alpha) {
  const TextureEntry* texture = Quad_PageTexture(entry);
  if (texture == nullptr) return false;
  RepairTargetSize(entry);
  // The origin is in frame coordinates, so the trimmed image starts at its target offset minus the
  // origin.
  const float x0 = entry->target_x - xorigin;
  const float y0 = entry->target_y - yorigin;
  const QuadCorners corners =
      Quad_Place(x, y, x0 * xscale, y0 * yscale, (x0 + entry->target_width) * xscale,
                 (y0 + entry->target_height) * yscale, angle, kThreshold);
  const SourceUV uv = SourceOf(entry, texture);
  Quad_Write(texture->texture, corners, uv.u0, uv.v0, uv.u1, uv.v1,
             Draw_GetQuadColours(colour, alpha));
  return true;
}

// left, top, width and height are texel positions on the whole texture, and the part is not
// clipped to the texture's size.
bool GR_Texture_DrawPart(int32_t id, float left, float top, float width, float height, float x,
                         float y, float xscale, float yscale, float angle, uint32_t colour,
                         float alpha) {
  const TextureEntry* texture = GR_Texture_GetEntry(id);
  if (texture == nullptr) return false;
  const QuadCorners corners =
      Quad_Place(x, y, 0.0f, 0.0f, width * xscale, height * yscale, angle, kThreshold);
  uint32_t colours[4];
  Fill(colours, Quad_ColourTruncated(colour, alpha));
  Quad_Write(texture->texture, corners, left * texture->texel_width, top * texture->texel_height,
             (left + width) * texture->texel_width, (top + height) * texture->texel_height,
             colours);
  return true;
}

bool GR_PageEntry_DrawPart(TexturePageEntry* entry, float left, float top, float width,
                           float height, float x, float y, float xscale, float yscale,
                           float angle, uint32_t colour, float alpha) {
  const TextureEntry* texture = Quad_PageTexture(entry);
  if (texture == nullptr) return false;
  float px = x;
  float py = y;
  // A part that is clipped away entirely still counts as drawn: true is returned and nothing is
  // written.
  if (!ClipPart(entry, &left, &top, &width, &height, &px, &py, xscale, yscale, angle)) {
    return true;
  }
  const QuadCorners corners =
      Quad_Place(px, py, 0.0f, 0.0f, width * xscale, height * yscale, angle, kThreshold);
  // Source pixels per frame pixel: a stored image may be scaled on its page.
  const float rx = float(entry->source_width) / float(entry->target_width);
  const float ry = float(entry->source_height) / float(entry->target_height);
  const float sx = entry->source_x;
  const float sy = entry->source_y;
  // For example, a 64-pixel source stored for a 32-pixel target gives rx 2, so left 5 samples from
  // source_x + 10.
  Quad_Write(texture->texture, corners, (sx + left * rx) * texture->texel_width,
             (sy + top * ry) * texture->texel_height,
             (sx + (left + width) * rx) * texture->texel_width,
             (sy + (top + height) * ry) * texture->texel_height,
             Draw_GetQuadColours(colour, alpha));
  return true;
}

bool GR_Texture_DrawGeneral(int32_t id, float left, float top, float width, float height,
                            float x, float y, float xscale, float yscale, float angle,
                            uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
  const TextureEntry* texture = GR_Texture_GetEntry(id);
  if (texture == nullptr) return false;
  const QuadCorners corners =
      Quad_Place(x, y, 0.0f, 0.0f, width * xscale, height * yscale, angle, kGeneralThreshold);
  const uint32_t colours[4] = {Quad_ColourTruncated(c1, alpha), Quad_ColourTruncated(c2, alpha),
                               Quad_ColourTruncated(c3, alpha), Quad_ColourTruncated(c4, alpha)};
  Quad_Write(texture->texture, corners, left * texture->texel_width, top * texture->texel_height,
             (left + width) * texture->texel_width, (top + height) * texture->texel_height,
             colours);
  return true;
}

// The source rectangle is the clipped part, offset from the entry's source position pixel for
// pixel. The corner colours round their alpha.
bool GR_PageEntry_DrawGeneral(TexturePageEntry* entry, float left, float top, float width,
                              float height, float x, float y, float xscale, float yscale,
                              float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                              float alpha) {
  const TextureEntry* texture = Quad_PageTexture(entry);
  if (texture == nullptr) return false;
  float px = x;
  float py = y;
  if (!ClipPart(entry, &left, &top, &width, &height, &px, &py, xscale, yscale, angle)) {
    return true;
  }
  const QuadCorners q =
      Quad_Place(px, py, 0.0f, 0.0f, width * xscale, height * yscale, angle, kGeneralThreshold);
  uint32_t colours[4] = {Quad_ColourRounded(c1, alpha), Quad_ColourRounded(c2, alpha),
                         Quad_ColourRounded(c3, alpha), Quad_ColourRounded(c4, alpha)};
  // When corner_id is set, bits 0 and 16 of each colour mark its corner: neither, bit 0, bit 16
  // and both, for corners 1 to 4. These replace whatever those bits held.
  if (g_DrawState.corner_id) {
    colours[0] &= ~0x10001u;
    colours[1] = (colours[1] & ~0x10001u) | 0x1;
    colours[2] = (colours[2] & ~0x10001u) | 0x10000;
    colours[3] |= 0x10001;
  }
  const float sx = float(entry->source_x) + left;
  const float sy = float(entry->source_y) + top;
  // The result is that of GR_Texture_DrawQuadCorners, which as shown returns true.
  return GR_Texture_DrawQuadCorners(
      texture->texture, q.x[0], q.y[0], q.x[1], q.y[1], q.x[2], q.y[2], q.x[3], q.y[3],
      sx * texture->texel_width, sy * texture->texel_height,
      (sx + width) * texture->texel_width, (sy + height) * texture->texel_height, colours[0],
      colours[1], colours[2], colours[3]);
}

// The four points are used in the given order with the entry's whole stored rectangle; no trim
// offset, origin or scale applies.
bool GR_PageEntry_DrawCorners(TexturePageEntry* entry, float x1, float y1, float x2, float y2,
                              float x3, float y3, float x4, float y4, uint32_t colour,
                              float alpha) {
  const TextureEntry* texture = Quad_PageTexture(entry);
  if (texture == nullptr) return false;
  const QuadCorners corners = {{x1, x2, x3, x4}, {y1, y2, y3, y4}};
  const SourceUV uv = SourceOf(entry, texture);
  Quad_Write(texture->texture, corners, uv.u0, uv.v0, uv.u1, uv.v1,
             Draw_GetQuadColours(colour, alpha));
  return true;
}

// Writes one quad with explicit texture coordinates and a colour per corner, used as given, and
// always returns true.
bool GR_Texture_DrawQuadCorners(D3DTexture* texture, float x1, float y1, float x2, float y2,
                                float x3, float y3, float x4, float y4, float u_left,
                                float v_top, float u_right, float v_bottom, uint32_t c1,
                                uint32_t c2, uint32_t c3, uint32_t c4) {
  const QuadCorners corners = {{x1, x2, x3, x4}, {y1, y2, y3, y4}};
  const uint32_t colours[4] = {c1, c2, c3, c4};
  Quad_Write(texture, corners, u_left, v_top, u_right, v_bottom, colours);
  return true;
}
