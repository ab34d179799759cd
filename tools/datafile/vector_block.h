// The vector data block of vector sprites as the writer lays it out: JPEG
// tables, shape and bitmap items, the timeline of display lists and the
// run-length masks. The words go into a SPRT record's vector body or, as
// bytes, into a ".kks" file.
#pragma once

#include <cstdint>
#include <array>
#include <utility>
#include <vector>

namespace datafile {

// x' = a x + b y + c, y' = d x + e y + f.
using VectorMatrix = std::array<float, 6>;

struct VectorFillRecord {
  int32_t kind = 1;  // 1 solid, 2 gradient, 3 bitmap, others: the kind word alone
  uint32_t colour = 0xFFFFFFFF;  // bytes R, G, B, A
  int32_t gradient_kind = 0;
  int32_t entry_index = -1;  // written from version 8
  std::vector<std::pair<int32_t, uint32_t>> stops;  // ratio, colour
  int32_t fill_flags = 0;
  int32_t bitmap_id = 0;
  VectorMatrix matrix = {1, 0, 0, 0, 1, 0};
};

struct VectorPrimitiveRecord {
  int32_t fill_style = 0;
  int32_t line_style = -1;
  std::vector<float> fill_vertices;  // x, y pairs, twips
  std::vector<uint16_t> reserved_pairs;
  std::vector<uint16_t> fill_triangles;
  std::vector<float> line_vertices;
  std::vector<uint16_t> line_triangles;
  std::vector<uint16_t> fill_fringe_edges;
  std::vector<float> fill_fringe_offsets;
  std::vector<uint16_t> line_fringe_edges;
  std::vector<float> line_fringe_offsets;
};

struct VectorSubshapeRecord {
  std::vector<VectorFillRecord> fills;
  std::vector<uint32_t> line_colours;
  std::vector<VectorPrimitiveRecord> primitives;
};

struct VectorItemRecord {
  int32_t kind = 1;  // 1 shape, 2 bitmap
  int32_t id = 0;
  float bounds[4] = {};  // min x, max x, min y, max y
  std::vector<VectorSubshapeRecord> subshapes;
  int32_t format = 6;
  int32_t width = 0, height = 0;
  int32_t entry_index = 0;  // version 8 and later
  std::vector<uint8_t> data, alpha, palette;
};

struct VectorObjectRecord {
  int32_t visible = 1;
  int32_t item = 0;
  int32_t depth = 1;
  int32_t clip_depth = 0;
  int32_t multiplier[4] = {256, 256, 256, 256};  // red, green, blue, alpha
  int32_t addend[4] = {};
  float bounds[4] = {};
  VectorMatrix matrix = {1, 0, 0, 0, 1, 0};
};

struct VectorFrameRecord {
  float bounds[4] = {};  // left, right, top, bottom, twips
  std::vector<VectorObjectRecord> objects;
};

struct VectorBlockRecord {
  int32_t version = 4;  // 4 writes no version word
  std::vector<uint8_t> jpeg_tables;
  std::vector<VectorItemRecord> items;
  float bounds[4] = {};  // left, right, top, bottom, twips
  int32_t mask_width = 0, mask_height = 0;
  std::vector<VectorFrameRecord> frames;
  std::vector<std::vector<uint8_t>> masks;  // run-length bytes
};

std::vector<uint32_t> VectorBlockWords(const VectorBlockRecord& block);
std::vector<uint8_t> VectorBlockBytes(const VectorBlockRecord& block);

}  // namespace datafile
