// Writes the seeds of the vector sprites' fuzz target with the data-file
// writer's vector blocks: a solid shape with a fringe, a gradient, a raw
// and a palette bitmap, clip layers and masks, in block versions 4, 6 and 8.
#include <string>

#include "fuzz/seed_files.h"
#include "tools/datafile/vector_block.h"

namespace {

using namespace datafile;

// One block of the given version holding three items (id 2 a raw bitmap, id 1 the shape, id 3 a
// palette bitmap) and two equal frames that all place item 1.
VectorBlockRecord Block(int32_t version) {
  // A square of four vertices split into two triangles, with one fringe edge from vertex 0 to
  // vertex 1; its outline reuses the same vertices.
  VectorPrimitiveRecord p;
  p.fill_style = 0;
  p.fill_vertices = {0, 0, 200, 0, 200, 200, 0, 200};
  p.fill_triangles = {0, 1, 2, 0, 2, 3};
  p.fill_fringe_edges = {0, 1};
  p.fill_fringe_offsets = {0, -1, 0, -1, 0, 1, 0, 1};
  p.line_style = 0;
  p.line_vertices = p.fill_vertices;
  p.line_triangles = {0, 1, 2};
  VectorFillRecord gradient;
  gradient.kind = 2;
  gradient.gradient_kind = 1;
  gradient.stops = {{0, 0xFF0000FF}, {255, 0xFFFF0000}};
  VectorFillRecord bitmap;
  bitmap.kind = 3;
  bitmap.bitmap_id = 2;
  VectorItemRecord shape;
  shape.kind = 1;
  shape.id = 1;
  // Differs from p only in fill style 2, the position of the bitmap fill in the subshape's fill
  // list.
  VectorPrimitiveRecord textured = p;
  textured.fill_style = 2;
  shape.subshapes = {{{VectorFillRecord{}, gradient, bitmap}, {0xFF00FF00}, {p, textured}}};
  VectorItemRecord raw;
  raw.kind = 2;
  raw.id = 2;
  // Sixteen bytes for 2 by 2 pixels, four bytes each; the palette copy instead has one byte per
  // pixel and two four-byte palette entries.
  raw.width = raw.height = 2;
  raw.data.assign(16, 0x7F);
  VectorItemRecord palette = raw;
  palette.id = 3;
  palette.format = 5;
  palette.data = {0, 1, 0, 0, 1, 0, 0, 0};
  palette.palette = {1, 2, 3, 255, 4, 5, 6, 255};
  VectorBlockRecord block;
  block.version = version;
  block.items = {raw, shape, palette};
  block.bounds[1] = block.bounds[3] = 400;
  block.mask_width = block.mask_height = 4;
  // The clip at depth 1 reaches to depth 3, so it covers the object at depth 2 but not the one at
  // depth 4.
  VectorFrameRecord frame;
  VectorObjectRecord clip;
  clip.item = 1;
  clip.depth = 1;
  clip.clip_depth = 3;
  VectorObjectRecord inside = clip;
  inside.clip_depth = 0;
  inside.depth = 2;
  VectorObjectRecord after = inside;
  after.depth = 4;
  frame.objects = {clip, inside, after};
  block.frames = {frame, frame};
  block.masks = {{0x83, 0x0B}, {0xFF}};
  return block;
}

}  // namespace

int main(int argc, char** argv) {
  const char* folder = Seeds_Folder(argc, argv);
  if (folder == nullptr) return 2;
  bool ok = true;
  // Six seeds, one per version and leading byte; the target loads an odd leading byte as a
  // data-file body.
  for (int32_t version : {4, 6, 8}) {
    for (uint8_t from_data : {0, 1}) {
      std::vector<uint8_t> bytes = {from_data};
      const std::vector<uint8_t> block = VectorBlockBytes(Block(version));
      bytes.insert(bytes.end(), block.begin(), block.end());
      // Putting ok last still saves every seed after a failed one; names look like v6_1.
      ok = Seeds_Save(std::string(folder) + "/v" + std::to_string(version) + "_" +
                          std::to_string(from_data),
                      bytes) &&
           ok;
    }
  }
  return ok ? 0 : 1;
}
