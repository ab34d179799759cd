// The background table: the backgrounds (and tilesets) of the data file's
// "BGND" chunk by index, with their names.
#pragma once

#include <cstdint>

class CBackground;
struct DataImage;

struct BackgroundTable {
  int32_t count = 0;
  int32_t capacity = 0;
  CBackground** items = nullptr;  // null: an empty slot
  char** names = nullptr;         // owned; null for an empty slot
};
extern BackgroundTable g_BackgroundTable;

// Start of the second loading pass: the table emptied.
void Background_Init();
// Reads "BGND": false (reported) for a malformed chunk or record.
bool Background_Load(const DataImage& image, uint64_t body, uint64_t length);
// At graphics start: each background's texture and page entry.
void Background_InitTextures();
CBackground* Background_Get(int32_t index);
bool Background_Exists(int32_t index);
// "<undefined>" outside the table or for an empty slot.
const char* Background_GetName(int32_t index);
int32_t Background_Find(const char* name);
int32_t Background_Count();
// Every background goes; the names stay.
void Background_DeleteAll();
// Shutdown: names, textures, backgrounds and the arrays.
void Background_Free();
// The loader's background entries (emptying, "BGND", the release) in its
// table services.
void Backgrounds_InstallServices();
