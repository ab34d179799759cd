// Fonts from font files through FreeType: the face, its glyph records with
// their kerning pairs, and the cache page on which glyphs are rasterised on
// demand into the cell filled longest ago.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/graphics/sprites/font.h"
#include "runner/graphics/sprites/font_table.h"
#include "runner/io/load_save.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"
#include "runner/world/rooms/variables_game.h"

namespace {

// White with zero alpha: cleared cells and glyph pixels keep these colour bits, and only the alpha
// byte carries coverage.
constexpr uint32_t kClearPixel = 0x00FFFFFF;

// 26.6 fixed point to whole pixels, rounded up: 640 (10.0) gives 10 and 641 gives 11.
int32_t Ceil26(FT_Pos v) { return int32_t((v + 63) >> 6); }

// One allocation holds the glyph and its pair_count kerning pairs right after it, the layout of
// data-file glyphs, so Reset frees it whole.
FontGlyph* NewGlyph(uint16_t code, int16_t x, int16_t y, int32_t w, int32_t h, int32_t shift,
                    int32_t offset, const int16_t (*pairs)[2], int32_t pair_count) {
  auto* glyph =
      static_cast<FontGlyph*>(MM_Alloc(sizeof(FontGlyph) + uint64_t(pair_count) * 4));
  *glyph = {code, x, y, int16_t(w), int16_t(h), int16_t(shift), int16_t(offset),
            int16_t(pair_count)};
  if (pair_count > 0) std::memcpy(glyph + 1, pairs, size_t(pair_count) * 4);
  return glyph;
}

// Kerning pairs of one glyph; the buffer grows as a glyph needs it.
struct PairBuffer {
  int16_t (*pairs)[2] = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;

  ~PairBuffer() { MM_Free(pairs); }
  // Capacity starts at 128 and doubles; the caller zeroes count for each glyph, but the storage is
  // kept.
  void Add(int16_t other, int16_t amount) {
    if (count == capacity) {
      capacity = capacity == 0 ? 128 : capacity * 2;
      pairs = static_cast<int16_t(*)[2]>(MM_ReAlloc(pairs, uint64_t(capacity) * 4));
    }
    pairs[count][0] = other;
    pairs[count][1] = amount;
    ++count;
  }
};

// The format must take the error first as unsigned, then as int.
void Fail(const char* format, FT_Error error) {
  DebugOutputConsole->Output(format, unsigned(error), int(error));
}

}  // namespace

// Example: page 2048, cells 20x24 (480), walked 100: 2048²/480 is 8738, over 400, so halve; 1024
// gives 2184, 512 gives 546, 256 gives 136 and stops at 256.
int32_t Font_PageSizeFor(int32_t page, int32_t cell_width, int32_t cell_height, int32_t walked) {
  const int64_t cell = int64_t(cell_width) * int64_t(cell_height);
  if (cell <= 0) return page;
  while (page > 0 && int64_t(page) * int64_t(page) / cell > 4 * int64_t(walked)) page /= 2;
  return page;
}

// name is the font file; a save-area file of that name is read before the bundled one. Any failure
// sets valid false and leaves the font as set up so far.
void CFontBL::LoadFreeTypeFace() {
  int32_t bytes_size = 0;
  uint8_t* bytes = LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, &bytes_size)
                                                 : LoadSave_ReadBundleFile(name, &bytes_size);
  if (bytes == nullptr) {
    DebugOutputConsole->Output("FreeType :: unable to find font file %s\n", name);
    valid = false;
    return;
  }
  // The face reads from these bytes for its whole life, so they stay in file_bytes until Reset.
  file_bytes = bytes;
  file_size = bytes_size;
  FT_Face face = nullptr;
  FT_Error error = FT_New_Memory_Face(static_cast<FT_Library>(Font_FreeTypeLibrary()), bytes,
                                      bytes_size, 0, &face);
  if (error != 0 || face == nullptr) {
    DebugOutputConsole->Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n",
                               unsigned(error), int(error), name);
    valid = false;
    return;
  }
  // Stored before the checks below, so Reset closes the face even when one of them fails.
  cache.face = face;
  // The point size in 26.6 units at 96 dpi.
  error = FT_Set_Char_Size(face, 0, FT_F26Dot6(size * 64.0f), 96, 96);
  if (error != 0) {
    Fail("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", error);
    valid = false;
    return;
  }
  error = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  if (error != 0) {
    Fail("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n", error);
    valid = false;
    return;
  }
  // The codes below 0x10000 with their glyph indices, in map order.
  int32_t walked = 1;
  int32_t plane0 = 0;
  FT_UInt index = 0;
  // The first walk counts every mapped code into walked, which starts at 1 for the space glyph,
  // and those below 0x10000, the only ones a 16-bit code_point holds, into plane0.
  for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0;
       code = FT_Get_Next_Char(face, code, &index)) {
    ++walked;
    if (code < 0x10000) ++plane0;
  }
  // One block: plane0 codes followed by plane0 glyph indices, kept so that each glyph can be
  // kerned against those listed before it.
  auto* codes = static_cast<uint32_t*>(MM_Alloc(uint64_t(plane0) * 8 + 8));
  uint32_t* indices = codes + plane0;
  glyph_count = plane0 + 1;
  glyphs = static_cast<FontGlyph**>(MM_Alloc(uint64_t(glyph_count) * sizeof(FontGlyph*)));
  // Slot 0 is a space glyph with only its advance; a map that also has U+0020 adds a second glyph
  // of code 32, and the search may find either.
  FT_Load_Char(face, ' ', 0);
  glyphs[0] = NewGlyph(32, 0, 0, 0, 0, Ceil26(face->glyph->advance.x), 0, nullptr, 0);
  const FT_Pos ascender = face->size->metrics.ascender;
  const bool kerning = FT_HAS_KERNING(face);
  PairBuffer pairs;
  int32_t listed = 0;
  for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0 && listed < plane0;
       code = FT_Get_Next_Char(face, code, &index)) {
    if (code >= 0x10000) continue;
    FT_Load_Char(face, code, 0);
    pairs.count = 0;
    // Each glyph is kerned as the right-hand glyph against every earlier code, so n codes take
    // n(n-1)/2 look-ups; pairs stop at INT16_MAX since kerning_count is int16.
    for (int32_t b = 0; kerning && b < listed && pairs.count < INT16_MAX; ++b) {
      FT_Vector delta = {0, 0};
      if (FT_Get_Kerning(face, indices[b], index, FT_KERNING_DEFAULT, &delta) == 0 &&
          delta.x != 0) {
        pairs.Add(int16_t(codes[b]), int16_t(Ceil26(delta.x)));
      }
    }
    const FT_Glyph_Metrics& m = face->glyph->metrics;
    codes[listed] = uint32_t(code);
    indices[listed] = index;
    ++listed;
    // x and y at -1 mark the glyph as not yet cached; the height runs from the ascender line to
    // the glyph's bottom, and the offset is the left bearing.
    glyphs[listed] = NewGlyph(uint16_t(code), -1, -1, Ceil26(m.width),
                              Ceil26(ascender + m.height - m.horiBearingY),
                              Ceil26(m.horiAdvance), Ceil26(m.horiBearingX), pairs.pairs,
                              pairs.count);
  }
  MM_Free(codes);
  // A map that yielded fewer codes the second time leaves no holes.
  glyph_count = listed + 1;
  // Map order need not be code order, and FindGlyph's binary search needs the sort; being stable,
  // it keeps slot 0 first among equal codes.
  std::stable_sort(glyphs, glyphs + glyph_count, [](const FontGlyph* a, const FontGlyph* b) {
    return a->code_point < b->code_point;
  });
  line_height = Ceil26(face->size->metrics.height);
  const int32_t advance = Ceil26(face->size->metrics.max_advance);
  // A script may set any page size; no texture is made wider than the
  // side limit, so the cache page is not either.
  const int32_t page =
      std::min(Font_PageSizeFor(g_FontTexturePageSize, advance + 4, line_height + 4, walked),
               TEXTURE_SIDE_LIMIT);
  // The cache gets at most walked cells; cells has one slot per glyph, filled by FindGlyph as
  // glyphs are cached.
  InitGlyphCache(page, page, face, walked);
  cells = static_cast<GlyphCell**>(MM_Alloc(uint64_t(glyph_count) * sizeof(GlyphCell*)));
  // Taking the cache's texture keeps InitFromFile from making an alpha texture and lets Reset free
  // it through texture_id.
  texture_id = cache.texture_id;
  inset = 0.0f;
}

// Cells sit row by row with a 2-pixel margin and 2-pixel gaps: a 256 page with 20x24 cells fits
// 252/22 = 11 columns by 252/26 = 9 rows, 99 cells, capped by count and at least 1.
void CFontBL::InitGlyphCache(int32_t width, int32_t height, void* face, int32_t count) {
  const FT_Size_Metrics& metrics = static_cast<FT_Face>(face)->size->metrics;
  cache.face = face;
  cache.cell_width = Ceil26(metrics.max_advance);
  cache.cell_height = Ceil26(metrics.height);
  cache.gap_x = 2;
  cache.gap_y = 2;
  cache.page_width = width;
  cache.page_height = height;
  const int64_t rows = (int64_t(height) - 4) / (cache.cell_height + 2);
  const int64_t columns = (int64_t(width) - 4) / (cache.cell_width + 2);
  cache.cell_count = int32_t(std::max<int64_t>(1, std::min<int64_t>(count, rows * columns)));
  cache.texture_id = GR_Texture_CreateBlank(width, height, false, false, 4);
  cache.texture = GR_Texture_GetD3DTexture(cache.texture_id);
  D3DTexture* texture = cache.texture;
  if (texture != nullptr && texture->pixels != nullptr) {
    // Transparent white everywhere, so unused cells draw nothing.
    std::fill_n(texture->pixels, size_t(texture->width) * size_t(texture->height), kClearPixel);
  }
  const int32_t texture_width = texture != nullptr ? texture->width : width;
  int32_t x = 2;
  int32_t y = 2;
  GlyphCell* previous = nullptr;
  // The list starts in page order; CacheGlyph takes from the tail, so the last laid-out cell is
  // filled first.
  for (int32_t i = 0; i < cache.cell_count; ++i) {
    auto* cell = new GlyphCell{nullptr, previous, nullptr, x, y, 0};
    if (previous != nullptr) {
      previous->next = cell;
    } else {
      cache.first = cell;
    }
    previous = cell;
    x += cache.cell_width + 2;
    // Wraps once the next cell would cross the right edge.
    if (texture_width - cache.cell_width < x) {
      x = 2;
      y += cache.cell_height + 2;
    }
  }
  cache.last = previous;
}

// The cache's texture is not freed here; Reset frees it through texture_id.
void CFontBL::FreeCache() {
  for (GlyphCell* cell = cache.first; cell != nullptr;) {
    GlyphCell* next = cell->next;
    delete cell;
    cell = next;
  }
  if (cache.face != nullptr) FT_Done_Face(static_cast<FT_Face>(cache.face));
  cache = GlyphCache{};
}

// Takes the tail cell (filled longest ago), moves it to the head, evicts its old glyph, clears the
// cell and rasterises the new glyph into it.
void CFontBL::CacheGlyph(FontGlyph* glyph, int32_t frame, bool antialiased) {
  GlyphCell* cell = cache.last;
  D3DTexture* texture = cache.texture;
  if (cell == nullptr || texture == nullptr || texture->pixels == nullptr) return;
  if (cell != cache.first) {
    cache.last = cell->previous;
    cache.last->next = nullptr;
    cell->previous = nullptr;
    cell->next = cache.first;
    cache.first->previous = cell;
    cache.first = cell;
  }
  if (cell->glyph != nullptr) {
    // Quads already queued from this cell must draw its old image.
    if (cell->last_use == frame) GR_D3D_FlushVerts();
    // Back at -1,-1, the evicted glyph is rasterised again the next time FindGlyph returns it.
    cell->glyph->x = -1;
    cell->glyph->y = -1;
  }
  cell->glyph = glyph;
  glyph->x = int16_t(cell->x);
  glyph->y = int16_t(cell->y);
  // Everything written stays inside the cell and the page.
  const int32_t right = std::min(cell->x + cache.cell_width, texture->width);
  const int32_t bottom = std::min(cell->y + cache.cell_height, texture->height);
  auto row = [texture](int32_t y) { return texture->pixels + size_t(y) * size_t(texture->width); };
  for (int32_t y = cell->y; y < bottom; ++y) {
    if (right > cell->x) std::fill(row(y) + cell->x, row(y) + right, kClearPixel);
  }
  auto face = static_cast<FT_Face>(cache.face);
  if (FT_Load_Char(face, glyph->code_point, 0) == 0 &&
      FT_Render_Glyph(face->glyph, antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) ==
          0) {
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    // The bitmap's first row goes at the glyph's top below the ascender line, matching the glyph
    // height in LoadFreeTypeFace; a bearing above the ascender is clamped to the cell top.
    const int32_t top =
        cell->y + std::max(0, Ceil26(face->size->metrics.ascender -
                                     face->glyph->metrics.horiBearingY));
    // Clipped to the cell and the page, as the clearing above was.
    const int32_t rows = std::min<int32_t>(int32_t(bitmap.rows), bottom - top);
    const int32_t columns = std::min<int32_t>(int32_t(bitmap.width), right - cell->x);
    for (int32_t r = 0; r < rows; ++r) {
      const uint8_t* src = bitmap.buffer + ptrdiff_t(r) * bitmap.pitch;
      uint32_t* dst = row(top + r) + cell->x;
      for (int32_t c = 0; c < columns; ++c) {
        uint32_t a = 0;
        // Each mode's sample for column c is read from its packed byte; an unknown mode leaves the
        // pixel as cleared.
        switch (bitmap.pixel_mode) {
          case FT_PIXEL_MODE_MONO: a = (src[c >> 3] & (0x80 >> (c & 7))) != 0 ? 255 : 0; break;
          case FT_PIXEL_MODE_GRAY2: a = ((src[c >> 2] >> (6 - 2 * (c & 3))) & 3) * 63; break;
          case FT_PIXEL_MODE_GRAY4: a = ((src[c >> 1] >> (4 - 4 * (c & 1))) & 15) * 7; break;
          case FT_PIXEL_MODE_GRAY:
          case FT_PIXEL_MODE_LCD:
          case FT_PIXEL_MODE_LCD_V: a = src[c]; break;
          default: continue;
        }
        // Coverage goes into the alpha byte over the white colour bits.
        dst[c] = (a << 24) | kClearPixel;
      }
    }
  }
  // Uploads the whole cell, cleared part included.
  GR_D3D_UpdateTextureRect(texture, cell->x, cell->y, cache.cell_width, cache.cell_height);
}

// first and last are clamped to 0 to 255 and stored; LoadFreeTypeFace loads every mapped code
// below 0x10000 whatever they are.
void CFontBL::InitFromFile(const char* file_name, float point_size, bool bold_face,
                           bool italic_face, int32_t first_code, int32_t last_code) {
  Reset();
  name = String_Duplicate(file_name != nullptr ? file_name : "");
  size = point_size;
  bold = bold_face;
  italic = italic_face;
  first = std::max(first_code, 0);
  last = std::min(last_code, 255);
  charset = 0;
  // With 0, CacheGlyph renders glyphs in mono.
  antialias = g_FontTable.antialias ? 3 : 0;
  LoadFreeTypeFace();
  // After a successful load texture_id already names the cache texture; after a failed one
  // coverage is still null, so MakeAlphaTexture returns without making one.
  if (texture_id < 0) MakeAlphaTexture();
}
