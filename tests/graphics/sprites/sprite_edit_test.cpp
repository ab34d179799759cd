// Sprites made and edited at run time and their masks: masks from alpha,
// the shaped masks of sprite_collision_mask (kinds, boxes, tolerance,
// shared masks, trimmed entries), frames from images and surfaces, merges
// and alpha taken from another sprite, with the rows' refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/graphics/sprites/builtins_resource.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_surface.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/render/bitmap.h"
#include "runner/render/bitmap32.h"
#include "runner/render/texture_table.h"
#include "tests/support/builtin_call.h"
#include "tests/support/graphics_test_support.h"
#include "tests/support/runtime_test_support.h"

namespace {

using graphics_test::GraphicsTest;
using graphics_test::Solid;
using graphics_test::SpriteEntry;
using test_support::CallReal;
using test_support::CallRow;
using test_support::RaisedMessage;
using test_support::Real;

// The top byte is alpha (see Image), so 0xFF here makes every pixel drawn in this colour fully
// opaque; masks built with tolerance 0 treat it as solid.
constexpr uint32_t kOpaque = 0xFF2040C0u;

// A 32-bit image of the pixels (alpha in the top byte), rows top first.
TBitmap* Image(int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
  // The format and size are set before Lock so the locked rows have the 32-bit layout and height
  // the copy below writes into.
  TBitmap* image = TBitmap_Create();
  image->SetFormat(kBitmap32);
  image->SetWidth(w);
  image->SetHeight(h);
  uint8_t* rows = nullptr;
  int32_t pitch = 0;
  image->Lock(0, &rows, &pitch);
  for (int32_t y = 0; y < h; ++y) {
    // Rows are copied one at a time because the locked pitch may be wider than w * 4 bytes, while
    // the vector is packed at exactly w pixels per row; the offsets are widened to 64 bits before
    // multiplying.
    std::memcpy(rows + int64_t(y) * pitch, pixels.data() + int64_t(y) * w, size_t(w) * 4);
  }
  // Callers own the returned bitmap; every test here deletes it once the sprite has taken it.
  image->Unlock();
  return image;
}

// w x h transparent but for the rectangle [l, r] x [t, b] (inclusive).
std::vector<uint32_t> Block(int32_t w, int32_t h, int32_t l, int32_t t, int32_t r, int32_t b,
                            uint32_t colour = kOpaque) {
  // Zero pixels have alpha 0, so everything outside the block is transparent.
  std::vector<uint32_t> pixels(size_t(w) * h, 0);
  for (int32_t y = t; y <= b; ++y) {
    // Row-major, top row first, matching Image. There is no bounds check, so l..r and t..b must
    // lie inside the image. For example, Block(4, 2, 1, 0, 2, 0) fills (1, 0) and (2, 0) and reads
    // back as ".##." then "....".
    for (int32_t x = l; x <= r; ++x) pixels[size_t(y) * w + x] = colour;
  }
  return pixels;
}

// The mask of a frame as rows of '#' (solid) and '.'.
std::string MaskRows(const CSprite* sprite, int32_t frame) {
  std::string out;
  // Frames at or past mask_count, or a sprite whose masks were never built, give the marker text
  // rather than reading past the array.
  if (!sprite->masks_built || frame >= sprite->mask_count) return "no mask";
  const uint8_t* bytes = sprite->masks[frame].bytes;
  for (int32_t y = 0; y < sprite->height; ++y) {
    // Any nonzero mask byte counts as solid, so the strings compare shapes and not the stored
    // values.
    for (int32_t x = 0; x < sprite->width; ++x) out += bytes[y * sprite->width + x] ? '#' : '.';
    out += '\n';
  }
  return out;
}

// Sprites loaded from this record are the data sprites that the edit rows refuse as destinations
// and sources.
datafile::SpriteRecord Record() {
  datafile::SpriteRecord record;
  record.name = "spr_data";
  record.width = record.height = 8;
  return record;
}

// What the fake read-back of surfaces hands out, and what it was asked.
std::vector<uint32_t> g_surface_pixels;
// The size of the image handed back, which is independent of the width and height the caller asked
// for.
int32_t g_surface_width = 0;
int32_t g_surface_height = 0;
// Holds the last call's arguments as {surface, x, y, w, h}.
std::vector<int32_t> g_surface_asked;

TBitmap* ReadFakeSurface(int32_t surface, int32_t x, int32_t y, int32_t w, int32_t h) {
  // The arguments are recorded before the surface check, so even a refused surface shows what was
  // asked.
  g_surface_asked = {surface, x, y, w, h};
  // Only surface 7 exists; any other id yields nullptr, which the tests expect to leave the new
  // sprite without frames.
  if (surface != 7) return nullptr;
  return Image(g_surface_width, g_surface_height, g_surface_pixels);
}

class SpriteEditTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    // The builtin table is emptied and the sprite rows registered again so CallRow reaches them;
    // tests that load data sprites repeat this pair after LoadSprites.
    Code_Function_Free();
    Function_Sprite_Register();
  }

  // A new sprite of the table with the image as its frame: precise and
  // transparent as an empty sprite is, its background kept.
  static int32_t Made(int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
    // AddFrameFromBitmap is called with false, false, true, which the tests below rely on to give
    // a precise, transparent sprite whose background is kept.
    const int32_t index = Sprite_AddEmpty();
    TBitmap* image = Image(w, h, pixels);
    Sprite_Get(index)->AddFrameFromBitmap(image, false, false, true);
    delete image;
    return index;
  }

  static void Mask(int32_t sprite, bool separate, int32_t mode, int32_t l, int32_t t, int32_t r,
                   int32_t b, int32_t kind, int32_t tolerance) {
    // Arguments go in the row's order: sprite, separate as 1 or 0, box mode, left, top, right,
    // bottom, kind, tolerance. Going by the cases below, mode 0 is automatic, 1 the whole image
    // and 2 manual; kind 0 is precise, 1 rectangle, 2 ellipse and 3 diamond. The result is freed
    // at once because the tests inspect the sprite instead.
    RValue result = CallRow("sprite_collision_mask",
                            {Real(sprite), Real(separate ? 1 : 0), Real(mode), Real(l), Real(t),
                             Real(r), Real(b), Real(kind), Real(tolerance)});
    RValue_Free(&result);
  }
};

TEST_F(SpriteEditTest, MadeSpritesTakeMasksFromAlphaWhenPreciseAndTransparent) {
  // Alpha 1 is solid; remove background takes only the colour of the
  // bottom-left pixel away.
  struct Case {
    // Masks are expected only when both precise and transparent are set.
    bool precise, transparent, masks;
  };
  for (const Case c : {Case{true, true, true}, Case{false, true, false},
                       Case{true, false, false}}) {
    const int32_t index = Sprite_AddEmpty();
    // Alpha 1 is the lowest nonzero alpha, and the bottom-left pixel (0, 1) is fully transparent,
    // so removing the background does not clear the solid pixels.
    TBitmap* image = Image(4, 2, Block(4, 2, 1, 0, 2, 0, 0x01FFFFFFu));
    CSprite* sprite = Sprite_Get(index);
    sprite->CreateFromBitmap(image, c.precise, c.transparent, false, false, 0, 0, true);
    delete image;
    EXPECT_STREQ(sprite->name, Sprite_GetName(index)) << "the name is kept";
    ASSERT_EQ(sprite->masks_built, c.masks) << c.precise << c.transparent;
    if (!c.masks) continue;
    ASSERT_EQ(sprite->mask_count, 1);
    // Only the two alpha-1 pixels on the top row are solid.
    EXPECT_EQ(MaskRows(sprite, 0), ".##.\n....\n");
  }
}

TEST_F(SpriteEditTest, MaskKindsFillTheirShapeOverTheBox) {
  struct Case {
    const char* what;
    int32_t mode, l, t, r, b, kind;
    // Pixels that must be solid and must not be.
    std::vector<std::pair<int32_t, int32_t>> solid, empty;
    // Expected left, top, right, bottom, compared with the sprite's bbox fields.
    int32_t box[4];
  };
  const Case cases[] = {
      // Centre (4, 4), radii 4.5: (0, 4) is inside, the corner is not,
      // nor the far column (5 / 4.5 > 1).
      {"ellipse", 1, 0, 0, 0, 0, 2, {{0, 4}, {4, 4}, {4, 0}, {8, 4}}, {{0, 0}, {9, 4}, {9, 9}},
       {0, 0, 9, 9}},
      {"diamond", 1, 0, 0, 0, 0, 3, {{0, 4}, {4, 0}, {2, 4}}, {{1, 1}, {0, 3}},
       {0, 0, 9, 9}},
      {"manual rectangle", 2, 2, 3, 5, 6, 1, {{2, 3}, {5, 6}}, {{1, 3}, {6, 6}, {2, 7}},
       {2, 3, 5, 6}},
      // Sides clamped into the frame, a negative one to 0.
      {"clamped rectangle", 2, -5, 8, 20, 30, 1, {{0, 8}, {9, 9}}, {{0, 7}}, {0, 8, 9, 9}},
      // Automatic: the box of the pixels with alpha; the shape fills it.
      {"automatic rectangle", 0, 0, 0, 0, 0, 1, {{3, 2}, {6, 5}}, {{2, 2}, {7, 5}}, {3, 2, 6, 5}},
      {"precise", 1, 0, 0, 0, 0, 0, {{3, 2}, {6, 5}}, {{2, 2}, {0, 0}}, {0, 0, 9, 9}},
  };
  for (const Case& c : cases) {
    // Each case gets a new 10 x 10 sprite whose solid block is (3, 2) to (6, 5), so no case sees
    // another's mask.
    const int32_t index = Made(10, 10, Block(10, 10, 3, 2, 6, 5));
    Mask(index, true, c.mode, c.l, c.t, c.r, c.b, c.kind, 0);
    const CSprite* sprite = Sprite_Get(index);
    ASSERT_TRUE(sprite->masks_built) << c.what;
    // The row makes the sprite precise whatever kind is asked for, including the rectangle kinds.
    EXPECT_TRUE(sprite->precise);
    EXPECT_EQ(sprite->box_mode, c.mode) << c.what;
    EXPECT_EQ((std::vector<int32_t>{sprite->bbox_left, sprite->bbox_top, sprite->bbox_right,
                                    sprite->bbox_bottom}),
              std::vector<int32_t>(c.box, c.box + 4))
        << c.what;
    // Mask bytes are row-major with width 10, so (x, y) is byte y * 10 + x.
    for (auto [x, y] : c.solid) EXPECT_EQ(sprite->masks[0].bytes[y * 10 + x], 1) << c.what << x << "," << y;
    for (auto [x, y] : c.empty) EXPECT_EQ(sprite->masks[0].bytes[y * 10 + x], 0) << c.what << x << "," << y;
  }
}

TEST_F(SpriteEditTest, ToleranceComparesTheAlphaByte) {
  // Alpha 128 and 129: tolerance 128 keeps only the second, in the mask and
  // in the automatic box.
  const int32_t index = Made(3, 1, {0x80FFFFFFu, 0x81FFFFFFu, 0});
  // A pixel counts only when its alpha is strictly above the tolerance, so 128 fails and 129
  // passes. The automatic box then narrows to column 1.
  Mask(index, true, 0, 0, 0, 0, 0, 0, 128);
  const CSprite* sprite = Sprite_Get(index);
  EXPECT_EQ(MaskRows(sprite, 0), ".#.\n");
  EXPECT_EQ(sprite->bbox_left, 1);
  EXPECT_EQ(sprite->bbox_right, 1);
  // Nothing above 255 << 24: the box is all 0.
  Mask(index, true, 0, 0, 0, 0, 0, 0, 255);
  EXPECT_EQ(MaskRows(sprite, 0), "...\n");
  EXPECT_EQ(sprite->bbox_right, 0);
}

TEST_F(SpriteEditTest, FramesShareTheFirstMaskUnlessSeparate) {
  const int32_t index = Made(3, 1, {kOpaque, 0, 0});
  TBitmap* second = Image(3, 1, {0, 0, kOpaque});
  Sprite_Get(index)->AddFrameFromBitmap(second, false, false, true);
  delete second;
  const CSprite* sprite = Sprite_Get(index);
  ASSERT_EQ(sprite->frame_count, 2);
  // Even without separate masks there is one mask per frame, but mask 1 is the union of frames 0
  // and 1 while mask 0 holds only frame 0.
  Mask(index, false, 1, 0, 0, 0, 0, 0, 0);
  ASSERT_EQ(sprite->mask_count, 2);
  EXPECT_FALSE(sprite->separate_masks);
  EXPECT_EQ(MaskRows(sprite, 0), "#..\n");
  EXPECT_EQ(MaskRows(sprite, 1), "#.#\n");
  // With separate masks, frame 1 keeps only its own pixel at column 2.
  Mask(index, true, 1, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(MaskRows(sprite, 1), "..#\n");
}

TEST_F(SpriteEditTest, AutomaticBoxTrimsOwnedEntriesToTheirPixels) {
  const int32_t index = Made(8, 8, Block(8, 8, 2, 1, 4, 3));
  TBitmap* empty = Image(8, 8, std::vector<uint32_t>(64, 0));
  Sprite_Get(index)->AddFrameFromBitmap(empty, false, false, true);
  delete empty;
  // Automatic box with the rectangle kind: each owned page entry is cut down to its frame's opaque
  // pixels.
  Mask(index, true, 0, 0, 0, 0, 0, 1, 0);
  const CSprite* sprite = Sprite_Get(index);
  ASSERT_TRUE(sprite->entries_owned);
  const TexturePageEntry& e = *sprite->entries[0];
  // The 3 x 3 block at (2, 1) becomes both the source and the target rectangle of frame 0's entry.
  EXPECT_EQ((std::vector<int32_t>{e.source_x, e.source_y, e.source_width, e.source_height,
                                  e.target_x, e.target_y, e.target_width, e.target_height}),
            (std::vector<int32_t>{2, 1, 3, 3, 2, 1, 3, 3}));
  const TexturePageEntry& none = *sprite->entries[1];
  // A frame with no opaque pixels still keeps a 1 x 1 target at (0, 0) instead of an empty one.
  EXPECT_EQ((std::vector<int32_t>{none.target_x, none.target_y, none.target_width,
                                  none.target_height}),
            (std::vector<int32_t>{0, 0, 1, 1}));
}

TEST_F(SpriteEditTest, AddedFramesTakeTheSpriteSizeAndRebuildMasks) {
  const int32_t index = Sprite_AddEmpty();
  CSprite* sprite = Sprite_Get(index);
  // The first frame of an empty sprite sets the sprite's size to 2 x 2.
  TBitmap* first = Image(2, 2, {kOpaque, 0, 0, kOpaque});
  sprite->AddFrameFromBitmap(first, false, false, true);
  delete first;
  EXPECT_EQ(sprite->width, 2);
  EXPECT_EQ(sprite->height, 2);
  // A 4 x 4 frame shrinks to the nearest pixels (0, 2) of each axis.
  TBitmap* second = Image(4, 4, Block(4, 4, 0, 2, 1, 3));
  sprite->AddFrameFromBitmap(second, false, false, true);
  delete second;
  ASSERT_EQ(sprite->frame_count, 2);
  ASSERT_EQ(sprite->frame_bitmap_count, 2);
  EXPECT_EQ(sprite->frame_bitmaps[1]->GetWidth(), 2);
  ASSERT_EQ(sprite->mask_count, 2);
  EXPECT_EQ(MaskRows(sprite, 0), "#.\n.#\n");
  EXPECT_EQ(MaskRows(sprite, 1), "..\n#.\n");
  // A texture id other than -1 shows the run-time frame has its own texture.
  EXPECT_NE(sprite->GetTexture(1), -1);
}

TEST_F(SpriteEditTest, MergeAppendsResizedFramesAndRefusesDataSprites) {
  // Index 0 is the data sprite; the sprites made below come after it in the table.
  ASSERT_TRUE(LoadSprites({Solid(8, 8, 0xFF0000FF)}, {SpriteEntry{Record(), {0}}}));
  Code_Function_Free();
  Function_Sprite_Register();
  const int32_t big = Made(4, 4, Block(4, 4, 0, 0, 3, 3));
  const int32_t small = Made(2, 2, {0, kOpaque, 0, 0});
  EXPECT_EQ(RaisedMessage([] { RValue r = CallRow("sprite_merge", {Real(0), Real(1)}); RValue_Free(&r); }),
            "sprite_merge() requires the destination sprite to have been duplicated");
  EXPECT_EQ(RaisedMessage([&] { RValue r = CallRow("sprite_merge", {Real(big), Real(0)}); RValue_Free(&r); }),
            "sprite_merge() requires the source sprite to have been duplicated");
  EXPECT_EQ(RaisedMessage([&] { RValue r = CallRow("sprite_merge", {Real(big), Real(9)}); RValue_Free(&r); }),
            "Cannot merge to or from non-existing sprite");

  // The 2 x 2 source with one solid pixel at (1, 0) is stretched to the 4 x 4 destination, so it
  // covers columns 2 to 3 of rows 0 to 1.
  RValue r = CallRow("sprite_merge", {Real(big), Real(small)});
  RValue_Free(&r);
  const CSprite* sprite = Sprite_Get(big);
  ASSERT_EQ(sprite->frame_count, 2);
  EXPECT_EQ(sprite->frame_bitmaps[1]->GetWidth(), 4);
  EXPECT_EQ(MaskRows(sprite, 1), "..##\n..##\n....\n....\n");
  // Into itself: its own frames once more.
  r = CallRow("sprite_merge", {Real(big), Real(big)});
  RValue_Free(&r);
  EXPECT_EQ(sprite->frame_count, 4);
  EXPECT_EQ(sprite->mask_count, 4);
  // An empty sprite takes the source's size.
  const int32_t empty = Sprite_AddEmpty();
  // A sprite with no frames takes the source's 2 x 2 size instead of stretching.
  r = CallRow("sprite_merge", {Real(empty), Real(small)});
  RValue_Free(&r);
  EXPECT_EQ(Sprite_Get(empty)->width, 2);
  EXPECT_EQ(Sprite_Get(empty)->frame_count, 1);
}

TEST_F(SpriteEditTest, AlphaFromAnotherSpriteWrapsItsFrames) {
  ASSERT_TRUE(LoadSprites({Solid(8, 8, 0xFF0000FF)}, {SpriteEntry{Record(), {0}}}));
  Code_Function_Free();
  Function_Sprite_Register();
  // Two frames against one source frame, so frame 1 borrows source frame 0 by wrapping.
  const int32_t target = Made(2, 1, {0xFF0000FFu, 0xFF00FF00u});
  TBitmap* again = Image(2, 1, {0xFF0000FFu, 0xFF00FF00u});
  Sprite_Get(target)->AddFrameFromBitmap(again, false, false, true);
  delete again;
  // The level is the average of the source's colour bytes.
  const int32_t source = Made(2, 1, {0xFFFFFFFFu, 0xFF000000u});
  // The mask is captured now so the check below can show the alpha change leaves it alone.
  const std::string before = MaskRows(Sprite_Get(target), 1);
  RValue r = CallRow("sprite_set_alpha_from_sprite", {Real(target), Real(source)});
  RValue_Free(&r);
  const CSprite* sprite = Sprite_Get(target);
  for (int32_t frame : {0, 1}) {
    EXPECT_EQ(sprite->frame_bitmaps[frame]->Pixels()[0], 0xFF0000FFu) << frame;
    EXPECT_EQ(sprite->frame_bitmaps[frame]->Pixels()[1], 0x0000FF00u) << frame;
  }
  EXPECT_EQ(MaskRows(sprite, 1), before) << "masks are not rebuilt";

  EXPECT_EQ(RaisedMessage([&] { RValue q = CallRow("sprite_set_alpha_from_sprite", {Real(0), Real(source)}); RValue_Free(&q); }),
            "sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
  EXPECT_EQ(RaisedMessage([&] { RValue q = CallRow("sprite_set_alpha_from_sprite", {Real(target), Real(0)}); RValue_Free(&q); }),
            "sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
  // The kind is switched only for the vector refusal and restored afterwards so the sprite is a
  // bitmap again.
  Sprite_Get(source)->kind = SPRITE_KIND_VECTOR;
  EXPECT_EQ(RaisedMessage([&] { RValue q = CallRow("sprite_set_alpha_from_sprite", {Real(target), Real(source)}); RValue_Free(&q); }),
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive "
            "transparency from is a vector sprite");
  Sprite_Get(source)->kind = SPRITE_KIND_BITMAP;
}

TEST_F(SpriteEditTest, SurfaceRowsReadTheRectangleIntoFrames) {
  g_surface_width = 2;
  g_surface_height = 2;
  g_surface_pixels = {kOpaque, 0, 0, kOpaque};
  // Without a read-back (or of a missing surface) the new sprite is empty.
  const double none = CallReal("sprite_create_from_surface",
                               {Real(7), Real(0), Real(0), Real(2), Real(2), Real(0), Real(0),
                                Real(0), Real(0)});
  // The row still creates a sprite when nothing is read back, and returns its index.
  EXPECT_TRUE(Sprite_Exists(int32_t(none)));
  EXPECT_EQ(Sprite_Get(int32_t(none))->frame_count, 0);
  // From here on, surface reads go through the fake, which serves only surface 7.
  g_SpriteSurfaceRead = ReadFakeSurface;
  EXPECT_EQ(Sprite_Get(int32_t(CallReal("sprite_create_from_surface",
                                        {Real(3), Real(0), Real(0), Real(2), Real(2), Real(0),
                                         Real(0), Real(0), Real(0)})))
                ->frame_count,
            0);

  // Masks come with remove background, which makes the sprite transparent.
  const double made = CallReal("sprite_create_from_surface",
                               {Real(7), Real(1), Real(2), Real(2), Real(2), Real(1), Real(0),
                                Real(1), Real(1)});
  EXPECT_EQ(g_surface_asked, (std::vector<int32_t>{7, 1, 2, 2, 2}));
  const CSprite* sprite = Sprite_Get(int32_t(made));
  ASSERT_EQ(sprite->frame_count, 1);
  EXPECT_TRUE(sprite->precise);
  EXPECT_EQ(sprite->x_origin, 1);
  // The diagonal of opaque pixels becomes the mask once the background is removed.
  EXPECT_EQ(MaskRows(sprite, 0), "#.\n.#\n");
  // The long form: precise off, preload on, origin from its last two.
  const double plain = CallReal("sprite_create_from_surface",
                                {Real(7), Real(0), Real(0), Real(2), Real(2), Real(0), Real(0),
                                 Real(0), Real(1), Real(5), Real(6)});
  EXPECT_FALSE(Sprite_Get(int32_t(plain))->precise);
  EXPECT_TRUE(Sprite_Get(int32_t(plain))->preload);
  EXPECT_EQ(Sprite_Get(int32_t(plain))->y_origin, 6);

  // Adding from a surface appends a frame to the existing sprite, and the reader is asked again
  // with this call's rectangle.
  RValue r = CallRow("sprite_add_from_surface",
                     {Real(made), Real(7), Real(0), Real(0), Real(2), Real(2), Real(0), Real(0)});
  RValue_Free(&r);
  EXPECT_EQ(sprite->frame_count, 2);
  EXPECT_EQ(g_surface_asked, (std::vector<int32_t>{7, 0, 0, 2, 2}));
  // The vector refusal is checked on the empty sprite, whose kind is restored afterwards.
  Sprite_Get(int32_t(none))->kind = SPRITE_KIND_VECTOR;
  EXPECT_EQ(RaisedMessage([&] {
              RValue q = CallRow("sprite_add_from_surface", {Real(none), Real(7), Real(0), Real(0),
                                                             Real(2), Real(2), Real(0), Real(0)});
              RValue_Free(&q);
            }),
            "sprite_add_from_surface: not supported with vector sprites");
  Sprite_Get(int32_t(none))->kind = SPRITE_KIND_BITMAP;
}

TEST_F(SpriteEditTest, RowsRefuseDataSpritesAndVectorSprites) {
  ASSERT_TRUE(LoadSprites({Solid(8, 8, 0xFF0000FF)}, {SpriteEntry{Record(), {0}}}));
  Code_Function_Free();
  Function_Sprite_Register();
  // The reader is installed so that only the data-sprite refusal can stop the add below.
  g_SpriteSurfaceRead = ReadFakeSurface;
  g_surface_width = g_surface_height = 1;
  g_surface_pixels = {kOpaque};
  EXPECT_EQ(RaisedMessage([] {
              RValue q = CallRow("sprite_add_from_surface", {Real(0), Real(7), Real(0), Real(0),
                                                             Real(1), Real(1), Real(0), Real(0)});
              RValue_Free(&q);
            }),
            "sprite_add_from_surface() requires the destination sprite to have been duplicated");
  // A data sprite's masks stay its packed ones.
  Mask(0, true, 1, 0, 0, 0, 0, 1, 0);
  EXPECT_FALSE(Sprite_Get(0)->masks_built);
  Sprite_Get(0)->kind = SPRITE_KIND_VECTOR;
  // Unlike the data-sprite case above, which gives no error, a vector sprite raises an error from
  // the mask row.
  EXPECT_EQ(RaisedMessage([] { Mask(0, true, 1, 0, 0, 0, 0, 1, 0); }),
            "sprite_collision_mask: not supported for vector sprites");
  Sprite_Get(0)->kind = SPRITE_KIND_BITMAP;
}

}  // namespace
