// Reading the vector data block. The block comes from the data file or from
// a file the game names, so it is untrusted: every count and length is
// checked against the words left before anything is reserved (products in
// 64 bits), and a block that runs past its end is refused whole. Indices
// that point past their arrays do not refuse the block: the primitive or
// display object they belong to is marked and left undrawn.
#include <cmath>
#include <cstring>

#include "runner/base/console.h"
#include "runner/graphics/sprites/vector_data.h"
#include "runner/render/texture_table.h"

namespace {

constexpr float kTwipsToPixels = 0.05f;

class BlockReader {
 public:
  BlockReader(const uint8_t* block, uint64_t size) : block_(block), size_(size) {}

  bool ok() const { return ok_; }
  uint64_t WordsLeft() const { return (size_ - at_) / 4; }

  // False (and the reader stops) when fewer than `words` words remain.
  bool Need(uint64_t words, const char* what) {
    if (!ok_) return false;
    if (words > WordsLeft()) {
      DebugOutputConsole->Output("Vector data: %s runs past the end of the block\n", what);
      ok_ = false;
    }
    return ok_;
  }
  // `count` elements of `words` words each (count is untrusted).
  bool NeedArray(uint64_t count, uint64_t words, const char* what) {
    return Need(count * words, what);  // count < 2^32, words small: no overflow
  }
  uint32_t U32() {
    uint32_t v = 0;
    if (Need(1, "a word")) {
      std::memcpy(&v, block_ + at_, 4);
      at_ += 4;
    }
    return v;
  }
  int32_t I32() { return int32_t(U32()); }
  float F32() {
    const uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  // `n` bytes, then the reader moves to the next word boundary.
  const uint8_t* Bytes(uint64_t n, const char* what) {
    if (!Need((n + 3) / 4, what)) return nullptr;
    const uint8_t* bytes = block_ + at_;
    at_ += (n + 3) / 4 * 4;
    return bytes;
  }
  void Skip(uint64_t words) {
    if (Need(words, "a reserved field")) at_ += words * 4;
  }

 private:
  const uint8_t* block_;
  uint64_t size_;
  uint64_t at_ = 0;
  bool ok_ = true;
};

// The stored 2 x 3 matrix (x' = a x + b y + c, y' = d x + e y + f) in the
// row-vector 4 x 4 form of the back end.
Matrix ReadMatrix(BlockReader& in) {
  float w[6];
  for (float& v : w) v = in.F32();
  Matrix m{};
  Matrix_SetIdentity(&m);
  m.m[0] = w[0];
  m.m[4] = w[1];
  m.m[12] = w[2];
  m.m[1] = w[3];
  m.m[5] = w[4];
  m.m[13] = w[5];
  return m;
}

void ReadFloats(BlockReader& in, uint64_t count, std::vector<float>* out) {
  out->resize(count);
  for (float& v : *out) v = in.F32();
}

void ReadShorts(BlockReader& in, uint64_t count, std::vector<uint16_t>* out) {
  out->resize(count);
  for (uint16_t& v : *out) v = uint16_t(in.U32());
}

bool IndicesBelow(const std::vector<uint16_t>& indices, size_t limit) {
  for (uint16_t i : indices) {
    if (i >= limit) return false;
  }
  return true;
}

bool ReadFillStyle(BlockReader& in, int32_t version, const std::vector<VectorItem>& items,
                   VectorFillStyle* style) {
  if (!in.Need(1, "a fill style")) return false;
  const int32_t kind = in.I32();
  if (kind == VECTOR_FILL_SOLID) {
    style->kind = kind;
    style->colour = in.U32();
  } else if (kind == VECTOR_FILL_GRADIENT) {
    style->kind = kind;
    style->gradient_kind = in.I32();
    style->entry_index = version >= 8 ? in.I32() : -1;
    style->matrix = ReadMatrix(in);
    in.Skip(3);
    const uint32_t stops = in.U32();
    if (!in.NeedArray(stops, 2, "the gradient's stops")) return false;
    style->stops.resize(stops);
    for (VectorGradientStop& stop : style->stops) {
      stop.ratio = in.I32();
      stop.colour = in.U32();
    }
  } else if (kind == VECTOR_FILL_BITMAP) {
    style->kind = kind;
    style->fill_flags = in.I32();
    style->bitmap_id = in.I32();
    style->matrix = ReadMatrix(in);
    in.Skip(3);
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].kind == VECTOR_ITEM_BITMAP && items[i].id == style->bitmap_id) {
        style->bitmap_index = int32_t(i);
        break;
      }
    }
  }
  return in.ok();
}

bool ReadPrimitive(BlockReader& in, int32_t version, VectorPrimitive* p) {
  if (!in.Need(8, "a primitive")) return false;
  in.U32();  // first word: not used
  p->fill_style = in.I32();
  p->line_style = in.I32();
  uint64_t counts[9] = {};
  for (int i = 0; i < 5; ++i) counts[i] = in.U32();
  if (version >= 5) {
    counts[5] = in.U32();
    counts[6] = in.U32();
  }
  if (version >= 6) {
    counts[7] = in.U32();
    counts[8] = in.U32();
  }
  // Fill vertices, reserved pairs, fill triangles, line vertices, line
  // triangles, fill fringe edges and offsets, line fringe edges and offsets.
  static constexpr uint64_t kWords[9] = {2, 2, 3, 2, 3, 2, 2, 2, 2};
  uint64_t total = 0;
  for (int i = 0; i < 9; ++i) total += counts[i] * kWords[i];
  if (!in.Need(total, "a primitive's arrays")) return false;
  ReadFloats(in, counts[0] * 2, &p->fill_vertices);
  ReadShorts(in, counts[1] * 2, &p->reserved_pairs);
  ReadShorts(in, counts[2] * 3, &p->fill_triangles);
  ReadFloats(in, counts[3] * 2, &p->line_vertices);
  ReadShorts(in, counts[4] * 3, &p->line_triangles);
  ReadShorts(in, counts[5] * 2, &p->fill_fringe_edges);
  ReadFloats(in, counts[6] * 2, &p->fill_fringe_offsets);
  ReadShorts(in, counts[7] * 2, &p->line_fringe_edges);
  ReadFloats(in, counts[8] * 2, &p->line_fringe_offsets);
  const size_t fills = counts[0];
  const size_t lines = counts[3];
  p->fill_valid = IndicesBelow(p->fill_triangles, fills) &&
                  IndicesBelow(p->fill_fringe_edges, fills) && counts[6] <= fills;
  p->line_valid = IndicesBelow(p->line_triangles, lines) &&
                  IndicesBelow(p->line_fringe_edges, lines) && counts[8] <= lines;
  return in.ok();
}

bool ReadShape(BlockReader& in, int32_t version, const std::vector<VectorItem>& items,
               VectorItem* item) {
  item->min_x = in.F32();
  item->max_x = in.F32();
  item->min_y = in.F32();
  item->max_y = in.F32();
  const uint32_t subshapes = in.U32();
  // Each sub-shape takes at least its three counts.
  if (!in.NeedArray(subshapes, 3, "a shape's sub-shapes")) return false;
  item->subshapes.resize(subshapes);
  for (VectorSubshape& sub : item->subshapes) {
    const uint32_t fills = in.U32();
    const uint32_t lines = in.U32();
    const uint32_t primitives = in.U32();
    if (!in.NeedArray(uint64_t(fills) + lines + uint64_t(primitives) * 8,
                      1, "a sub-shape's styles and primitives")) {
      return false;
    }
    sub.fill_styles.resize(fills);
    for (VectorFillStyle& style : sub.fill_styles) {
      if (!ReadFillStyle(in, version, items, &style)) return false;
    }
    if (!in.NeedArray(lines, 1, "a sub-shape's line colours")) return false;
    sub.line_colours.resize(lines);
    for (uint32_t& colour : sub.line_colours) colour = in.U32();
    sub.primitives.resize(primitives);
    for (VectorPrimitive& p : sub.primitives) {
      if (!ReadPrimitive(in, version, &p)) return false;
      if (p.fill_style >= int32_t(fills)) p.fill_valid = false;
      if (p.line_style >= int32_t(lines)) p.line_valid = false;
    }
  }
  return in.ok();
}

bool ReadBitmap(BlockReader& in, int32_t version, VectorItem* item, VectorBitmapBytes* bytes) {
  bytes->format = in.I32();
  item->width = in.I32();
  item->height = in.I32();
  if (version >= 8) {
    item->entry_index = in.I32();
    return in.ok();
  }
  bytes->data_length = in.U32();
  bytes->alpha_length = in.U32();
  bytes->palette_length = in.U32();
  const uint64_t total =
      uint64_t(bytes->data_length) + bytes->alpha_length + bytes->palette_length;
  const uint8_t* all = in.Bytes(total, "a bitmap's bytes");
  if (all == nullptr) return false;
  bytes->data = all;
  bytes->alpha = all + bytes->data_length;
  bytes->palette = bytes->alpha + bytes->alpha_length;
  return true;
}

bool ReadTimeline(BlockReader& in, VectorData* data) {
  VectorTimeline& t = data->timeline;
  if (!in.Need(9, "the timeline")) return false;
  in.U32();  // reserved
  const uint32_t frames = in.U32();
  t.left = in.F32() * kTwipsToPixels;
  t.right = in.F32() * kTwipsToPixels;
  t.top = in.F32() * kTwipsToPixels;
  t.bottom = in.F32() * kTwipsToPixels;
  const uint32_t masks = in.U32();
  t.mask_width = in.I32();
  t.mask_height = in.I32();
  // Each frame takes at least its count and bounds.
  if (!in.NeedArray(frames, 5, "the timeline's frames")) return false;
  t.frame_count = int32_t(frames);
  if (t.frame_count < 0) {
    DebugOutputConsole->Output("Vector data: %u frames\n", frames);
    return false;
  }
  t.frames.resize(frames);
  for (VectorFrame& frame : t.frames) {
    const uint32_t objects = in.U32();
    frame.left = in.F32() * kTwipsToPixels;
    frame.right = in.F32() * kTwipsToPixels;
    frame.top = in.F32() * kTwipsToPixels;
    frame.bottom = in.F32() * kTwipsToPixels;
    if (!in.NeedArray(objects, 25, "a frame's display objects")) return false;
    frame.objects.resize(objects);
    for (VectorDisplayObject& o : frame.objects) {
      int32_t w[12];
      for (int32_t& v : w) v = in.I32();
      o.visible = w[0];
      o.item = w[1];
      o.depth = w[2];
      o.clip_depth = w[3];
      const int32_t multiplier[4] = {w[6], w[5], w[4], w[7]};
      const int32_t addend[4] = {w[10], w[9], w[8], w[11]};
      for (int i = 0; i < 4; ++i) {
        o.multiplier[i] = multiplier[i];
        o.addend[i] = addend[i];
        o.fringe_addend[i] = i == 0 ? 0 : addend[i];
      }
      for (float& b : o.bounds) b = in.F32() * kTwipsToPixels;
      o.matrix = ReadMatrix(in);
      in.Skip(3);
      const bool shape = o.item >= 0 && size_t(o.item) < data->items.size() &&
                         data->items[size_t(o.item)].kind == VECTOR_ITEM_SHAPE;
      if (!shape) o.item = -1;
    }
  }
  if (masks > 0) {
    if (t.mask_width < 0 || t.mask_height < 0 ||
        uint64_t(t.mask_width) * uint64_t(t.mask_height) > uint64_t(INT32_MAX)) {
      DebugOutputConsole->Output("Vector data: masks of %d x %d\n", t.mask_width,
                                 t.mask_height);
      return false;
    }
    // Each mask takes at least its length word.
    if (!in.NeedArray(masks, 1, "the collision masks")) return false;
    // A run byte covers at most 128 pixels: a mask with fewer bytes than that
    // cannot fill its width x height, and unpacking it would let a small
    // block claim gigabytes.
    const uint64_t least = (uint64_t(t.mask_width) * uint64_t(t.mask_height) + 127) / 128;
    data->packed_masks.resize(masks);
    for (std::vector<uint8_t>& mask : data->packed_masks) {
      const uint32_t length = in.U32();
      const uint8_t* bytes = in.Bytes(length, "a collision mask");
      if (bytes == nullptr) return false;
      if (length < least) {
        DebugOutputConsole->Output(
            "Vector data: a collision mask of %u bytes cannot cover %d x %d pixels\n", length,
            t.mask_width, t.mask_height);
        return false;
      }
      mask.assign(bytes, bytes + length);
    }
  }
  return in.ok();
}

}  // namespace

VectorData* Vector_ReadBlock(const uint8_t* block, uint64_t size,
                             std::vector<VectorBitmapBytes>* bitmaps) {
  BlockReader in(block, size);
  auto* data = new VectorData();
  const uint32_t header = in.U32();
  uint64_t tables = header;
  if ((header & 0x80000000u) != 0) {
    tables = header & 0x7FFFFFFFu;
    data->version = in.I32();
  }
  const uint8_t* jpeg = in.Bytes(tables, "the JPEG tables");
  if (jpeg != nullptr) data->jpeg_tables.assign(jpeg, jpeg + tables);
  const uint32_t items = in.U32();
  // Each item takes at least its kind and id.
  if (in.NeedArray(items, 2, "the items")) data->items.resize(items);
  for (size_t i = 0; in.ok() && i < data->items.size(); ++i) {
    VectorItem& item = data->items[i];
    item.kind = in.I32();
    item.id = in.I32();
    if (item.kind == VECTOR_ITEM_SHAPE) {
      ReadShape(in, data->version, data->items, &item);
    } else if (item.kind == VECTOR_ITEM_BITMAP) {
      VectorBitmapBytes bytes{};
      bytes.item = int32_t(i);
      if (ReadBitmap(in, data->version, &item, &bytes) && data->version < 8 &&
          bitmaps != nullptr) {
        bitmaps->push_back(bytes);
      }
    }
  }
  if (!in.ok() || !ReadTimeline(in, data)) {
    delete data;
    if (bitmaps != nullptr) bitmaps->clear();
    return nullptr;
  }
  return data;
}
