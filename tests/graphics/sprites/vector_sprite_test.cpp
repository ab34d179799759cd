// Vector sprites: the vector data block from SPRT records and ".kks" files
// (items, bitmap formats, gradients, timeline, masks), its checks against
// blocks that run past their end or name what is not there.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/vector_data.h"
#include "runner/io/load_save.h"
#include "runner/io/save_area.h"
#include "runner/render/texture_read.h"
#include "runner/render/texture_table.h"
#include "tests/support/graphics_test_support.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_folder.h"
#include "tools/datafile/vector_block.h"

namespace {

using datafile::VectorBlockRecord;
using datafile::VectorFillRecord;
using datafile::VectorItemRecord;
using datafile::VectorObjectRecord;
using datafile::VectorPrimitiveRecord;
using graphics_test::GraphicsTest;
using graphics_test::Solid;
using graphics_test::SpriteEntry;

constexpr uint32_t kRed = 0xFF0000FF;   // bytes R, G, B, A
// Bytes 0, 0, 0xFF, 0xFF: blue at full alpha.
constexpr uint32_t kBlue = 0xFFFF0000;

// A square of two triangles with a fringe along its top edge.
VectorItemRecord Square(int32_t id) {
  // The same twenty-twips square as the draw tests, 10 pixels across, with a gradient fill style
  // beside a default one.
  VectorPrimitiveRecord p;
  p.fill_style = 0;
  p.fill_vertices = {0, 0, 200, 0, 200, 200, 0, 200};
  p.fill_triangles = {0, 1, 2, 0, 2, 3};
  p.fill_fringe_edges = {0, 1};
  p.fill_fringe_offsets = {0, -1, 0, -1, 0, 1, 0, 1};
  VectorFillRecord gradient;
  gradient.kind = 2;
  // Ratio 0 red to ratio 255 blue.
  gradient.stops = {{0, kRed}, {255, kBlue}};
  VectorItemRecord shape;
  shape.kind = 1;
  shape.id = id;
  shape.bounds[1] = shape.bounds[3] = 200;
  // Two fill styles and one line colour; the indices test relies on fill style 2 and line style 1
  // lying past these.
  shape.subshapes = {{{VectorFillRecord{}, gradient}, {kBlue}, {p}}};
  return shape;
}

VectorItemRecord RawBitmap(int32_t id, int32_t w, int32_t h, int32_t format = 6) {
  // Kind 2 is a bitmap item; format 6 is the raw layout in the format table below.
  VectorItemRecord b;
  b.kind = 2;
  b.id = id;
  b.format = format;
  b.width = w;
  b.height = h;
  // Each pixel is stored as 0x30, 0x20, 0x10, 0xFF, which the raw case reads back as R 0x10, G
  // 0x20, B 0x30: the stored colour bytes run blue, green, red.
  for (int32_t i = 0; i < w * h; ++i) b.data.insert(b.data.end(), {0x30, 0x20, 0x10, 0xFF});
  return b;
}

// Frames of one object each (the square), 400 x 300 twips, with masks.
VectorBlockRecord Block(int32_t version, int32_t frames, int32_t masks) {
  VectorBlockRecord block;
  block.version = version;
  // Item 0 is the shape every frame places; item 1 is the bitmap with id 2.
  block.items = {Square(1), RawBitmap(2, 2, 2)};
  // 400 x 300 twips, 20 x 15 pixels, matching the mask size so the masks cover the whole sprite.
  block.bounds[1] = 400;
  block.bounds[3] = 300;
  block.mask_width = 20;
  block.mask_height = 15;
  for (int32_t f = 0; f < frames; ++f) {
    datafile::VectorFrameRecord frame;
    frame.bounds[1] = 400;
    frame.bounds[3] = 300;
    VectorObjectRecord o;
    o.item = 0;
    // Red addend 7 and blue addend 9, read back from the last frame in the data-file test.
    o.addend[0] = 7;
    o.addend[2] = 9;
    frame.objects = {o};
    block.frames.push_back(frame);
  }
  for (int32_t k = 0; k < masks; ++k) {
    // Mask k: k + 1 solid pixels, then empty to the end.
    block.masks.push_back({uint8_t(0x80 | k), 0x7F, 0x7F, 0x7F});
  }
  return block;
}

datafile::SpriteRecord VectorRecord(const char* name, int32_t format, const VectorBlockRecord& b) {
  datafile::SpriteRecord record;
  record.name = name;
  record.width = record.height = 4;
  record.box_right = record.box_bottom = 3;
  record.layout_version = 1;
  record.kind = SPRITE_KIND_VECTOR;
  record.vector_format = format;
  record.x_origin = 10;
  record.y_origin = 5;
  record.body_words = datafile::VectorBlockWords(b);
  return record;
}

// Data home points into a scratch folder, so the .kks files written by the Sprite_Add test stay
// there.
class VectorSpriteTest : public GraphicsTest {
 protected:
  void TearDown() override {
    sprite.Clear();
    GraphicsTest::TearDown();
  }
  // The texture's pixels (R, G, B, A), w x h.
  std::vector<uint8_t> Pixels(int32_t texture, int32_t w, int32_t h) {
    std::vector<uint8_t> out;
    uint8_t* pixels = GR_Texture_ReadPixels(GR_Texture_GetD3DTexture(texture), 0, 0, w, h);
    // A failed read gives an empty vector, which the size assertions then catch.
    if (pixels == nullptr) return out;
    out.assign(pixels, pixels + size_t(w) * h * 4);
    MM_Free(pixels);
    return out;
  }
  bool LoadFileBody(const VectorBlockRecord& block, int32_t x = 0, int32_t y = 0) {
    const std::vector<uint8_t> bytes = datafile::VectorBlockBytes(block);
    // The last two arguments are the origin the sprite takes.
    return sprite.LoadVectorData(bytes.data(), bytes.size(), x, y);
  }

  CSprite sprite;
  test_support::ScratchFolder scratch;
  test_support::ScopedEnv data_home{"XDG_DATA_HOME", (scratch.path() / "data").c_str()};
};

TEST_F(VectorSpriteTest, DataFileBodiesOfBothFormatsLoadWithFramesBoundsAndMasks) {
  VectorBlockRecord v6 = Block(6, 3, 2);
  VectorBlockRecord v8 = Block(8, 1, 0);
  VectorItemRecord paged = RawBitmap(2, 2, 2);
  // Entry 0 exists, as the sprite gets one page entry; entry 5 does not, so the stray bitmap ends
  // with entry_index -1.
  paged.entry_index = 0;
  VectorItemRecord stray = RawBitmap(3, 2, 2);
  stray.entry_index = 5;
  v8.items = {Square(1), paged, stray};
  v8.items[0].subshapes[0].fills[1].entry_index = 0;
  datafile::SpriteRecord precise = VectorRecord("spr_v6", 7, v6);
  // Precise collision makes the data-file load build masks; the v8 record, not precise, keeps its
  // box and builds none.
  precise.collision = 1;
  datafile::SpriteRecord paged_record = VectorRecord("spr_v8", 8, v8);
  ASSERT_TRUE(LoadSprites({Solid(8, 8, kRed)},
                          {SpriteEntry{precise, {}}, SpriteEntry{paged_record, {0}}}))
      << output.text;

  const CSprite* s = Sprite_Get(0);
  ASSERT_NE(s->vector_data, nullptr);
  EXPECT_EQ(s->kind, SPRITE_KIND_VECTOR);
  EXPECT_EQ(s->frame_count, 3);
  // Size and box come from the block's 20 x 15 mask size, not the record's 4 x 4.
  EXPECT_EQ(s->width, 20);
  EXPECT_EQ(s->height, 15);
  EXPECT_EQ(s->bbox_right, 20);
  EXPECT_EQ(s->bbox_bottom, 15);
  EXPECT_EQ(s->x_origin, 10);
  // From (10, 5) the farthest corners lie sqrt(200) away.
  EXPECT_EQ(s->culling_radius, 14);
  ASSERT_TRUE(s->masks_built);
  ASSERT_EQ(s->mask_count, 2);
  // 20 x 15 = 300 bytes, one per pixel.
  EXPECT_EQ(s->masks[1].size, 300);
  // Mask 1 opens with two solid pixels, bytes 0 and 1.
  EXPECT_EQ(s->masks[1].bytes[1], 1);
  EXPECT_EQ(s->masks[1].bytes[2], 0);
  const VectorDisplayObject& o = s->vector_data->timeline.frames[2].objects[0];
  EXPECT_EQ(o.addend[0], 7);
  EXPECT_EQ(o.addend[2], 9);
  // The fringe addend keeps red 0 though the object's red addend is 7.
  EXPECT_EQ(o.fringe_addend[0], 0);
  // Alpha multiplier 256: alpha unchanged, as no multiplier was set.
  EXPECT_EQ(o.multiplier[3], 256);
  // This format-7 record's bitmap fill and bitmap item both get textures of their own.
  EXPECT_NE(s->vector_data->items[0].subshapes[0].fill_styles[1].texture, -1);
  EXPECT_NE(s->vector_data->items[1].texture, -1);

  const CSprite* p = Sprite_Get(1);
  ASSERT_NE(p->vector_data, nullptr);
  EXPECT_EQ(p->frame_count, 1);
  ASSERT_EQ(p->vector_entry_count, 1);
  EXPECT_NE(p->vector_entries[0], nullptr);
  // The page-entry bitmap keeps its entry and gets no texture of its own.
  EXPECT_EQ(p->vector_data->items[1].entry_index, 0);
  EXPECT_EQ(p->vector_data->items[1].texture, -1);
  EXPECT_EQ(p->vector_data->items[2].entry_index, -1);
  EXPECT_EQ(p->vector_data->items[0].subshapes[0].fill_styles[1].entry_index, 0);
  // Not precise and from the data file: the record's box and no masks.
  EXPECT_EQ(p->bbox_right, 3);
  EXPECT_FALSE(p->masks_built);
  EXPECT_EQ(debug_output.text.find("not loaded"), std::string::npos);
}

TEST_F(VectorSpriteTest, DataFileBodiesRunningPastTheFileAreRefusedNamingTheChunk) {
  const VectorBlockRecord block = Block(6, 1, 1);
  const std::vector<uint32_t> words = datafile::VectorBlockWords(block);
  // The item count; the timeline's frame count, before one frame of 30
  // words, one mask of 2 and eight more words of the timeline.
  const size_t item_count = 2;
  // Counted back from the end, so the index follows the block's length.
  const size_t frame_count = words.size() - 40;
  for (size_t word : {item_count, frame_count}) {
    SCOPED_TRACE(word);
    datafile::SpriteRecord record = VectorRecord("spr_bad", 7, block);
    // A count far beyond the words present in the body.
    record.body_words[word] = 0x7FFFFFFF;
    output.text.clear();
    EXPECT_FALSE(LoadSprites({Solid(8, 8, kRed)}, {SpriteEntry{record, {}}}));
    EXPECT_NE(output.text.find("SPRT"), std::string::npos) << output.text;
    // Frees the game so the next row loads afresh.
    FreeGame();
  }
}

TEST_F(VectorSpriteTest, MasksWithTooFewRunBytesForTheirSizeAreRefused) {
  // A run byte covers at most 128 pixels: 256 pixels need two bytes.
  struct Row {
    int32_t width, height;
    std::vector<uint8_t> mask;
    bool loads;
  };
  const Row rows[] = {
      {16, 16, {0xFF, 0x7F}, true},
      {16, 16, {0xFF}, false},
      {16, 17, {0xFF, 0xFF}, false},
      // A kilobyte-sized block claiming a mask of two gigabytes.
      {65535, 32767, {0xFF, 0xFF, 0xFF, 0xFF}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
    VectorBlockRecord block = Block(6, 1, 1);
    block.mask_width = row.width;
    block.mask_height = row.height;
    // One mask of exactly these run bytes replaces Block's.
    block.masks = {row.mask};
    output.text.clear();
    debug_output.text.clear();
    EXPECT_EQ(LoadFileBody(block), row.loads);
    if (row.loads) {
      ASSERT_EQ(sprite.mask_count, 1);
      // 0xFF covers pixels 0 to 127 as solid; 0x7F covers the next 128 as empty.
      EXPECT_EQ(sprite.masks[0].bytes[127], 1);
      EXPECT_EQ(sprite.masks[0].bytes[128], 0);
      EXPECT_EQ(sprite.masks[0].bytes[255], 0);
      continue;
    }
    EXPECT_NE(debug_output.text.find("cannot cover"), std::string::npos) << debug_output.text;
    // From the data file, precise or not, the chunk is refused.
    datafile::SpriteRecord record = VectorRecord("spr_mask", 7, block);
    EXPECT_FALSE(LoadSprites({Solid(8, 8, kRed)}, {SpriteEntry{record, {}}}));
    EXPECT_NE(output.text.find("SPRT"), std::string::npos) << output.text;
    FreeGame();
  }
}

TEST_F(VectorSpriteTest, EveryTruncatedBlockIsRefusedAndNoCountCrashes) {
  const std::vector<uint8_t> bytes = datafile::VectorBlockBytes(Block(6, 2, 2));
  // The whole block reads; each shorter prefix below must not.
  VectorData* whole = Vector_ReadBlock(bytes.data(), bytes.size(), nullptr);
  ASSERT_NE(whole, nullptr);
  Vector_Free(whole);
  for (size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_EQ(Vector_ReadBlock(bytes.data(), size, nullptr), nullptr) << size;
  }
  // Every aligned word in turn is overwritten with three large values; the reader may refuse or
  // accept, but must return something Vector_Free takes.
  for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    for (uint32_t value : {0x7FFFFFFFu, 0xFFFFFFFFu, 0x80000009u}) {
      std::vector<uint8_t> patched = bytes;
      std::memcpy(&patched[at], &value, 4);
      // Passed here, unlike the calls above, so reading with a bitmaps vector is covered too.
      std::vector<VectorBitmapBytes> bitmaps;
      Vector_Free(Vector_ReadBlock(patched.data(), patched.size(), &bitmaps));
    }
  }
}

TEST_F(VectorSpriteTest, IndicesPastTheirArraysLeaveThatPartUndrawn) {
  VectorBlockRecord block = Block(6, 1, 0);
  // The unchanged primitive; each bad one below differs from it in one index.
  VectorPrimitiveRecord good = block.items[0].subshapes[0].primitives[0];
  auto bad = [&](auto change) {
    VectorPrimitiveRecord p = good;
    change(p);
    return p;
  };
  block.items[0].subshapes[0].primitives = {
      good,
      bad([](VectorPrimitiveRecord& p) { p.fill_triangles[5] = 4; }),
      bad([](VectorPrimitiveRecord& p) { p.fill_fringe_edges[1] = 9; }),
      bad([](VectorPrimitiveRecord& p) { p.fill_fringe_offsets.resize(10, 0.0f); }),
      bad([](VectorPrimitiveRecord& p) { p.fill_style = 2; }),
      bad([](VectorPrimitiveRecord& p) { p.line_style = 1; }),
  };
  VectorObjectRecord bitmap;
  bitmap.item = 1;
  VectorObjectRecord nothing;
  // Item 7, past the block's two items.
  nothing.item = 7;
  block.frames[0].objects.push_back(bitmap);
  block.frames[0].objects.push_back(nothing);
  const std::vector<uint8_t> bytes = datafile::VectorBlockBytes(block);
  VectorData* data = Vector_ReadBlock(bytes.data(), bytes.size(), nullptr);
  ASSERT_NE(data, nullptr);
  const std::vector<VectorPrimitive>& prims = data->items[0].subshapes[0].primitives;
  // Only the first and last keep a valid fill; only the last loses its line.
  const bool fill_valid[] = {true, false, false, false, false, true};
  for (size_t i = 0; i < prims.size(); ++i) {
    EXPECT_EQ(prims[i].fill_valid, fill_valid[i]) << i;
    EXPECT_EQ(prims[i].line_valid, i != 5) << i;
  }
  const std::vector<VectorDisplayObject>& objects = data->timeline.frames[0].objects;
  EXPECT_EQ(objects[0].item, 0);
  // An object naming the bitmap item ends with -1, as does the one naming item 7.
  EXPECT_EQ(objects[1].item, -1);
  EXPECT_EQ(objects[2].item, -1);
  Vector_Free(data);
}

TEST_F(VectorSpriteTest, BitmapItemsOfEveryFormatBecomeTextures) {
  const test_support::Bytes grey(4, 0x80);
  const test_support::Bytes jpeg = test_support::MakeJpeg(2, 2, 1, grey, 100);
  // Format 0 with tables: the first bytes of the file as tables, the rest
  // as the data.
  const test_support::Bytes tables(jpeg.begin(), jpeg.begin() + 20);
  const test_support::Bytes rest(jpeg.begin() + 20, jpeg.end());
  // Two of the four alpha bytes: the rest stays opaque.
  const uint8_t plane[2] = {0x10, 0x20};
  std::vector<uint8_t> zipped(64);
  uLongf zipped_size = zipped.size();
  ASSERT_EQ(compress(zipped.data(), &zipped_size, plane, sizeof plane), Z_OK);
  std::vector<uint8_t> alpha(4);
  // The alpha data is a 4-byte length, then the zlib stream.
  const auto length = uint32_t(zipped_size);
  std::memcpy(alpha.data(), &length, 4);
  alpha.insert(alpha.end(), zipped.begin(), zipped.begin() + long(zipped_size));
  // Rows of two RGBA pixels with bytes 0, 1, 2, 3, read back unchanged as 0x03020100.
  test_support::PngImage png{2, 2, test_support::kPngRgba, 8, {}, {}, {}};
  for (int i = 0; i < 2; ++i) png.rows.insert(png.rows.end(), {0, 1, 2, 3, 0, 1, 2, 3});
  // Every index is 1; palette colour 1 is (9, 8, 7), read back as 0xFF070809.
  test_support::GifImage gif{2, 2, {1, 1, 1, 1}, {0, 0, 0, 9, 8, 7}};
  VectorItemRecord palette = RawBitmap(0, 2, 2, 5);
  // Rows of 2 index bytes padded to 4; index 2 lies past the palette.
  palette.data = {1, 2, 0, 0, 0, 1, 0, 0};
  // Two four-byte entries; entry 1 holds the same stored bytes as a raw bitmap pixel.
  palette.palette = {1, 2, 3, 4, 0x30, 0x20, 0x10, 0xFF};
  VectorItemRecord short_raw = RawBitmap(0, 2, 2, 9);
  // Eight bytes for four pixels: two pixels of data, and the last reads back as 0.
  short_raw.data.resize(8);

  const struct {
    const char* what;
    int32_t format;
    test_support::Bytes data, alpha, palette;
    std::vector<uint8_t> tables;
    uint32_t pixel0, pixel3;  // bytes R, G, B, A; 1: expect no texture
    bool near;
  } cases[] = {
      {"JPEG with tables", 0, rest, {}, {}, tables, 0xFF808080, 0xFF808080, true},
      {"JPEG without tables", 0, jpeg, {}, {}, {}, 0xFF808080, 0xFF808080, true},
      {"JPEG", 1, jpeg, {}, {}, {}, 0xFF808080, 0xFF808080, true},
      {"JPEG and alpha", 2, jpeg, alpha, {}, {}, 0x10808080, 0xFF808080, true},
      {"PNG", 3, test_support::MakePng(png), {}, {}, {}, 0x03020100, 0x03020100, false},
      {"GIF", 4, test_support::MakeGif(gif), {}, {}, {}, 0xFF070809, 0xFF070809, false},
      {"palette", 5, palette.data, {}, palette.palette, {}, 0xFF302010, 0xFF302010, false},
      {"raw", 6, RawBitmap(0, 2, 2).data, {}, {}, {}, 0xFF302010, 0xFF302010, false},
      {"raw, short", 9, short_raw.data, {}, {}, {}, 0xFF302010, 0, false},
      {"format 10", 10, RawBitmap(0, 2, 2).data, {}, {}, {}, 1, 1, false},
  };
  // Each case swaps the bitmap item's format and data in a fresh block.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VectorBlockRecord block = Block(6, 1, 0);
    // Block-level JPEG tables, empty except in the first case.
    block.jpeg_tables = c.tables;
    VectorItemRecord& item = block.items[1];
    item.format = c.format;
    item.data = c.data;
    item.alpha = c.alpha;
    item.palette = c.palette;
    ASSERT_TRUE(LoadFileBody(block));
    const int32_t texture = sprite.vector_data->items[1].texture;
    // A pixel value of 1 marks a case that must give no texture.
    if (c.pixel0 == 1) {
      EXPECT_EQ(texture, -1);
      continue;
    }
    ASSERT_NE(texture, -1);
    const std::vector<uint8_t> pixels = Pixels(texture, 2, 2);
    ASSERT_EQ(pixels.size(), 16u);
    uint32_t p0, p3;
    std::memcpy(&p0, &pixels[0], 4);
    std::memcpy(&p3, &pixels[12], 4);
    // JPEG cases are lossy, so they are compared with Near to within 3.
    if (c.near) {
      EXPECT_TRUE(render_test::Near(p0, c.pixel0, 3)) << std::hex << p0;
      EXPECT_TRUE(render_test::Near(p3, c.pixel3, 3)) << std::hex << p3;
    } else {
      EXPECT_EQ(p0, c.pixel0) << std::hex << p0;
      EXPECT_EQ(p3, c.pixel3) << std::hex << p3;
    }
  }
  // The palette bitmap's second pixel names entry 2 of 2: transparent.
  VectorBlockRecord block = Block(6, 1, 0);
  block.items[1] = palette;
  block.items[1].id = 2;
  ASSERT_TRUE(LoadFileBody(block));
  const std::vector<uint8_t> pixels = Pixels(sprite.vector_data->items[1].texture, 2, 2);
  ASSERT_EQ(pixels.size(), 16u);
  // Byte 7 is the second pixel's alpha.
  EXPECT_EQ(pixels[7], 0);
}

TEST_F(VectorSpriteTest, GradientColoursBlendByIntegerSteps) {
  VectorFillStyle none;
  // No stops give 0.
  EXPECT_EQ(Vector_GradientColour(none, 10), 0u);
  VectorFillStyle g;
  g.stops = {{0, kRed}, {255, kBlue}};
  const uint32_t half = Vector_GradientColour(g, 128);
  // Red 255 x 128 / 256 = 127.5, kept as 127; blue gets the same from the other stop.
  EXPECT_EQ(half & 0xFF, 127u);
  EXPECT_EQ((half >> 16) & 0xFF, 127u);
  // Both alphas 255: 128 x 255 / 256 + 255 x 128 / 256 in integers.
  EXPECT_EQ(half >> 24, 254u);
  // Ratios before the first stop or past the last give the end colours.
  EXPECT_EQ(Vector_GradientColour(g, -5), kRed);
  EXPECT_EQ(Vector_GradientColour(g, 999), kBlue);
  VectorFillStyle late;
  late.stops = {{100, kRed}, {100, kBlue}, {200, 0xFF00FF00}};
  const struct {
    int32_t ratio;
    uint32_t colour;
  } rows[] = {{50, kRed}, {100, kRed}, {250, 0xFF00FF00}};
  for (const auto& row : rows) {
    EXPECT_EQ(Vector_GradientColour(late, row.ratio), row.colour) << row.ratio;
  }
  // Equal ratios: t = 0, the earlier stop's colour.
  VectorFillStyle equal;
  equal.stops = {{0, kRed}, {0, kBlue}};
  EXPECT_EQ(Vector_GradientColour(equal, 0), kRed);

  // The linear texture holds the colours by ratio; the radial one's corner
  // lies past the last stop.
  VectorFillStyle linear = g;
  linear.kind = VECTOR_FILL_GRADIENT;
  linear.gradient_kind = VECTOR_GRADIENT_LINEAR;
  sprite.BuildGradientTexture(&linear);
  // The linear texture is 256 x 1, one texel per ratio.
  const std::vector<uint8_t> row = Pixels(linear.texture, 256, 1);
  ASSERT_EQ(row.size(), 1024u);
  // Texel 128 holds the ratio-128 colour: red and blue 127.
  EXPECT_EQ(row[128 * 4], 127);
  EXPECT_EQ(row[128 * 4 + 2], 127);
  GR_Texture_Free(linear.texture);
  VectorFillStyle radial = g;
  radial.gradient_kind = VECTOR_GRADIENT_RADIAL;
  sprite.BuildGradientTexture(&radial);
  const std::vector<uint8_t> disc = Pixels(radial.texture, 64, 64);
  ASSERT_EQ(disc.size(), 64u * 64 * 4);
  // (31, 31) of the 64-pixel disc lies at its centre, ratio 0.
  EXPECT_EQ(disc[(31 * 64 + 31) * 4], 255);  // the centre: red
  EXPECT_EQ(disc[2], 255);                   // a corner: blue
  GR_Texture_Free(radial.texture);
  VectorFillStyle other = g;
  // A gradient kind that is neither linear nor radial builds no texture.
  other.gradient_kind = 2;
  sprite.BuildGradientTexture(&other);
  EXPECT_EQ(other.texture, -1);
}

TEST_F(VectorSpriteTest, FileBodiesSetPreciseBoxAndOriginFromTheTimeline) {
  // With masks: precise, masks of 20 x 15 run-length bytes cut at the end.
  ASSERT_TRUE(LoadFileBody(Block(6, 3, 2), 4, 2));
  EXPECT_TRUE(sprite.precise);
  EXPECT_EQ(sprite.frame_count, 3);
  EXPECT_EQ(sprite.x_origin, 4);
  EXPECT_EQ(sprite.bbox_right, 20);
  ASSERT_EQ(sprite.mask_count, 2);
  // Mask 0's single solid pixel, then empty to the last of 300 bytes.
  EXPECT_EQ(sprite.masks[0].bytes[0], 1);
  EXPECT_EQ(sprite.masks[0].bytes[1], 0);
  EXPECT_EQ(sprite.masks[0].bytes[299], 0);
  // Without masks: not precise, the size from the bounds.
  VectorBlockRecord plain = Block(4, 1, 0);
  plain.bounds[1] = 250;
  plain.bounds[3] = 130;
  ASSERT_TRUE(LoadFileBody(plain));
  EXPECT_FALSE(sprite.precise);
  EXPECT_FALSE(sprite.masks_built);
  // 250 and 130 twips at twenty a pixel are 12.5 and 6.5, kept as 12 and 6.
  EXPECT_EQ(sprite.width, 12);
  EXPECT_EQ(sprite.height, 6);
  EXPECT_EQ(sprite.box_mode, BBOX_MODE_AUTOMATIC);
  // A mask run that would pass the end is cut there.
  VectorBlockRecord tiny = Block(6, 1, 1);
  tiny.mask_width = 3;
  tiny.mask_height = 1;
  // 0xFF asks for 128 solid pixels; only 3 fit.
  tiny.masks = {{0xFF}};
  ASSERT_TRUE(LoadFileBody(tiny));
  ASSERT_EQ(sprite.mask_count, 1);
  EXPECT_EQ(sprite.masks[0].size, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(sprite.masks[0].bytes), 3),
            std::string("\1\1\1"));
  // A null body of size 0 loads nothing.
  EXPECT_FALSE(sprite.LoadVectorData(nullptr, 0, 0, 0));
  // Bounds no int holds: the nearest end, NaN 0.
  VectorBlockRecord wild = Block(6, 1, 0);
  wild.bounds[0] = std::numeric_limits<float>::quiet_NaN();
  wild.bounds[1] = 1e30f;
  wild.bounds[3] = -1e30f;
  ASSERT_TRUE(LoadFileBody(wild));
  EXPECT_EQ(sprite.bbox_left, 0);
  EXPECT_EQ(sprite.width, INT32_MAX);
  EXPECT_EQ(sprite.height, INT32_MIN);
  // The culling radius from those ends is held at INT32_MAX too.
  EXPECT_EQ(sprite.culling_radius, INT32_MAX);
}

TEST_F(VectorSpriteTest, SpriteAddReadsKksFilesAndRefusesBrokenOnes) {
  // A loaded game gives sprite 0, so the first added sprite is 1.
  ASSERT_TRUE(LoadSprites({Solid(8, 8, kRed)},
                          {SpriteEntry{VectorRecord("spr_v", 7, Block(6, 1, 0)), {}}}));
  // Save files go to this project's save area under the scratch data home.
  SaveArea_SetProject("hexbees", false);
  const std::vector<uint8_t> good = datafile::VectorBlockBytes(Block(6, 3, 2));
  // Eight bytes short: refused like any truncated block.
  std::vector<uint8_t> cut(good.begin(), good.end() - 8);
  ASSERT_TRUE(LoadSave_WriteSaveFile("bee.kks", good.data(), int32_t(good.size())));
  ASSERT_TRUE(LoadSave_WriteSaveFile("cut.kks", cut.data(), int32_t(cut.size())));
  SpriteLoadOptions options;
  // The origin from the options replaces the file's.
  options.x_origin = 3;
  EXPECT_EQ(Sprite_Add("cut.kks", options), -1);
  EXPECT_EQ(Sprite_Add("none.kks", options), -1);
  const int32_t added = Sprite_Add("bee.kks", options);
  // The failed adds take no index.
  ASSERT_EQ(added, 1);
  const CSprite* s = Sprite_Get(added);
  EXPECT_EQ(s->kind, SPRITE_KIND_VECTOR);
  EXPECT_EQ(s->frame_count, 3);
  EXPECT_EQ(s->x_origin, 3);
  EXPECT_TRUE(s->precise);
  EXPECT_EQ(s->mask_count, 2);
}

}  // namespace
