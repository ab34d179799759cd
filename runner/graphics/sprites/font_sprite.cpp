// Sprite fonts: one glyph per sprite frame, drawn as the frame.
#include <algorithm>

#include "runner/base/memory_manager.h"
#include "runner/base/utf8.h"
#include "runner/graphics/sprites/font.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/render/bitmap32.h"
#include "runner/render/texture_table.h"

// Builds a font whose glyphs are the frames of a sprite, one frame per decoded character in order.
// It returns false and clears valid when the sprite, its entry array or its first entry is
// missing.
bool CFontBL::InitFromSprite(int32_t sprite_index, const char* characters, bool proportional,
                             int32_t separation) {
  Reset();
  CSprite* source = Sprite_Get(sprite_index);
  if (source == nullptr || source->entries == nullptr || source->entries[0] == nullptr) {
    valid = false;
    return false;
  }
  sprite = sprite_index;
  // A null character list is treated as empty, so the font then holds only the added space glyph.
  const char* text = characters != nullptr ? characters : "";
  const int32_t length = UTF8_Length(text);
  // One 16-bit code per character plus one spare slot for the space glyph, which may be appended
  // at index n. n is never more than length, so that slot always fits.
  auto* codes = static_cast<uint16_t*>(MM_Alloc(uint64_t(length) * 2 + 2));
  bool has_space = false;
  for (int32_t i = 0; i < length; ++i) {
    codes[i] = uint16_t(UTF8_DecodeChar(&text));
    // Each code point is cut to 16 bits. The space test covers every decoded character, including
    // those dropped below when there are fewer frames than characters.
    has_space = has_space || codes[i] == ' ';
  }
  // Characters beyond the frame count get no glyph, and frames beyond the character count are
  // unused. For example, "ABC" over 5 frames gives n = 3, then 4 once a space is appended.
  int32_t n = std::min(length, source->frame_count);
  const bool add_space = !has_space;
  if (add_space) codes[n++] = ' ';
  glyph_block = static_cast<uint8_t*>(MM_Alloc(uint64_t(n) * sizeof(FontGlyph)));
  glyphs = static_cast<FontGlyph**>(MM_Alloc(uint64_t(n) * sizeof(FontGlyph*)));
  // Bitmap sprites take a frame's bounds from its texture page entry. Vector sprites, and frames
  // without an entry, measure the frame through GetFrameBounds.
  const bool page_bounds = source->kind != SPRITE_KIND_VECTOR;
  int32_t widest = -999;
  for (int32_t j = 0; j < n; ++j) {
    int32_t left = 0;
    // Non-proportional glyphs span the whole sprite width, so each advances by width plus
    // separation with offset 0.
    int32_t right = source->width;
    const bool own_frame = !(add_space && j == n - 1);
    if (own_frame && j < source->frame_count && proportional) {
      const TexturePageEntry* entry = page_bounds ? source->entries[j] : nullptr;
      if (entry != nullptr) {
        left = entry->target_x;
        right = entry->target_x + entry->target_width;
      } else {
        BitmapRect* bounds = source->GetFrameBounds(j);
        left = bounds->left;
        right = bounds->right;
        delete bounds;
      }
    }
    // Glyphs lie in glyph_block in frame order. The w field holds the frame index, which DrawRun
    // passes to the sprite as the frame to draw. For example, a frame with target_x 2 and
    // target_width 6 at separation 1 gets shift 7 and offset -2.
    auto* glyph = reinterpret_cast<FontGlyph*>(glyph_block + sizeof(FontGlyph) * size_t(j));
    *glyph = {codes[j], 0, 0, int16_t(j), int16_t(source->height),
              int16_t(separation + right - left), int16_t(-left), 0};
    glyphs[j] = glyph;
    if (own_frame) widest = std::max(widest, int32_t(glyph->shift));
  }
  // The added space advances as far as the widest frame glyph, separation included.
  if (add_space) glyphs[n - 1]->shift = int16_t(widest);
  MM_Free(codes);
  glyph_count = n;
  line_height = source->height;
  // Only the pointer array is sorted, by code point, so FindGlyph can search it. The stable sort
  // keeps duplicate characters in frame order.
  std::stable_sort(glyphs, glyphs + n,
                   [](const FontGlyph* a, const FontGlyph* b) { return a->code_point < b->code_point; });
  first = n > 0 ? glyphs[0]->code_point : 0;
  // last is first plus the glyph count, not the largest code point.
  last = first + n;
  return true;
}
