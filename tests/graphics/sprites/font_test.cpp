// Fonts: the table's slots and names, "FONT" records of both layouts with
// their checks, glyph look-up with the U+25AF stand-in, truncated widths,
// sprite fonts and fonts made at run time.
#include "runner/graphics/sprites/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/graphics/sprites/font_table.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/text.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/texture_table.h"
#include "tests/graphics/sprites/font_test_support.h"

namespace {

using font_test::FontTest;
using font_test::Glyph;
using font_test::Record;

TEST_F(FontTest, SlotsNamesAndRunTimeFontsKeepTheirIndices) {
  // Four slots are written with slot 1 left empty, and three sprite frames give sprite 0 for the
  // sprite-font calls further down.
  ASSERT_TRUE(LoadFonts({Record("fnt_a"), std::nullopt, Record("fnt_b"), Record("fnt_a")},
                        /*sprite_frames=*/3))
      << output.text;
  // Font_Count counts every slot, including the empty slot 1, while Font_CountLoaded counts only
  // the three filled ones.
  EXPECT_EQ(Font_Count(), 4);
  EXPECT_EQ(Font_CountLoaded(), 3);
  EXPECT_FALSE(Font_Exists(1));
  EXPECT_EQ(Font_Get(1), nullptr);
  // Index 4 equals the count, so it is past the end and gives null, just as the empty slot does.
  EXPECT_EQ(Font_Get(4), nullptr);
  // An empty slot and a negative index both read back the same placeholder name.
  EXPECT_STREQ(Font_GetName(1), "<undefined>");
  EXPECT_STREQ(Font_GetName(-1), "<undefined>");
  EXPECT_EQ(Font_Find("fnt_b"), 2);
  EXPECT_EQ(Font_Find("fnt_a"), 0);  // the lower of two equal names
  EXPECT_EQ(Font_Find("fnt_none"), -1);

  // Appending grows both arrays by five past the count.
  ASSERT_EQ(Font_AddFromSprite(0, 65, false, 1), 4);
  // The count was 4 when the append needed room, so both arrays grow to 4 + 5 = 9.
  EXPECT_EQ(g_FontTable.capacity, 9);
  // A font made at run time is named after the index it lands on.
  EXPECT_STREQ(Font_GetName(4), "__newfont4");
  CFontBL* added = Font_Get(4);
  // Three frames starting at code 65 give A, B and C, and a space is added because the map has
  // none.
  ASSERT_EQ(added->glyph_count, 4);  // A, B, C and an added space
  // For a sprite glyph, w here follows the frame number: C is the third frame, index 2, as A and B
  // give 0 and 1 in the sprite-font test.
  EXPECT_EQ(added->FindGlyph('C')->w, 2);
  // The added space, code 32, is the lowest code point, so it becomes first.
  EXPECT_EQ(added->first, 32);

  EXPECT_TRUE(Font_Delete(2));
  // The slot is already empty, so a second delete reports failure.
  EXPECT_FALSE(Font_Delete(2));
  // Deleting empties the slot without shrinking the table, so the count stays 5.
  EXPECT_EQ(Font_Count(), 5);
  // The next append takes index 5 and does not reuse the freed slot 2.
  EXPECT_EQ(Font_AddFromSprite(0, 97, true, 0), 5);
  // Failures leave the table as it was.
  EXPECT_EQ(Font_AddFromSprite(7, 65, false, 0), -1);
  // The missing file fails the add, and a line is written to the debug output.
  EXPECT_EQ(Font_AddFromFile("missing.ttf", 12, false, false, 32, 127), -1);
  EXPECT_NE(debug_output.text.find("FreeType :: unable to find font file missing.ttf\n"),
            std::string::npos);
  // Neither failed add moved the count past the 6 reached by the second append.
  EXPECT_EQ(Font_Count(), 6);
  // Font 6 is past the count.
  EXPECT_FALSE(Font_ReplaceFromSprite(6, 0, 65, false, 0));
  // Sprite 7 does not exist.
  EXPECT_FALSE(Font_ReplaceFromSprite(0, 7, 65, false, 0));
  // A font loaded from a record starts with no sprite, -1.
  EXPECT_EQ(Font_Get(0)->sprite, -1);
  // Replacing in place changes the sprite but keeps the slot's name.
  EXPECT_TRUE(Font_ReplaceFromSpriteMap(0, 0, "xyz", false, 0));
  EXPECT_EQ(Font_Get(0)->sprite, 0);
  EXPECT_STREQ(Font_GetName(0), "fnt_a");
}

TEST_F(FontTest, RecordFieldsOfBothLayouts) {
  struct Case {
    uint8_t version;
    uint32_t size_word;
    uint32_t range_word;
    float size;
    int32_t first, charset, antialias, ascender;
  };
  // The first case sets the sign bit of the size word and packs charset and antialias into the
  // upper bytes of the range word; the others carry plain values.
  const Case cases[] = {
      {17, 0xC1200000u, 0x03020041u, 10.0f, 0x41, 2, 2, 7},
      {17, 14, 32, 14.0f, 32, 0, 0, 7},
      {16, 9, 0x00000021u, 9.0f, 33, 0, 0, 0},
  };
  for (const Case& c : cases) {
    datafile::FontRecord record = Record("fnt");
    record.font_name = "Face";
    record.size_word = c.size_word;
    record.range_word = c.range_word;
    record.bold = true;
    record.last = 200;
    record.ascender_offset = 7;
    // The ascender field is written only for version 17 and later, so version 16 reads back 0 even
    // though the record holds 7.
    record.with_ascender = c.version >= 17;
    record.x_scale = 2.0f;
    record.glyphs = {Glyph('a', 3, 10), Glyph('b', 4, 14)};
    record.glyphs[1].kerning = {{'a', -1}, {'c', 2}};
    header.format_version = c.version;
    ASSERT_TRUE(LoadFonts({record})) << output.text;
    const CFontBL* font = Font_Get(0);
    SCOPED_TRACE(int(c.version));
    EXPECT_STREQ(font->GetName(), "Face");
    EXPECT_FLOAT_EQ(font->GetSize(), c.size);
    EXPECT_TRUE(font->GetBold());
    EXPECT_FALSE(font->GetItalic());
    EXPECT_EQ(font->GetFirst(), c.first);
    EXPECT_EQ(font->GetLast(), 200);
    EXPECT_EQ(font->charset, c.charset);
    EXPECT_EQ(font->antialias, c.antialias);
    EXPECT_EQ(font->ascender_offset, c.ascender);
    EXPECT_EQ(font->glyph_count, 2);
    // 14 is the taller of the two glyph heights, 10 and 14.
    EXPECT_EQ(font->line_height, 14);
    EXPECT_EQ(font->LineHeight(), 14);
    EXPECT_EQ(font->glyphs[1]->kerning_count, 2);
    // The record's page entry is the fixture's 32-wide font page.
    EXPECT_EQ(font->page_width, 32);
    // GetTexture hands back the page entry's address as an integer.
    EXPECT_EQ(font->GetTexture(), int64_t(reinterpret_cast<intptr_t>(font->page_entry)));
    // Each case loads a new game, so the previous one is freed first.
    FreeGame();
  }
}

TEST_F(FontTest, MalformedRecordsAreRefusedNamingTheChunk) {
  datafile::FontRecord record = Record("fnt");
  record.glyphs = {Glyph('a', 3, 10)};
  record.glyphs[0].kerning = {{'b', 1}};
  // A good image is loaded once only to find where the record, its glyph-offset word and its first
  // glyph lie.
  ASSERT_TRUE(LoadFonts({record})) << output.text;
  const uint64_t at = RecordAt(0);
  // The word at record + 48 holds the image offset of the first glyph.
  const uint64_t glyph = data_test::WordAt(image, at + 48);
  FreeGame();
  struct Case {
    const char* what;
    uint64_t offset;
    uint32_t value;
  };
  const Case cases[] = {
      {"glyph count", at + 44, 0x40000000u},
      {"glyph offset", at + 48, uint32_t(image.size()) - 8},
      {"glyph offset 0", at + 48, 0},
      {"kerning count", glyph + 12, 0x7FFF0000u},
      {"page entry", at + 28, uint32_t(image.size()) - 4},
      {"record", ChunkBody() + 4, uint32_t(image.size()) - 20},
      {"count", ChunkBody(), 1000},
  };
  // Each case starts from this unpatched copy, so only one word is bad at a time.
  const std::vector<uint8_t> good = image;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    image = good;
    data_test::SetWordAt(image, c.offset, c.value);
    output.text.clear();
    EXPECT_FALSE(LoadImage());
    // Every refusal names the FONT chunk in its message.
    EXPECT_NE(output.text.find("FONT"), std::string::npos) << output.text;
    FreeGame();
  }
}

TEST_F(FontTest, MissingGlyphsFallBackToTheStandInAndWidthsTruncate) {
  datafile::FontRecord record = Record("fnt");
  record.x_scale = 1.5f;
  record.glyphs = {Glyph('a', 3, 10), Glyph('b', 3, 10), Glyph(0x25AF, 5, 10)};
  datafile::FontRecord plain = Record("fnt_plain");
  plain.glyphs = {Glyph('a', 3, 10)};
  ASSERT_TRUE(LoadFonts({record, plain})) << output.text;
  CFontBL* font = Font_Get(0);
  // z has no glyph, so the U+25AF glyph stands in for it.
  EXPECT_EQ(font->FindGlyph('z')->code_point, 0x25AF);
  EXPECT_EQ(font->CharWidth('z'), 5);
  // Without a U+25AF glyph there is nothing to fall back on, giving null and width 0.
  EXPECT_EQ(Font_Get(1)->FindGlyph('z'), nullptr);
  EXPECT_EQ(Font_Get(1)->CharWidth('z'), 0);
  const uint32_t abb[] = {'a', 'b', 'b', 0};
  // Each advance is 3 × 1.5 = 4.5 and loses its fraction, so three of them add up to 12.
  EXPECT_EQ(font->StringWidth(abb), 12);  // 4, 8, 12 rather than 13.5
  EXPECT_EQ(font->StringWidth(nullptr), 0);
  const uint32_t empty[] = {0};
  EXPECT_EQ(font->StringWidth(empty), 0);
}

TEST_F(FontTest, SpriteFontsAddASpaceAsWideAsTheirWidestGlyph) {
  ASSERT_TRUE(LoadFonts({}, /*sprite_frames=*/2)) << output.text;
  // Frames 8 wide; proportional glyphs take the frame's stored block.
  CFontBL font;
  // Proportional with spacing 2; the sprite has only two frames, so C gets no glyph.
  ASSERT_TRUE(font.InitFromSprite(0, "ABC", true, 2));
  ASSERT_EQ(font.glyph_count, 3);
  EXPECT_EQ(font.FindGlyph('C'), nullptr);
  const FontGlyph* a = font.FindGlyph('A');
  const FontGlyph* b = font.FindGlyph('B');
  const FontGlyph* space = font.FindGlyph(' ');
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(a->w, 0);
  EXPECT_EQ(b->w, 1);
  // The proportional shift is the spacing plus the block's width: 2 + 6.
  EXPECT_EQ(a->shift, 2 + 6);  // the first frame's block is 6 wide at x 1
  // The glyph is moved left by the block's x of 1.
  EXPECT_EQ(a->offset, -1);
  EXPECT_EQ(space->shift, std::max(a->shift, b->shift));
  // The line height is the frame height of 8.
  EXPECT_EQ(font.line_height, 8);
  EXPECT_EQ(font.first, 32);
  // A map with a space of its own gets no other.
  CFontBL spaced;
  ASSERT_TRUE(spaced.InitFromSprite(0, " A", false, 0));
  EXPECT_EQ(spaced.glyph_count, 2);
  // Not proportional with spacing 0, so the shift is the full frame width of 8.
  EXPECT_EQ(spaced.FindGlyph('A')->shift, 8);
  CFontBL none;
  // Sprite 3 does not exist.
  EXPECT_FALSE(none.InitFromSprite(3, "A", false, 0));
}

TEST(FontPageSize, HalvesWhileThePageHoldsMoreThanFourCellsAGlyph) {
  // With 20 × 24 = 480 per cell, four cells for each of 100 glyphs is 192000; 1024² and 512²
  // exceed that, 256² = 65536 does not, so halving stops at 256.
  EXPECT_EQ(Font_PageSizeFor(1024, 20, 24, 100), 256);
  // 4 × 480 × 100000 is far above 1024², so no halving happens.
  EXPECT_EQ(Font_PageSizeFor(1024, 20, 24, 100000), 1024);
  // The square of the page does not fit in 32 bits.
  EXPECT_EQ(Font_PageSizeFor(65536, 20, 24, 100000), 8192);
  EXPECT_EQ(Font_PageSizeFor(0, 20, 24, 1), 0);
}

TEST(FontRecordSize, SignBitMarksANegatedFloat) {
  // With the sign bit set, the word is read as a float and negated; otherwise it is an integer
  // size.
  EXPECT_FLOAT_EQ(Font_RecordSize(0xC1200000u), 10.0f);
  EXPECT_FLOAT_EQ(Font_RecordSize(12), 12.0f);
}

}  // namespace

namespace {

// The coverage image becomes the font's own texture: white with the image's
// bytes as alpha. A sprite font, or a font without the image, has none, and
// the texture it held is freed.
TEST_F(FontTest, TheAlphaTextureIsMadeFromTheCoverageImage) {
  // A 2 × 3 coverage image: index row × 2 + column.
  const uint8_t alpha[2 * 3] = {0, 64, 128, 255, 1, 2};
  CFontBL font;
  font.name = String_Duplicate("face.ttf");
  font.page_width = 2;
  font.page_height = 3;
  font.coverage = static_cast<uint8_t*>(MM_Alloc(sizeof alpha));
  std::memcpy(font.coverage, alpha, sizeof alpha);
  font.MakeAlphaTexture();
  ASSERT_TRUE(GR_Texture_Exists(font.texture_id));
  const D3DTexture* texture = GR_Texture_GetD3DTexture(font.texture_id);
  ASSERT_NE(texture->pixels, nullptr);
  EXPECT_EQ(texture->pixels[0], 0x00FFFFFFu);
  // Texture rows are texture->width apart, so row 1, column 1 is coverage byte 3, which is 255.
  EXPECT_EQ(texture->pixels[texture->width + 1], 0xFFFFFFFFu) << "row 1, column 1";
  const int32_t made = font.texture_id;
  // Giving the font a sprite makes the remake drop the texture instead of building one.
  font.sprite = 0;
  font.MakeAlphaTexture();
  EXPECT_EQ(font.texture_id, -1);
  EXPECT_FALSE(GR_Texture_Exists(made));

  CFontBL without_image;
  without_image.name = String_Duplicate("face.ttf");
  without_image.page_width = without_image.page_height = 2;
  // Without a coverage image, no texture is made.
  without_image.MakeAlphaTexture();
  EXPECT_EQ(without_image.texture_id, -1);
}

}  // namespace
