// User primitives: kinds and their vertex counts, the 1,001-vertex limit,
// texture values (ids, page entries, refused values) and the mapping of
// 0..1 coordinates into a page entry.
#include "runner/graphics/drawing/draw_primitive.h"

#include <gtest/gtest.h>

#include "runner/graphics/sprites/sprite.h"
#include "runner/render/texture_table.h"
#include "tests/support/graphics_test_support.h"

namespace {

using graphics_test::GraphicsTest;
using graphics_test::Solid;
using test_support::RaisedMessage;

class DrawPrimitiveTest : public GraphicsTest {};

TEST_F(DrawPrimitiveTest, TheEndHandsOverEveryVertexOfADrawableKind) {
  // Each case gives a kind, how many vertices are added and how many the batch should receive: two
  // triangle-list vertices, unknown kinds 7 and 0, and a one-vertex line strip hand over none,
  // while one point hands over one.
  const struct {
    int32_t kind, vertices;
    size_t handed;
  } cases[] = {{PRIMITIVE_LINE_LIST, 5, 5}, {PRIMITIVE_TRIANGLE_LIST, 2, 0}, {7, 6, 0},
               {0, 6, 0},                   {PRIMITIVE_POINT_LIST, 1, 1},   {PRIMITIVE_LINE_STRIP, 1, 0}};
  for (const auto& c : cases) {
    Draw_PrimitiveBegin(c.kind, -1);
    for (int32_t i = 0; i < c.vertices; ++i) Draw_Vertex(float(i), 2.0f);
    Draw_PrimitiveEnd();
    int32_t kind = 0;
    const std::vector<Vertex24> v = Batched<Vertex24>(&kind);
    ASSERT_EQ(v.size(), c.handed) << c.kind;
    if (c.handed > 0) {
      EXPECT_EQ(kind, c.kind);
      // Vertex i is added at x = i, so five lines end at x 4, with no offset added.
      EXPECT_EQ(v.back().x, float(c.vertices - 1));  // no pixel offset
    }
  }
  // Ending again draws the same primitive again.
  Draw_PrimitiveBegin(PRIMITIVE_TRIANGLE_LIST, -1);
  // Alpha 0.5 becomes byte 0x7F (127.5 truncated), so the colour checked below is 0x7F123456.
  for (int32_t i = 0; i < 3; ++i) Draw_VertexColour(0, 0, 0x123456, 0.5f);
  Draw_PrimitiveEnd();
  // The second End draws the kept vertices again, so six are collected.
  Draw_PrimitiveEnd();
  const std::vector<Vertex24> twice = Vertices<Vertex24>();
  ASSERT_EQ(twice.size(), 6u);
  EXPECT_EQ(twice[5].colour, 0x7F123456u);
}

TEST_F(DrawPrimitiveTest, VerticesPastTheThousandAndFirstAreDropped) {
  Draw_PrimitiveBegin(PRIMITIVE_POINT_LIST, -1);
  // Adding 1,002 vertices keeps 1,001; the last one is dropped, and index 1000 still holds x 1000.
  for (int32_t i = 0; i < 1002; ++i) Draw_Vertex(float(i), 0.0f);
  EXPECT_EQ(g_UserPrimitive.count, 1001);
  EXPECT_EQ(g_UserPrimitive.vertices[1000].x, 1000.0f);
}

TEST_F(DrawPrimitiveTest, OnlyKnownTexturesAndPageEntriesAreAccepted) {
  datafile::SpriteRecord record;
  record.name = "spr_tex";
  record.width = record.height = 8;
  ASSERT_TRUE(LoadSprites({Solid(4, 4, 0xFF00FF00), Solid(8, 8, 0xFF0000FF)},
                          {graphics_test::SpriteEntry{record, {1}}}));
  const TexturePageEntry* entry = Sprite_Get(0)->entries[0];
  // An entry's address passed as the texture value is taken as that page entry, and the texture id
  // comes from it.
  Draw_PrimitiveBegin(PRIMITIVE_TRIANGLE_LIST, int64_t(reinterpret_cast<uintptr_t>(entry)));
  EXPECT_EQ(g_UserPrimitive.page_entry, entry);
  EXPECT_EQ(g_UserPrimitive.texture_id, entry->texture_id);
  // 0..1 covers the entry's rectangle on its page.
  Draw_VertexTexture(0, 0, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(g_UserPrimitive.vertices[0].u * float(page.width), float(page.entries[1].x + 8));
  EXPECT_FLOAT_EQ(g_UserPrimitive.vertices[0].v * float(page.height), 8.0f);

  // A live texture id on its own sets the id but no page entry.
  Draw_PrimitiveBegin(PRIMITIVE_TRIANGLE_LIST, entry->texture_id);
  EXPECT_EQ(g_UserPrimitive.page_entry, nullptr);
  EXPECT_EQ(g_UserPrimitive.texture_id, entry->texture_id);

  // Neither a live id nor a known entry: refused, never read.
  for (int64_t value : {int64_t(100), int64_t(-2), int64_t(0x10000),
                        int64_t(reinterpret_cast<uintptr_t>(entry)) + 2}) {
    EXPECT_EQ(RaisedMessage([&] { Draw_PrimitiveBegin(PRIMITIVE_TRIANGLE_LIST, value); }),
              "Illegal texture supplied.")
        << value;
    // A refused value leaves no texture, no entry and no vertices.
    EXPECT_EQ(g_UserPrimitive.texture_id, -1);
    EXPECT_EQ(g_UserPrimitive.page_entry, nullptr);
    EXPECT_EQ(g_UserPrimitive.count, 0);
  }
}

}  // namespace
