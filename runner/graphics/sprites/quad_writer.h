// The one quad writer the textured-quad members share: four corner
// positions about a pivot, rotated or not, written as two triangles of the
// 24-byte layout at the current draw depth.
#pragma once

#include <cstdint>

struct D3DTexture;
struct TextureEntry;
struct TexturePageEntry;

// Corners in the order top-left, top-right, bottom-right, bottom-left.
struct QuadCorners {
  float x[4];
  float y[4];
};

// The rectangle (x0, y0)-(x1, y1) of offsets from the pivot (px, py),
// rotated by angle (radians) unless |angle| is below threshold: a corner at
// (dx, dy) goes to (px + dx cos a + dy sin a, py - dx sin a + dy cos a).
QuadCorners Quad_Place(float px, float py, float x0, float y0, float x1, float y1, float angle,
                       float threshold);
// Reserves six vertices on the texture and writes the quad with the UV
// rectangle (u0, v0)-(u1, v1) and the corner colours.
void Quad_Write(D3DTexture* texture, const QuadCorners& corners, float u0, float v0, float u1,
                float v1, const uint32_t colours[4]);
// The texture-table entry under a page entry, or null.
TextureEntry* Quad_PageTexture(const TexturePageEntry* entry);
