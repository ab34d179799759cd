// The layout both nine-slice paths share: the drawn size, the source and
// destination grid lines, the frame's place on its texture, the scaled
// origin and the final transform of a point.
#pragma once

#include <cstdint>

class CNineSliceData;
class CSprite;
struct TextureEntry;

struct NineSliceFrame {
  TextureEntry* texture;
  // Where the frame's stored image lies on the texture (sx, sy), where it
  // starts in the frame (cx, cy) and the size it covers (cw, ch).
  float sx, sy, cx, cy, cw, ch;
};

struct NineSliceLayout {
  float source_x[4];  // 0, left, width - right, width
  float source_y[4];
  float fx, fy;  // stretch factors of the middle column and row
  float width, height;  // the drawn size
  float origin_x, origin_y;  // the sprite origin scaled with the size
};

// The frame's texture and place; false when its texture does not exist.
bool NineSlice_Frame(const CSprite* sprite, int32_t frame, NineSliceFrame* out);
// Insets are clamped into the frame (two facing insets never exceed its
// size), so a middle span of 0 stretches by 0 instead of dividing by it.
NineSliceLayout NineSlice_Layout(const CNineSliceData* data, const CSprite* sprite, float width,
                                 float height);
// Destination grid lines from source grid lines: X0, X1, X1 + (x2 - x1)
// fx, X2 + (x3 - x2).
void NineSlice_Destination(const float source[4], float factor, float out[4]);

// Moves a local point by the scaled origin, rotates it (degrees, counter-
// clockwise on screen; none at exactly 0) and places it at (x, y).
struct NineSliceTransform {
  float x, y, origin_x, origin_y, c, s;
  bool rotated;
  void Apply(float px, float py, float* out_x, float* out_y) const;
};
NineSliceTransform NineSlice_Transform(float x, float y, float rotation,
                                       const NineSliceLayout& layout);
