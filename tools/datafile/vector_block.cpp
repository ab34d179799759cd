// Writes the vector data block word by word in the loader's layout.
#include "tools/datafile/vector_block.h"

#include <cstring>

namespace datafile {
namespace {

// Collects the block as 32-bit words; every value, even a 16-bit index, takes a whole word, and
// raw bytes are packed four to a word in host byte order.
struct Words {
  std::vector<uint32_t> out;

  void U32(uint32_t v) { out.push_back(v); }
  void I32(int32_t v) { out.push_back(uint32_t(v)); }
  // The float's bit pattern goes in unchanged, so under IEEE 754 the value 1.0f becomes the word
  // 0x3F800000.
  void F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    out.push_back(bits);
  }
  void Matrix(const VectorMatrix& m) {
    for (float v : m) F32(v);
  }
  // The bytes, padded to whole words with zeros.
  void Bytes(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> padded(bytes);
    // Rounds the length up to a multiple of four: 5 bytes become 8, with three zero bytes added,
    // while an empty vector stays empty and writes no word.
    padded.resize((padded.size() + 3) / 4 * 4, 0);
    for (size_t i = 0; i < padded.size(); i += 4) {
      uint32_t w;
      std::memcpy(&w, &padded[i], 4);
      out.push_back(w);
    }
  }
  void Floats(const std::vector<float>& v) {
    for (float f : v) F32(f);
  }
  void Shorts(const std::vector<uint16_t>& v) {
    // Each 16-bit value is widened to a full word, so one triangle's three indices take three
    // words.
    for (uint16_t s : v) U32(s);
  }
};

// Every fill starts with its kind word, and a kind other than 1, 2 or 3 writes nothing more.
void Fill(Words& w, int32_t version, const VectorFillRecord& f) {
  w.I32(f.kind);
  if (f.kind == 1) {
    w.U32(f.colour);
  } else if (f.kind == 2) {
    w.I32(f.gradient_kind);
    // The entry index word appears only from version 8, so the same version must be used when
    // reading the block back.
    if (version >= 8) w.I32(f.entry_index);
    w.Matrix(f.matrix);
    // Three zero words follow the six matrix floats, and the same pattern is used for bitmap fills
    // and objects.
    for (int i = 0; i < 3; ++i) w.U32(0);
    w.U32(uint32_t(f.stops.size()));
    for (const auto& [ratio, colour] : f.stops) {
      w.I32(ratio);
      w.U32(colour);
    }
  } else if (f.kind == 3) {
    w.I32(f.fill_flags);
    w.I32(f.bitmap_id);
    w.Matrix(f.matrix);
    for (int i = 0; i < 3; ++i) w.U32(0);
  }
}

// Writes a zero word, the two style words and then every element count before any array, so a
// reader can size its arrays first.
void Primitive(Words& w, int32_t version, const VectorPrimitiveRecord& p) {
  w.U32(0);
  w.I32(p.fill_style);
  w.I32(p.line_style);
  // Vertex arrays hold x, y pairs and triangle arrays hold index triples, so 10 floats count as 5
  // vertices and 9 indices count as 3 triangles.
  w.U32(uint32_t(p.fill_vertices.size() / 2));
  w.U32(uint32_t(p.reserved_pairs.size() / 2));
  w.U32(uint32_t(p.fill_triangles.size() / 3));
  w.U32(uint32_t(p.line_vertices.size() / 2));
  w.U32(uint32_t(p.line_triangles.size() / 3));
  // Fill fringe data is written from version 5 and line fringe data from version 6, and each count
  // and its array are guarded by the same test.
  if (version >= 5) {
    w.U32(uint32_t(p.fill_fringe_edges.size() / 2));
    w.U32(uint32_t(p.fill_fringe_offsets.size() / 2));
  }
  if (version >= 6) {
    w.U32(uint32_t(p.line_fringe_edges.size() / 2));
    w.U32(uint32_t(p.line_fringe_offsets.size() / 2));
  }
  w.Floats(p.fill_vertices);
  w.Shorts(p.reserved_pairs);
  w.Shorts(p.fill_triangles);
  w.Floats(p.line_vertices);
  w.Shorts(p.line_triangles);
  if (version >= 5) {
    w.Shorts(p.fill_fringe_edges);
    w.Floats(p.fill_fringe_offsets);
  }
  if (version >= 6) {
    w.Shorts(p.line_fringe_edges);
    w.Floats(p.line_fringe_offsets);
  }
}

void Item(Words& w, int32_t version, const VectorItemRecord& item) {
  w.I32(item.kind);
  w.I32(item.id);
  // Kind 1 is a shape made of subshapes, kind 2 is a bitmap, and any other kind writes only its
  // kind and id.
  if (item.kind == 1) {
    for (float b : item.bounds) w.F32(b);
    w.U32(uint32_t(item.subshapes.size()));
    for (const VectorSubshapeRecord& sub : item.subshapes) {
      w.U32(uint32_t(sub.fills.size()));
      w.U32(uint32_t(sub.line_colours.size()));
      w.U32(uint32_t(sub.primitives.size()));
      for (const VectorFillRecord& f : sub.fills) Fill(w, version, f);
      for (uint32_t c : sub.line_colours) w.U32(c);
      for (const VectorPrimitiveRecord& p : sub.primitives) Primitive(w, version, p);
    }
  } else if (item.kind == 2) {
    w.I32(item.format);
    w.I32(item.width);
    w.I32(item.height);
    // From version 8 a bitmap writes its entry index and returns, so its pixel bytes are left out
    // of the block.
    if (version >= 8) {
      w.I32(item.entry_index);
      return;
    }
    w.U32(uint32_t(item.data.size()));
    w.U32(uint32_t(item.alpha.size()));
    w.U32(uint32_t(item.palette.size()));
    // Data, alpha and palette are joined and padded once as a whole; for example 5 + 0 + 3 bytes
    // fill exactly 2 words, and the three sizes written above let a reader split them apart again.
    std::vector<uint8_t> all(item.data);
    all.insert(all.end(), item.alpha.begin(), item.alpha.end());
    all.insert(all.end(), item.palette.begin(), item.palette.end());
    w.Bytes(all);
  }
}

void Object(Words& w, const VectorObjectRecord& o) {
  w.I32(o.visible);
  w.I32(o.item);
  w.I32(o.depth);
  w.I32(o.clip_depth);
  // Stored blue, green, red, alpha.
  const int32_t* m = o.multiplier;
  const int32_t* a = o.addend;
  // Writes the channels in blue, green, red, alpha order: a multiplier of {256, 128, 64, 255} is
  // written as 64, 128, 256, 255.
  for (int32_t v : {m[2], m[1], m[0], m[3], a[2], a[1], a[0], a[3]}) w.I32(v);
  for (float b : o.bounds) w.F32(b);
  w.Matrix(o.matrix);
  for (int i = 0; i < 3; ++i) w.U32(0);
}

}  // namespace

std::vector<uint32_t> VectorBlockWords(const VectorBlockRecord& block) {
  Words w;
  const auto tables = uint32_t(block.jpeg_tables.size());
  // Version 4 writes only the table byte count. Any other version sets bit 31 and adds a version
  // word: 10 table bytes at version 8 give 0x8000000A followed by 8.
  if (block.version == 4) {
    w.U32(tables);
  } else {
    w.U32(tables | 0x80000000u);
    w.I32(block.version);
  }
  w.Bytes(block.jpeg_tables);
  w.U32(uint32_t(block.items.size()));
  for (const VectorItemRecord& item : block.items) Item(w, block.version, item);
  w.U32(0);
  w.U32(uint32_t(block.frames.size()));
  for (float b : block.bounds) w.F32(b);
  w.U32(uint32_t(block.masks.size()));
  w.I32(block.mask_width);
  w.I32(block.mask_height);
  // Every frame comes before any mask bytes, even though the mask count and size were written
  // before the frames.
  for (const VectorFrameRecord& frame : block.frames) {
    w.U32(uint32_t(frame.objects.size()));
    for (float b : frame.bounds) w.F32(b);
    for (const VectorObjectRecord& o : frame.objects) Object(w, o);
  }
  for (const std::vector<uint8_t>& mask : block.masks) {
    w.U32(uint32_t(mask.size()));
    w.Bytes(mask);
  }
  return w.out;
}

std::vector<uint8_t> VectorBlockBytes(const VectorBlockRecord& block) {
  const std::vector<uint32_t> words = VectorBlockWords(block);
  std::vector<uint8_t> bytes(words.size() * 4);
  // The size check keeps memcpy from being called on an empty vector's data pointer; the words are
  // copied in host byte order.
  if (!words.empty()) std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

}  // namespace datafile
