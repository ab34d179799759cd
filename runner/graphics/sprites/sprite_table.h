// The sprite table: every sprite of the game by index, from the data file's
// "SPRT" chunk and made at run time (from image files, empty, copies), with
// the name look-up. Slots are never reused by index: deleting empties a
// slot, adding appends one.
#pragma once

#include <cstdint>

#include "runner/base/name_index_map.h"

class CSprite;
struct DataImage;
struct HTTP_REQ_CONTEXT;
struct SpriteLoadOptions;

struct SpriteTable {
  int32_t count = 0;
  CSprite** items = nullptr;  // null: an empty slot
  char** names = nullptr;     // owned copies; null for an empty slot
  NameIndexMap map;           // keys are the names above
};
extern SpriteTable g_SpriteTable;

// Empties the table before the second loading pass.
void Sprite_Init();
// Reads "SPRT": false (reported) for a malformed chunk or record.
bool Sprite_Load(const DataImage& image, uint64_t body, uint64_t length);
// Textures and page entries of every sprite, at graphics start.
void Sprite_InitTextures();
CSprite* Sprite_Get(int32_t index);
bool Sprite_Exists(int32_t index);
int32_t Sprite_Count();
int32_t Sprite_CountLoaded();
// "<undefined>" outside the table or for an empty slot.
const char* Sprite_GetName(int32_t index);
int32_t Sprite_Find(const char* name);

// A new sprite from an image file (or a web address) in a new slot named
// "__newsprite<index>"; -1, with the table as before, when it cannot be
// loaded.
int32_t Sprite_Add(const char* name, const SpriteLoadOptions& options);
int32_t Sprite_AddEmpty();
// The target slot (made when empty) becomes a copy of the source sprite.
bool Sprite_Assign(int32_t target, int32_t source);
// A copy in a new slot with frames of its own; -1 for no such sprite.
int32_t Sprite_Duplicate(int32_t index);
bool Sprite_Replace(int32_t index, const char* name, const SpriteLoadOptions& options);
bool Sprite_Delete(int32_t index);
// What a web load of Sprite_Add or Sprite_Replace carries to its
// completion: the slot stays empty until the download has finished.
constexpr int32_t SPRITE_LOAD_PRECISE = 0x1;
constexpr int32_t SPRITE_LOAD_REMOVE_BACKGROUND = 0x2;
constexpr int32_t SPRITE_LOAD_SMOOTH = 0x4;
constexpr int32_t SPRITE_LOAD_PRELOAD = 0x8;
struct SpriteHttpRequest {
  int32_t sprite_index;
  int32_t frame_count;
  int32_t x_origin;
  int32_t y_origin;
  int32_t flags;  // SPRITE_LOAD_*
  SpriteLoadOptions Options() const;
};
// The asynchronous event kind of image loads.
constexpr int32_t SPRITE_HTTP_EVENT = 60;
// The completion of a sprite's download (main thread, from the delivery
// pass): the event's map ("filename", "id", "http_status", "status") into
// *map; then, with status 200, bytes and the slot still holding a sprite,
// the bytes are decoded by their signature (JPEG, GIF, PNG) into it; what
// does not decode leaves a console line. Returns the event kind.
int32_t Sprite_HttpLoaded(HTTP_REQ_CONTEXT* context, void* user_data, int32_t* map);
// The request's release: its SpriteHttpRequest.
void Sprite_HttpRequestFree(HTTP_REQ_CONTEXT* context);

// Flags every instance of the running room that shows the sprite for a
// bounding-box update.
void Sprite_MarkInstancesBBoxDirty(int32_t index);
// Shutdown: names, textures, sprites, the arrays and the name map.
void Sprite_Free();
// The loader's sprite entries (emptying, "SPRT", the shutdown's release)
// in its table services, and the instances' sprite services.
void Sprites_InstallServices();
