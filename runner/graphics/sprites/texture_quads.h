// Textured quads: an image (a whole texture by id, or a texture-page entry's
// stored rectangle) placed, scaled, rotated and coloured into the vertex
// batch as six vertices of the 24-byte layout, corners in the order
// top-left, top-right, bottom-right, bottom-right, bottom-left, top-left.
// Angles are radians, counter-clockwise on the y-down screen. Every member
// returns false when the texture id or the entry's texture is not valid
// (nothing drawn), true otherwise.
#pragma once

#include <cstdint>

struct D3DTexture;
struct TexturePageEntry;

bool GR_Texture_Draw(int32_t id, float x, float y);
// A target width or height of 0 is first set to 1 in the entry.
bool GR_PageEntry_Draw(TexturePageEntry* entry, float x, float y);
// An entry of zero width or height first becomes 8 x 8 with texel sizes
// 0.125.
bool GR_Texture_DrawTransformed(int32_t id, float xorigin, float yorigin, float x, float y,
                                float xscale, float yscale, float angle, uint32_t colour,
                                float alpha);
bool GR_PageEntry_DrawTransformed(TexturePageEntry* entry, float xorigin, float yorigin, float x,
                                  float y, float xscale, float yscale, float angle,
                                  uint32_t colour, float alpha);
bool GR_Texture_DrawPart(int32_t id, float left, float top, float width, float height, float x,
                         float y, float xscale, float yscale, float angle, uint32_t colour,
                         float alpha);
// The part is in frame coordinates and is clipped to the stored image.
bool GR_PageEntry_DrawPart(TexturePageEntry* entry, float left, float top, float width,
                           float height, float x, float y, float xscale, float yscale,
                           float angle, uint32_t colour, float alpha);
bool GR_Texture_DrawGeneral(int32_t id, float left, float top, float width, float height,
                            float x, float y, float xscale, float yscale, float angle,
                            uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
bool GR_PageEntry_DrawGeneral(TexturePageEntry* entry, float left, float top, float width,
                              float height, float x, float y, float xscale, float yscale,
                              float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                              float alpha);
// Corners top-left, top-right, bottom-right, bottom-left.
bool GR_PageEntry_DrawCorners(TexturePageEntry* entry, float x1, float y1, float x2, float y2,
                              float x3, float y3, float x4, float y4, uint32_t colour,
                              float alpha);
// One 4-vertex fan per tile over the region; false for a tile step below 1.
bool GR_Texture_DrawTiled(int32_t id, float xorigin, float yorigin, float x, float y,
                          float xscale, float yscale, bool htiled, bool vtiled, float left,
                          float top, float width, float height, uint32_t colour, float alpha);
// Tiles over the visible rectangle; false for a scale below 0.0001.
bool GR_PageEntry_DrawTiled(TexturePageEntry* entry, float xorigin, float yorigin, float x,
                            float y, float xscale, float yscale, bool htiled, bool vtiled,
                            uint32_t colour, float alpha);
// The colour words go in as they are.
bool GR_Texture_DrawQuadCorners(D3DTexture* texture, float x1, float y1, float x2, float y2,
                                float x3, float y3, float x4, float y4, float u_left,
                                float v_top, float u_right, float v_bottom, uint32_t c1,
                                uint32_t c2, uint32_t c3, uint32_t c4);

// The colour word of a script colour with an alpha: truncated, or rounded to
// the nearest byte (ties to even).
uint32_t Quad_ColourTruncated(uint32_t colour, float alpha);
uint32_t Quad_ColourRounded(uint32_t colour, float alpha);
