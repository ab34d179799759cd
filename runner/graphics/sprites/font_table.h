// The font table: every font of the game by index, from the data file's
// "FONT" chunk and made at run time (font files, sprites), with the
// FreeType library every font file is opened with. Deleting empties a
// slot; its index is not handed out again.
#pragma once

#include <cstdint>

class CFontBL;
struct DataImage;

struct FontTable {
  int32_t count = 0;
  int32_t capacity = 0;
  CFontBL** items = nullptr;  // null: an empty slot
  char** names = nullptr;     // owned; null for an empty slot
  void* library = nullptr;    // FT_Library
  // font_add_enable_aa: fonts from files are anti-aliased.
  bool antialias = true;
};
extern FontTable g_FontTable;

// Start of the second loading pass: FreeType started, the table emptied.
void Font_Init();
// Reads "FONT": false (reported) for a malformed chunk or record.
bool Font_Load(const DataImage& image, uint64_t body, uint64_t length);
CFontBL* Font_Get(int32_t index);
bool Font_Exists(int32_t index);
// "<undefined>" outside the table or for an empty slot.
const char* Font_GetName(int32_t index);
int32_t Font_Find(const char* name);
int32_t Font_Count();
int32_t Font_CountLoaded();
void* Font_FreeTypeLibrary();

// A new font in a new slot named "__newfont<index>"; -1, with the table as
// before, when it cannot be made.
int32_t Font_AddFromFile(const char* file_name, float size, bool bold, bool italic,
                         int32_t first, int32_t last);
int32_t Font_AddFromSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation);
int32_t Font_AddFromSpriteMap(int32_t sprite, const char* characters, bool proportional,
                              int32_t separation);
bool Font_ReplaceFromSprite(int32_t index, int32_t sprite, int32_t first, bool proportional,
                            int32_t separation);
bool Font_ReplaceFromSpriteMap(int32_t index, int32_t sprite, const char* characters,
                               bool proportional, int32_t separation);
bool Font_Delete(int32_t index);
// Shutdown: textures, fonts, names, arrays and the FreeType library.
void Font_Free();
// The loader's font entries (emptying, "FONT", and at shutdown the
// release of the fonts and the default font) in its table services.
void Fonts_InstallServices();
