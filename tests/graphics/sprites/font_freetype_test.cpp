// Fonts from font files: a DejaVu font drawn on the headless device inks
// where its glyph advances say, also when a tiny cache page holds a single
// cell that every glyph of the frame must reuse; glyphs larger than their
// cell stay inside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/font.h"
#include "runner/graphics/sprites/font_table.h"
#include "runner/graphics/sprites/text.h"
#include "runner/io/load_save.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"
#include "runner/world/rooms/variables_game.h"
#include "tests/graphics/sprites/font_test_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FreeTypeFontTest : public font_test::FontTest {
 protected:
  void SetUp() override {
    FontTest::SetUp();
    if (!std::filesystem::exists(kDejaVu)) GTEST_SKIP() << "no " << kDejaVu;
    ASSERT_TRUE(LoadFonts({})) << output.text;
    std::ifstream in(kDejaVu, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_TRUE(LoadSave_WriteSaveFile("face.ttf", bytes.data(), int32_t(bytes.size())));
  }
  void TearDown() override {
    g_FontTexturePageSize = 1024;
    FontTest::TearDown();
  }

  // One frame cleared to black with the text drawn in white at (2, 20);
  // the columns with ink.
  std::vector<bool> InkedColumns(const char* text) {
    EXPECT_TRUE(GR_D3D_BeginFrame());
    GR_D3D_Clear(0xFF000000, 1.0f, 0, 7);
    Draw_SetColour(0xFFFFFF);
    GR_Text_Draw(2, 20, text, -1, -1);
    EXPECT_TRUE(GR_D3D_PresentFrame(true));
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    EXPECT_EQ(GPU_OK, g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer,
                                                       {0, 0, kWidth, kHeight}, pixels.data()));
    std::vector<bool> inked(kWidth, false);
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        if ((pixels[size_t(y) * kWidth + size_t(x)] & 0xFF) > 96) inked[size_t(x)] = true;
      }
    }
    return inked;
  }

  // Runs of inked columns as [first, last] pairs.
  static std::vector<std::pair<int32_t, int32_t>> Runs(const std::vector<bool>& inked) {
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (int32_t x = 0; x < int32_t(inked.size()); ++x) {
      if (!inked[size_t(x)]) continue;
      if (!runs.empty() && runs.back().second == x - 1) {
        runs.back().second = x;
      } else {
        runs.push_back({x, x});
      }
    }
    return runs;
  }

  test_support::ScratchFolder scratch;
  test_support::ScopedEnv data_home{"XDG_DATA_HOME", (scratch.path() / "data").c_str()};
};

// "l-l": a stem, a bar and a stem, each one run of ink as wide as its glyph
// box from its pen position plus its offset (a bar drawn with a stem's
// image would be too narrow).
void ExpectStems(CFontBL* font, const std::vector<std::pair<int32_t, int32_t>>& runs) {
  ASSERT_EQ(runs.size(), 3u);
  float pen = 2.0f;
  const char word[] = "l-l";
  for (size_t i = 0; i < 3; ++i) {
    const FontGlyph* glyph = font->FindGlyph(uint32_t(word[i]));
    ASSERT_NE(glyph, nullptr);
    EXPECT_NEAR(runs[i].first, pen + float(glyph->offset), 1.0) << i;
    EXPECT_NEAR(runs[i].second + 1, pen + float(glyph->offset + glyph->w), 1.0) << i;
    pen += float(glyph->shift);
  }
}

TEST_F(FreeTypeFontTest, AWordInksWhereTheGlyphAdvancesSay) {
  const int32_t index = Font_AddFromFile("face.ttf", 12, false, false, 32, 127);
  ASSERT_EQ(index, 0) << debug_output.text;
  CFontBL* font = Font_Get(0);
  EXPECT_GT(font->glyph_count, 1000);
  EXPECT_EQ(font->antialias, 3);
  EXPECT_EQ(font->page_entry, nullptr);
  EXPECT_EQ(font->texture_id, font->cache.texture_id);
  EXPECT_EQ(font->LineHeight(), font->line_height);
  GR_Text_SetFont(0);
  ExpectStems(font, Runs(InkedColumns("l-l")));
}

TEST_F(FreeTypeFontTest, ATinyPageReusesOneCellAndEveryGlyphDrawsItsOwnImage) {
  g_FontTexturePageSize = 32;
  ASSERT_EQ(Font_AddFromFile("face.ttf", 12, false, false, 32, 127), 0) << debug_output.text;
  CFontBL* font = Font_Get(0);
  ASSERT_EQ(font->cache.cell_count, 1);
  GR_Text_SetFont(0);
  ExpectStems(font, Runs(InkedColumns("l-l")));
  // A glyph whose box reaches past the page is clipped, not written past it.
  g_FontTexturePageSize = 8;
  ASSERT_EQ(Font_AddFromFile("face.ttf", 40, false, false, 32, 127), 1);
  CFontBL* big = Font_Get(1);
  EXPECT_EQ(big->cache.page_width, 8);
  EXPECT_NE(big->FindGlyph('W'), nullptr);
  EXPECT_EQ(big->FindGlyph('W')->x, 2);
}

TEST_F(FreeTypeFontTest, FileNamesStayInsideTheSaveAreaAndTheBundle) {
  EXPECT_EQ(Font_AddFromFile("../face.ttf", 12, false, false, 32, 127), -1);
  EXPECT_EQ(Font_AddFromFile(kDejaVu, 12, false, false, 32, 127), -1);
  EXPECT_NE(debug_output.text.find("FreeType :: unable to find font file ../face.ttf\n"),
            std::string::npos);
  const std::vector<char> junk(64, 'x');
  ASSERT_TRUE(LoadSave_WriteSaveFile("junk.ttf", junk.data(), int32_t(junk.size())));
  EXPECT_EQ(Font_AddFromFile("junk.ttf", 12, false, false, 32, 127), -1);
  EXPECT_NE(debug_output.text.find(":: Unable to open font file junk.ttf\n"), std::string::npos);
  EXPECT_EQ(Font_Count(), 0);
}

}  // namespace
