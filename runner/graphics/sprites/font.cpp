// CFontBL's life, the font record of the data file, the two built-in fonts
// and the glyph look-up and metrics.
#include "runner/graphics/sprites/font.h"

#include <cinttypes>
#include <cstring>

#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/data/chunk_walk.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"

namespace {

constexpr uint64_t kPageEntrySize = 22;

// Tallest glyph box; null slots are skipped and an empty list gives 0.
int32_t MaxHeight(FontGlyph* const* glyphs, int32_t count) {
  int32_t height = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (glyphs[i] != nullptr && glyphs[i]->h > height) height = glyphs[i]->h;
  }
  return height;
}

}  // namespace

// Example: the word 12 gives 12.0; a word with the sign bit set is read as a float's bits and
// negated, so the bits of -10.5f give 10.5.
float Font_RecordSize(uint32_t word) {
  if ((word & 0x80000000u) == 0) return float(int32_t(word));
  float f;
  std::memcpy(&f, &word, sizeof f);
  return -f;
}

// Reset frees members that the default initialisers have already set to null, and texture_id is
// -1, so nothing is released on a fresh object.
CFontBL::CFontBL() { Reset(); }

// When Reset has already cleared the cache, FreeCache finds no cells and no face and only resets
// the defaults again.
CFontBL::~CFontBL() {
  Reset();
  FreeCache();
}

// Returns the font to its defaults and releases what it owns; charset and antialias are not
// touched and keep their last values.
void CFontBL::Reset() {
  MM_Free(name);
  name = nullptr;
  x_scale = 1.0f;
  y_scale = 1.0f;
  inset = 0.0f;
  size = 12.0f;
  ascender_offset = 0;
  bold = false;
  italic = false;
  first = 32;
  last = 128;
  valid = true;
  sprite = -1;
  MM_Free(file_bytes);
  file_bytes = nullptr;
  file_size = 0;
  // FreeType glyphs come from their own allocations, so each is freed before the pointer list;
  // record glyphs point into the data image and are only dropped.
  if (cache.face != nullptr) {
    // FreeType glyph records are owned one by one.
    for (int32_t i = 0; i < glyph_count; ++i) MM_Free(glyphs[i]);
    FreeCache();
  }
  MM_Free(glyphs);
  glyphs = nullptr;
  MM_Free(glyph_block);
  glyph_block = nullptr;
  glyph_count = 0;
  MM_Free(cells);
  cells = nullptr;
  if (texture_id >= 0) GR_Texture_Free(texture_id);
  texture_id = -1;
  MM_Free(coverage);
  coverage = nullptr;
  line_height = 0;
  // owns_page_entry is set only by SetOwnedPageEntry; a record's page entry lies in the data image
  // and is only forgotten.
  if (owns_page_entry) {
    // The built-in fonts' textures are named by their entries only.
    GR_Texture_Free(page_entry->texture_id);
    GR_Texture_RemovePageEntry(page_entry);
    MM_Free(page_entry);
  }
  page_entry = nullptr;
  owns_page_entry = false;
  page_width = 0;
  page_height = 0;
}

// Builds a page entry spanning the whole texture from 0,0 and registers it, so glyph boxes index
// that texture directly; the sizes are narrowed to int16.
void CFontBL::SetOwnedPageEntry(int32_t width, int32_t height, int32_t texture) {
  auto* entry = static_cast<TexturePageEntry*>(MM_Alloc(sizeof(TexturePageEntry)));
  const auto w = int16_t(width);
  const auto h = int16_t(height);
  *entry = {0, 0, w, h, 0, 0, w, h, w, h, int16_t(texture)};
  page_entry = entry;
  owns_page_entry = true;
  page_width = width;
  page_height = height;
  GR_Texture_AddPageEntry(entry);
}

// Record words as read: 1 name offset, 2 size, 3 bold, 4 italic, 5 range word, 6 last, 7 page
// entry offset, 8 and 9 x and y scale, 10 ascender offset from data version 17, then the glyph
// count and the glyph offset table.
bool CFontBL::LoadFromResource(const DataImage& image, uint64_t record, int32_t data_version) {
  Reset();
  const bool ascender = data_version >= 17;
  const uint64_t count_at = ascender ? 44 : 40;
  uint32_t w[12] = {};
  // Reads words 0 through the count word, 11 words before version 17 and 12 from it; any read
  // outside the image rejects.
  for (uint64_t i = 0; i <= count_at / 4; ++i) {
    if (!DataImage_ReadU32(image, record + 4 * i, &w[i])) {
      return DataFile_Reject("FONT", "font record at %" PRIu64 " lies outside the file", record);
    }
  }
  const uint32_t count = w[count_at / 4];
  const uint64_t table = record + count_at + 4;
  if (!DataImage_Contains(image, table, uint64_t(count) * 4)) {
    return DataFile_Reject("FONT", "font at %" PRIu64 ": %u glyphs run past the end of the file",
                           record, count);
  }
  if (w[7] != 0 && !DataImage_Contains(image, w[7], kPageEntrySize)) {
    return DataFile_Reject("FONT", "font at %" PRIu64 ": page entry lies outside the file",
                           record);
  }
  uint8_t* base = const_cast<uint8_t*>(image.base);
  auto** list = static_cast<FontGlyph**>(MM_Alloc(uint64_t(count) * sizeof(FontGlyph*) + 1));
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0;
    DataImage_ReadU32(image, table + 4 * uint64_t(i), &at);
    FontGlyph* glyph = nullptr;
    // Offset 0 counts as missing; the glyph's fixed part and its kerning_count pairs of 4 bytes
    // must lie in the image, and a negative count rejects.
    if (DataImage_Contains(image, at, sizeof(FontGlyph)) && at != 0) {
      glyph = reinterpret_cast<FontGlyph*>(base + at);
      if (glyph->kerning_count < 0 ||
          !DataImage_Contains(image, at + sizeof(FontGlyph), uint64_t(glyph->kerning_count) * 4)) {
        glyph = nullptr;
      }
    }
    // One bad glyph rejects the whole font; nothing but the Reset defaults has been stored yet, so
    // only the list is freed.
    if (glyph == nullptr) {
      MM_Free(list);
      return DataFile_Reject("FONT", "font at %" PRIu64 ": glyph %u lies outside the file",
                             record, i);
    }
    list[i] = glyph;
  }
  glyphs = list;
  glyph_count = int32_t(count);
  page_entry = w[7] != 0 ? reinterpret_cast<TexturePageEntry*>(base + w[7]) : nullptr;
  if (page_entry != nullptr) {
    page_width = page_entry->source_width;
    page_height = page_entry->source_height;
  }
  size = Font_RecordSize(w[2]);
  bold = w[3] != 0;
  italic = w[4] != 0;
  // Range word: low 16 bits first code, bits 16 to 23 charset, top byte antialias plus one; a zero
  // field keeps the old value. Example: 0x04010020 gives first 32, charset 1, antialias 3.
  first = int32_t(w[5] & 0xFFFF);
  if (((w[5] >> 16) & 0xFF) != 0) charset = int32_t((w[5] >> 16) & 0xFF);
  if ((w[5] >> 24) != 0) antialias = int32_t(w[5] >> 24) - 1;
  last = int32_t(w[6]);
  // Scales are stored as float bit patterns and copied bitwise.
  std::memcpy(&x_scale, &w[8], 4);
  std::memcpy(&y_scale, &w[9], 4);
  if (ascender) ascender_offset = int32_t(w[10]);
  // Unscaled; LineHeight applies y_scale.
  line_height = MaxHeight(glyphs, glyph_count);
  const char* font_name = w[1] != 0 ? DataImage_Text(image, w[1]) : nullptr;
  // A missing or unreadable name becomes an owned empty string.
  name = String_Duplicate(font_name != nullptr ? font_name : "");
  return true;
}

// Each table row is x, y, w, h of one code from first_code to last_code in order, so the table
// needs last_code - first_code + 1 rows; the advance equals the width and offset and kerning are
// 0.
void CFontBL::InitBuiltin(const uint8_t (*glyph_table)[4], int32_t first_code, int32_t last_code,
                          int32_t texture) {
  Reset();
  name = String_Duplicate("debug");
  size = 10.0f;
  first = first_code;
  last = last_code;
  charset = 0;
  antialias = 3;
  inset = 0.5f;
  const int32_t count = last_code - first_code + 1;
  glyph_block = static_cast<uint8_t*>(MM_Alloc(uint64_t(count) * sizeof(FontGlyph)));
  glyphs = static_cast<FontGlyph**>(MM_Alloc(uint64_t(count) * sizeof(FontGlyph*)));
  // Codes ascend with i, so the list is sorted as FindGlyph's binary search needs.
  for (int32_t i = 0; i < count; ++i) {
    auto* glyph = reinterpret_cast<FontGlyph*>(glyph_block + sizeof(FontGlyph) * size_t(i));
    const uint8_t* g = glyph_table[i];
    *glyph = {uint16_t(first_code + i), g[0], g[1], g[2], g[3], g[2], 0, 0};
    glyphs[i] = glyph;
  }
  glyph_count = count;
  line_height = MaxHeight(glyphs, glyph_count);
  SetOwnedPageEntry(256, 128, texture);
}

void CFontBL::InitBuiltinFromImage(const BuiltinFontDescription& d) {
  Reset();
  name = String_Duplicate(d.name);
  size = float(d.size);
  bold = d.bold;
  italic = d.italic;
  first = int32_t(d.range_word & 0xFFFF);
  if (((d.range_word >> 16) & 0xFF) != 0) charset = int32_t((d.range_word >> 16) & 0xFF);
  if ((d.range_word >> 24) != 0) antialias = int32_t(d.range_word >> 24) - 1;
  last = d.last;
  x_scale = d.x_scale;
  y_scale = d.y_scale;
  // The texture takes the copy of the image and frees it with itself.
  auto* png = static_cast<uint8_t*>(MM_AllocNoZero(uint64_t(d.png_size)));
  std::memcpy(png, d.png, size_t(d.png_size));
  const int32_t texture = GR_Texture_CreateFromBlock(png, d.png_size);
  const TextureEntry* entry = GR_Texture_GetEntry(texture);
  if (entry == nullptr || entry->texture == nullptr) MM_Free(png);
  // The texture is named by the page entry only.
  SetOwnedPageEntry(entry != nullptr ? entry->width : 0, entry != nullptr ? entry->height : 0,
                    texture);
  // One block holds each glyph followed by its own kerning pairs, as the data file lays them out;
  // it is sized for glyph_count glyphs plus every pair.
  glyph_block = static_cast<uint8_t*>(
      MM_Alloc(uint64_t(d.glyph_count) * sizeof(FontGlyph) + uint64_t(d.kerning_pair_count) * 4));
  glyphs = static_cast<FontGlyph**>(MM_Alloc(uint64_t(d.glyph_count) * sizeof(FontGlyph*)));
  uint8_t* at = glyph_block;
  const int16_t(*pairs)[2] = d.kerning_pairs;
  for (int32_t i = 0; i < d.glyph_count; ++i) {
    const int16_t* g = d.glyphs[i];
    auto* glyph = reinterpret_cast<FontGlyph*>(at);
    *glyph = {uint16_t(g[0]), g[1], g[2], g[3], g[4], g[5], g[6], g[7]};
    at += sizeof(FontGlyph);
    // pairs walks the shared pair list in glyph order, taking g[7] pairs for each glyph.
    for (int16_t k = 0; k < g[7]; ++k, ++pairs, at += 4) std::memcpy(at, *pairs, 4);
    glyphs[i] = glyph;
  }
  glyph_count = d.glyph_count;
  line_height = MaxHeight(glyphs, glyph_count);
}

// Binary search over glyphs sorted by code point; the code point is cut to 16 bits, so 0x1F600
// searches for 0xF600.
FontGlyph* CFontBL::FindGlyph(uint32_t code_point) {
  const auto code = uint16_t(code_point);
  int32_t lo = 0;
  int32_t hi = glyph_count - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    FontGlyph* glyph = glyphs[mid];
    if (glyph->code_point == code) {
      // cells is set only for FreeType fonts: a glyph at -1,-1 is rasterised first, and the cell's
      // last_use is stamped with the batch frame so CacheGlyph knows to flush before reusing it.
      if (cells != nullptr) {
        const auto frame = int32_t(g_VertexBatch.frame);
        if (glyph->x == -1 && glyph->y == -1) {
          CacheGlyph(glyph, frame, antialias != 0);
          // CacheGlyph moves the cell it fills to the head of the list.
          cells[mid] = cache.first;
        }
        if (cells[mid] != nullptr) cells[mid]->last_use = frame;
      }
      return glyph;
    }
    if (code < glyph->code_point) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  // A miss retries once with U+25AF, and a miss for that returns null, so the recursion is one
  // level deep.
  if (code_point == FONT_FALLBACK_CODE_POINT) return nullptr;
  return FindGlyph(FONT_FALLBACK_CODE_POINT);
}

int32_t CFontBL::CharWidth(uint32_t code_point) {
  const FontGlyph* glyph = FindGlyph(code_point);
  return glyph != nullptr ? glyph->shift : 0;
}

// Text is zero-terminated and kerning is not applied. Example: shifts 5 and 5 at x_scale 1.5 give
// 7, then 14 rather than 15.
int32_t CFontBL::StringWidth(const uint32_t* text) {
  if (text == nullptr) return 0;
  int32_t width = 0;
  for (; *text != 0; ++text) {
    const FontGlyph* glyph = FindGlyph(*text);
    if (glyph != nullptr) width = int32_t(float(width) + float(glyph->shift) * x_scale);
  }
  return width;
}

int32_t CFontBL::LineHeight() const { return int32_t(float(line_height) * y_scale); }

// FreeType fonts have no page entry and give their cache texture id, or -1 when none.
int64_t CFontBL::GetTexture() const {
  if (page_entry != nullptr) return int64_t(reinterpret_cast<intptr_t>(page_entry));
  return texture_id;
}

void CFontBL::FreeTexture() {
  if (texture_id >= 0) GR_Texture_Free(texture_id);
  texture_id = -1;
}

void CFontBL::MakeAlphaTexture() {
  FreeTexture();
  // Without the image there is nothing to upload: a texture of no pixels
  // would only be freed again with the font.
  if (sprite >= 0 || name == nullptr || name[0] == '\0' || coverage == nullptr || page_width <= 0 ||
      page_height <= 0) {
    return;
  }
  // The new id is released by FreeTexture or Reset.
  texture_id = GR_Texture_CreateFromAlpha(page_width, page_height, coverage);
}
