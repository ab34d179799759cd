// The vector body of a sprite: items (shapes with their fill styles and
// tessellated primitives, bitmaps), the timeline of display lists, and the
// reader of the vector data block. Coordinates inside the block are in
// twips (1/20 pixel); the timeline's bounds are kept in pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/render/matrix.h"

struct TexturePageEntry;

enum VectorItemKind : int32_t {
  VECTOR_ITEM_SHAPE = 1,
  VECTOR_ITEM_BITMAP = 2,
};

enum VectorFillKind : int32_t {
  VECTOR_FILL_NONE = 0,
  VECTOR_FILL_SOLID = 1,
  VECTOR_FILL_GRADIENT = 2,
  VECTOR_FILL_BITMAP = 3,
};

enum VectorGradientKind : int32_t {
  VECTOR_GRADIENT_LINEAR = 0,
  VECTOR_GRADIENT_RADIAL = 1,
};

struct VectorGradientStop {
  int32_t ratio;    // 0..255 as stored; the colour function clamps the query
  uint32_t colour;  // bytes R, G, B, A
};

struct VectorFillStyle {
  int32_t kind = VECTOR_FILL_NONE;
  uint32_t colour = 0;  // solid
  int32_t gradient_kind = -1;
  int32_t entry_index = -1;  // gradient: page entry of the block's list, -1 none
  std::vector<VectorGradientStop> stops;
  int32_t texture = -1;  // gradient's own texture
  int32_t fill_flags = 0;  // bitmap
  int32_t bitmap_id = 0;
  int32_t bitmap_index = -1;  // the item with that id read before, -1 none
  Matrix matrix{};  // gradient and bitmap fills: shape space to fill space
};

struct VectorPrimitive {
  int32_t fill_style = -1;
  int32_t line_style = -1;
  std::vector<float> fill_vertices;  // x, y pairs
  std::vector<uint16_t> reserved_pairs;
  std::vector<uint16_t> fill_triangles;
  std::vector<float> line_vertices;
  std::vector<uint16_t> line_triangles;
  std::vector<uint16_t> fill_fringe_edges;
  std::vector<float> fill_fringe_offsets;
  std::vector<uint16_t> line_fringe_edges;
  std::vector<float> line_fringe_offsets;
  // Cleared when an index reaches past its array or a style past the
  // sub-shape's styles: the part is not drawn.
  bool fill_valid = true;
  bool line_valid = true;
};

struct VectorSubshape {
  std::vector<VectorFillStyle> fill_styles;
  std::vector<uint32_t> line_colours;
  std::vector<VectorPrimitive> primitives;
};

struct VectorItem {
  int32_t kind = 0;
  int32_t id = 0;
  // Shape.
  float min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  std::vector<VectorSubshape> subshapes;
  // Bitmap.
  int32_t texture = -1;
  int32_t entry_index = -1;
  int32_t width = 0;
  int32_t height = 0;
};

struct VectorDisplayObject {
  int32_t visible = 0;
  int32_t item = -1;  // index into the items; -1 when it names no shape
  int32_t depth = 0;
  int32_t clip_depth = 0;
  int32_t multiplier[4] = {};  // red, green, blue, alpha in 1/256
  int32_t addend[4] = {};
  int32_t fringe_addend[4] = {};  // the addend with its first component 0
  float bounds[4] = {};  // pixels
  Matrix matrix{};
};

struct VectorFrame {
  std::vector<VectorDisplayObject> objects;
  float left = 0, right = 0, top = 0, bottom = 0;  // pixels
};

struct VectorTimeline {
  int32_t frame_count = 0;
  float left = 0, right = 0, top = 0, bottom = 0;  // pixels
  int32_t mask_width = 0;
  int32_t mask_height = 0;
  std::vector<VectorFrame> frames;
};

struct VectorData {
  int32_t version = 4;
  std::vector<uint8_t> jpeg_tables;
  std::vector<VectorItem> items;
  VectorTimeline timeline;
  // The run-length masks as stored, unpacked when the sprite is precise.
  std::vector<std::vector<uint8_t>> packed_masks;
};

// A bound of the block (untrusted) truncated toward zero into an int32:
// NaN gives 0, values beyond the range its nearest end.
inline int32_t Vector_Truncate(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}

// The colour of a gradient at ratio (clamped to 0..255), 0 without stops.
uint32_t Vector_GradientColour(const VectorFillStyle& gradient, int32_t ratio);
// Where a bitmap item of a block before version 8 keeps its bytes (inside
// the block read).
struct VectorBitmapBytes {
  int32_t item;
  int32_t format;
  const uint8_t* data;
  uint32_t data_length;
  const uint8_t* alpha;
  uint32_t alpha_length;
  const uint8_t* palette;
  uint32_t palette_length;
};

// Reads the block: null, with a console line saying what, when any count,
// length or size reaches past its end. Textures are not made here: the
// bytes of each bitmap item to make one from go to *bitmaps (may be null).
VectorData* Vector_ReadBlock(const uint8_t* block, uint64_t size,
                             std::vector<VectorBitmapBytes>* bitmaps);
// Frees the textures the data made, then the data.
void Vector_Free(VectorData* data);
