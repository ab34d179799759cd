// Text: splitting at line breaks and wrapping at spaces, height and the
// alignments, the text state, and the default font when the game has none.
#include "runner/graphics/sprites/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/font.h"
#include "runner/graphics/sprites/font_table.h"
#include "runner/graphics/sprites/text_state.h"
#include "runner/render/builtin_images.h"
#include "runner/render/d3d_texture.h"
#include "tests/graphics/sprites/font_test_support.h"

namespace {

using font_test::FontTest;
using font_test::Glyph;

// Code points of 0x80 and above print as '?', so a no-break space shows in the expected lines as
// "abc?def".
std::string Narrow(const uint32_t* line) {
  std::string out;
  for (; *line != 0; ++line) out += *line < 0x80 ? char(*line) : '?';
  return out;
}

class TextTest : public FontTest {
 protected:
  // Font 0: codes 32 to 126 (and tab, U+00A0), advance 10, line height 20,
  // glyph boxes of 8 x 12 with offset 2.
  void SetUp() override {
    FontTest::SetUp();
    datafile::FontRecord record = font_test::Record("fnt_fixed");
    record.glyphs.push_back(Glyph('\t', 10, 12, 1, 1, 8, 2));
    for (uint16_t c = 32; c < 127; ++c) record.glyphs.push_back(Glyph(c, 10, c == 'a' ? 20 : 12, 1, 1, 8, 2));
    record.glyphs.push_back(Glyph(0xA0, 10, 12, 1, 1, 8, 2));
    ASSERT_TRUE(LoadFonts({record})) << output.text;
    GR_Text_SetFont(0);
  }

  // font_in_use is set directly because the split measures with it; the walk also checks that
  // list.count matches the nodes.
  std::vector<std::string> Split(const char* text, int32_t width) {
    g_TextState.font_in_use = Font_Get(0);
    TStringList list;
    GR_Text_SplitLines(text, width, &list);
    std::vector<std::string> lines;
    for (TStringNode* node = list.head; node != nullptr; node = node->next) {
      lines.push_back(Narrow(node->line));
    }
    EXPECT_EQ(int32_t(lines.size()), list.count);
    return lines;
  }

  // The left edge of the first quad drawn since the last call.
  float FirstLeft() {
    const std::vector<Vertex24> v = Vertices<Vertex24>();
    // -1000 stands for nothing drawn, which no case expects.
    return v.empty() ? -1000.0f : v[0].x;
  }
};

TEST_F(TextTest, LinesSplitAtBreaksAndWrapAtSpaces) {
  // With the newer runtime a number sign is plain text; width -1 turns wrapping off.
  g_GameHeaderFlags.newer_runtime = true;
  struct Case {
    const char* text;
    int32_t width;
    std::vector<std::string> lines;
  };
  // At advance 10 "ab cd" is 50 wide, past 40, so each word gets its own line; a tab and a
  // no-break space (UTF-8 C2 A0) are no wrap points, so "abc\tdef" stays whole at 40.
  const Case cases[] = {
      {"a\r\nb", -1, {"a", "b"}},
      {"a\n\rb", -1, {"a", "b"}},
      {"a\r\rb", -1, {"a", "", "b"}},
      {"a\r\n\nb", -1, {"a", "b"}},
      {"a\n", -1, {"a"}},
      {"", -1, {}},
      {"Hello world", 60, {"Hello", "world"}},
      {"Hello world", 45, {"Hello", "world"}},
      {"Hello world", 0, {}},
      {"ab   ", 30, {"ab", ""}},
      {"ab  \ncd", 60, {"ab  ", "cd"}},
      {"ab cd  ef", 40, {"ab", "cd", "ef"}},
      {"  ab", 60, {"  ab"}},
      {"abc\tdef", 40, {"abc\tdef"}},
      {"abc\xC2\xA0"
       "def",
       40,
       {"abc?def"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" at " << c.width);
    EXPECT_EQ(Split(c.text, c.width), c.lines);
  }
  // A null text leaves the list as it is.
  TStringList list;
  GR_Text_SplitLines("a\nb", -1, &list);
  GR_Text_SplitLines(nullptr, -1, &list);
  EXPECT_EQ(list.count, 2);
}

TEST_F(TextTest, AWordThatCannotFitIsLoggedAndEndsTheSplit) {
  debug_output.text.clear();
  EXPECT_TRUE(Split("abc", 0).empty());
  EXPECT_EQ(debug_output.text, "string \"abc\" with width 0 - unable to fit\ncallstack - \n");
}

TEST_F(TextTest, OlderGamesReadANumberSignAsALineBreak) {
  g_GameHeaderFlags.newer_runtime = false;
  // In older games '#' breaks the line and a backslash before it keeps a literal '#'.
  EXPECT_EQ(Split("a#b\\#c", -1), (std::vector<std::string>{"a", "b#c"}));
  g_GameHeaderFlags.newer_runtime = true;
  EXPECT_EQ(Split("a#b", -1), (std::vector<std::string>{"a#b"}));
}

TEST_F(TextTest, HeightWidthAndAlignment) {
  g_GameHeaderFlags.newer_runtime = true;
  // Three lines at the font's 20 give 60; with separation 25 the first two take 25 each and the
  // last its 20, so 70; width is the longest line, "abcd" at 4 x 10 = 40.
  EXPECT_EQ(GR_Text_Height("a\nb\nc", -1, -1), 60);
  EXPECT_EQ(GR_Text_Height("a\nb\nc", 25, -1), 70);
  EXPECT_EQ(GR_Text_Height(nullptr, 25, -1), 0);
  EXPECT_EQ(GR_Text_Width("ab\nabcd", 0, -1), 40);
  EXPECT_EQ(GR_Text_Width(nullptr, 0, -1), 0);

  struct Case {
    int32_t halign, valign;
    const char* text;
    int32_t separation;
    float left, top;  // of the first glyph drawn at (100, 50)
  };
  // Glyph boxes start at pen + offset - 1 and at y - 1.
  const Case cases[] = {
      {0, 0, "ab", -1, 101, 49},
      {2, 0, "ab", -1, 81, 49},
      {1, 0, "ab", -1, 91, 49},
      {0, 1, "a\nb\nc", 15, 101, 49 - 22},
      {0, 2, "a\nb\nc", 15, 101, 49 - 45},
  };
  // Left puts the first box at 100 + 2 - 1 = 101; right moves "ab", 20 wide, to 80, giving 81;
  // centre moves it by 10, giving 91; with separation 15 three lines are 45 high, so middle raises
  // by 22 (22.5 truncated) and bottom by 45.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.halign << ", " << c.valign);
    GR_Text_SetHAlign(c.halign);
    GR_Text_SetVAlign(c.valign);
    GR_Text_Draw(100, 50, c.text, c.separation, -1);
    const std::vector<Vertex24> v = Vertices<Vertex24>();
    ASSERT_FALSE(v.empty());
    EXPECT_FLOAT_EQ(v[0].x, c.left);
    EXPECT_FLOAT_EQ(v[0].y, c.top);
  }
  // Draw and text share the alignment: an out-of-range 7 reads back as 0, and 2 set through Draw
  // reads back through GR_Text.
  Draw_SetHAlign(7);
  EXPECT_EQ(GR_Text_GetHAlign(), 0);
  Draw_SetVAlign(2);
  EXPECT_EQ(GR_Text_GetVAlign(), 2);
}

TEST_F(TextTest, CentredOddWidthsTruncateWhenPlainAndNotWhenTransformed) {
  // A font of shift 11: one glyph line 11 wide.
  datafile::FontRecord record = font_test::Record("fnt_odd");
  record.glyphs = {Glyph('a', 11, 12, 1, 1, 8, 1)};
  FreeGame();
  ASSERT_TRUE(LoadFonts({record})) << output.text;
  GR_Text_SetFont(0);
  GR_Text_SetHAlign(1);
  GR_Text_Draw(100, 50, "a", -1, -1);
  // 11 wide and centred: the plain draw moves left by 5 (half, truncated), the transformed one by
  // 5.5; the offset 1 and the box's -1 cancel.
  EXPECT_FLOAT_EQ(FirstLeft(), 100 - 5 + 1 - 1);
  GR_Text_DrawTransformed(100, 50, "a", -1, -1, 1, 1, 0);
  EXPECT_FLOAT_EQ(FirstLeft(), 100 - 5.5f + 1 - 1);
}

TEST_F(TextTest, AFontThatIsGoneSelectsTheDefaultFont) {
  // An index with no font reads back as -1 while a default font stands ready.
  GR_Text_SetFont(3);
  EXPECT_EQ(GR_Text_GetFont(), -1);
  EXPECT_NE(Text_DefaultFont(), nullptr);
  GR_Text_SetFont(0);
  ASSERT_TRUE(Font_Delete(0));
  // Drawing after font 0 is deleted falls back to the default font.
  GR_Text_Draw(0, 0, "a", -1, -1);
  EXPECT_EQ(g_TextState.font_in_use, Text_DefaultFont());
}

TEST_F(FontTest, WithoutAFontChunkTheDefaultFontOfEitherGenerationDraws) {
  struct Case {
    int32_t generation;
    const char* name;
    int32_t glyphs;
  };
  // The built-in image table is installed for the default fonts' pages and cleared at the end.
  GR_D3D_SetBuiltinTextureTable(g_BuiltinImageTable, g_BuiltinImageTableSize);
  for (const Case c : {Case{2, "Roboto Mono", 96}, Case{1, "debug", 105}}) {
    SCOPED_TRACE(c.name);
    header.runtime_generation = c.generation;
    ASSERT_TRUE(LoadFonts({})) << output.text;
    EXPECT_EQ(Font_Count(), 0);
    GR_Text_Draw(10, 10, "Hi", -1, -1);
    // "Hi" draws two quads of six vertices each, 12 in all, though the game has no font.
    EXPECT_EQ(Vertices<Vertex24>().size(), 12u);
    const CFontBL* font = Text_DefaultFont();
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->GetName(), c.name);
    EXPECT_EQ(font->glyph_count, c.glyphs);
    ASSERT_NE(font->page_entry, nullptr);
    EXPECT_TRUE(GR_Texture_Exists(font->page_entry->texture_id));
    // The default font draws from its page entry's texture and has no texture of its own (-1).
    EXPECT_EQ(font->texture_id, -1);
    // Shutting text down before FreeGame drops the default font, so the next case builds the one
    // of its own generation.
    GR_Text_Shutdown();
    FreeGame();
  }
  GR_D3D_SetBuiltinTextureTable(nullptr, 0);
}

TEST_F(FontTest, TheNewerDefaultFontIsFixedPitch) {
  ASSERT_TRUE(LoadFonts({})) << output.text;
  GR_Text_EnsureDefaultFont();
  CFontBL* font = Text_DefaultFont();
  EXPECT_EQ(font->LineHeight(), 20);
  EXPECT_TRUE(font->GetBold());
  EXPECT_FLOAT_EQ(font->GetSize(), 11.0f);
  const uint32_t text[] = {'W', 'i', '.', 0};
  // Fixed pitch: 'W', 'i' and '.' together measure 27, 9 each.
  EXPECT_EQ(font->StringWidth(text), 27);
}

}  // namespace
