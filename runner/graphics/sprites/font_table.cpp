// The font table: slots and names, reading "FONT", fonts made at run time,
// replacing and deleting, and the FreeType library.
#include "runner/graphics/sprites/font_table.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/base/named_asset_table.h"
#include "runner/base/utf8.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/data/chunk_handlers.h"
#include "runner/data/chunk_walk.h"
#include "runner/data/game_header.h"
#include "runner/graphics/sprites/font.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/graphics/sprites/text.h"

// The one table of every font, shared by the loader, the run-time add, replace and delete
// functions and the accessors.
FontTable g_FontTable;

namespace {

// Grows or shrinks the slot arrays from the recorded capacity to the new one, then records the new
// capacity.
void Resize(int32_t capacity) {
  AssetTable_Resize(g_FontTable, g_FontTable.capacity, capacity);
  g_FontTable.capacity = capacity;
}

// Frees every font, name and array and leaves the table with no capacity.
void Empty() {
  AssetTable_FreeAll(g_FontTable);
  g_FontTable.capacity = 0;
}

// Appends a made font, growing the arrays by five when full (a font that
// failed grows them too); a font that failed goes and gives -1.
int32_t Append(CFontBL* font) {
  if (g_FontTable.count == g_FontTable.capacity) Resize(g_FontTable.count + 5);
  if (!font->valid) {
    delete font;
    return -1;
  }
  return AssetTable_Append(g_FontTable, font, "font");
}

// The UTF-8 text of the code points first, first + 1, ... one per frame.
char* SpriteCharacters(int32_t sprite, int32_t first) {
  const CSprite* s = Sprite_Get(sprite);
  const int32_t n = s != nullptr ? std::max(s->frame_count, 0) : 0;
  char* text = static_cast<char*>(MM_Alloc(uint64_t(n) * 4 + 1));
  char* cursor = text;
  for (int32_t i = 0; i < n; ++i) UTF8_EncodeChar(&cursor, uint32_t(first + i));
  *cursor = 0;
  return text;
}

// Always returns a new font, valid or not. Append and Replace take ownership and delete an invalid
// one.
CFontBL* SpriteFont(int32_t sprite, const char* characters, bool proportional,
                    int32_t separation) {
  auto* font = new CFontBL();
  font->valid = font->InitFromSprite(sprite, characters, proportional, separation);
  return font;
}

// Takes ownership of font. An invalid font is deleted and the slot keeps its old font. Callers
// check index against the table count first; an empty slot holds null, so deleting it does
// nothing.
bool Replace(int32_t index, CFontBL* font) {
  if (!font->valid) {
    delete font;
    return false;
  }
  delete g_FontTable.items[index];
  g_FontTable.items[index] = font;
  return true;
}

}  // namespace

// FreeType is started only once and kept across later calls. If it fails to start, the error is
// printed and the library stays null. The table is emptied either way.
void Font_Init() {
  if (g_FontTable.library == nullptr) {
    FT_Library library = nullptr;
    const FT_Error error = FT_Init_FreeType(&library);
    if (error != 0) {
      DebugOutputConsole->Output("Error while initialising FreeType %d\n", int(error));
    } else {
      g_FontTable.library = library;
    }
  }
  Empty();
}

// The chunk is a 32-bit count followed by that many 32-bit record offsets. For example, a 12-byte
// chunk allows at most 2 records.
bool Font_Load(const DataImage& image, uint64_t body, uint64_t length) {
  uint32_t count = 0;
  DataImage_ReadU32(image, body, &count);
  if (length < 4 || count > (length - 4) / 4) {
    return DataFile_Reject("FONT", "count larger than the chunk");
  }
  FontTable& t = g_FontTable;
  // Slots beyond the new count are emptied before the resize, so their fonts and names are freed.
  for (int32_t i = int32_t(count); i < t.count; ++i) AssetTable_EmptySlot(t, i);
  Resize(int32_t(count));
  t.count = int32_t(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t record = 0;
    DataImage_ReadU32(image, body + 4 + 4 * uint64_t(i), &record);
    // A zero record leaves that slot as it already was.
    if (record == 0) continue;
    uint32_t name_offset = 0;
    DataImage_ReadU32(image, record, &name_offset);
    const char* text = name_offset != 0 ? DataImage_Text(image, name_offset) : "";
    if (text == nullptr) return DataFile_Reject("FONT", "name of font %u lies outside the file", i);
    auto* font = new CFontBL();
    // On a failed record, loading stops with false, and the slots replaced before it keep their
    // new fonts.
    if (!font->LoadFromResource(image, record, g_GameHeader.format_version)) {
      delete font;
      return false;
    }
    // Any font and name already in the slot are freed before the new ones are stored.
    MM_Free(t.names[i]);
    delete t.items[i];
    t.names[i] = String_Duplicate(text);
    t.items[i] = font;
  }
  return true;
}

CFontBL* Font_Get(int32_t index) { return AssetTable_Get(g_FontTable, index); }

bool Font_Exists(int32_t index) { return Font_Get(index) != nullptr; }

const char* Font_GetName(int32_t index) { return AssetTable_GetName(g_FontTable, index); }

int32_t Font_Find(const char* name) { return AssetTable_Find(g_FontTable, name); }

int32_t Font_Count() { return g_FontTable.count; }

int32_t Font_CountLoaded() { return AssetTable_CountLoaded(g_FontTable); }

void* Font_FreeTypeLibrary() { return g_FontTable.library; }

int32_t Font_AddFromFile(const char* file_name, float size, bool bold, bool italic,
                         int32_t first, int32_t last) {
  auto* font = new CFontBL();
  // The result of InitFromFile is not checked here; Append decides by the font's valid flag.
  font->InitFromFile(file_name, size, bold, italic, first, last);
  return Append(font);
}

int32_t Font_AddFromSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation) {
  char* characters = SpriteCharacters(sprite, first);
  const int32_t index = Append(SpriteFont(sprite, characters, proportional, separation));
  // The character text can be freed straight away: InitFromSprite decodes it into its own buffer
  // and frees that buffer.
  MM_Free(characters);
  return index;
}

int32_t Font_AddFromSpriteMap(int32_t sprite, const char* characters, bool proportional,
                              int32_t separation) {
  return Append(SpriteFont(sprite, characters, proportional, separation));
}

bool Font_ReplaceFromSprite(int32_t index, int32_t sprite, int32_t first, bool proportional,
                            int32_t separation) {
  // Only the range is checked, so an empty slot in range can be given a font.
  if (index < 0 || index >= g_FontTable.count) return false;
  char* characters = SpriteCharacters(sprite, first);
  const bool ok = Replace(index, SpriteFont(sprite, characters, proportional, separation));
  MM_Free(characters);
  return ok;
}

bool Font_ReplaceFromSpriteMap(int32_t index, int32_t sprite, const char* characters,
                               bool proportional, int32_t separation) {
  if (index < 0 || index >= g_FontTable.count) return false;
  return Replace(index, SpriteFont(sprite, characters, proportional, separation));
}

bool Font_Delete(int32_t index) {
  if (!Font_Exists(index)) return false;
  // The slot is emptied but count is unchanged, so later indices keep their meaning.
  AssetTable_EmptySlot(g_FontTable, index);
  return true;
}

void Font_Free() {
  // Each font's texture is freed before the fonts themselves go, and FreeType is closed only after
  // every font is freed.
  for (int32_t i = 0; i < g_FontTable.count; ++i) {
    if (g_FontTable.items[i] != nullptr) g_FontTable.items[i]->FreeTexture();
  }
  Empty();
  if (g_FontTable.library != nullptr) FT_Done_FreeType(static_cast<FT_Library>(g_FontTable.library));
  g_FontTable.library = nullptr;
  g_FontTable.antialias = true;
}

void Fonts_InstallServices() {
  // One handler row: Font_Init runs before the "FONT" chunk and Font_Load reads its body.
  static constexpr ChunkHandler kRows[] = {{"FONT", Font_Init, Font_Load}};
  ChunkHandlers_Register(kRows);
}
