// The sprite table: slots, names and the name map; reading "SPRT"; the
// textures at graphics start; the release at shutdown.
#include "runner/graphics/sprites/sprite_table.h"

#include <cinttypes>

#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/base/named_asset_table.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/data/chunk_handlers.h"
#include "runner/data/chunk_walk.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_variables.h"

// This is the one table that every sprite function here reads and changes.
SpriteTable g_SpriteTable;

namespace {

// This is the starting capacity of the name map, not a limit on the number of sprites.
constexpr int32_t kNameMapCapacity = 64;

}  // namespace

void Sprite_Init() {
  // The name map is rebuilt from empty, because its keys were the names that were just freed.
  AssetTable_FreeAll(g_SpriteTable);
  g_SpriteTable.map.Init(kNameMapCapacity);
}

bool Sprite_Load(const DataImage& image, uint64_t body, uint64_t length) {
  uint32_t count = 0;
  DataImage_ReadU32(image, body, &count);
  // Each slot takes a 4-byte offset after the 4-byte count. Checking length < 4 first keeps the
  // subtraction from wrapping. For example, length 20 allows at most 4 sprites.
  if (length < 4 || count > (length - 4) / 4) {
    return DataFile_Reject("SPRT", "count larger than the chunk");
  }
  SpriteTable& table = g_SpriteTable;
  // The map is set up here when Load runs without Init having run first.
  if (table.map.Capacity() == 0) table.map.Init(kNameMapCapacity);
  // Slots past the new count go; the ones kept are refilled below.
  for (int32_t i = int32_t(count); i < table.count; ++i) {
    // A name leaves the map before it is freed, because the map keys on that same pointer.
    if (table.names[i] != nullptr) table.map.Remove(table.names[i]);
    AssetTable_EmptySlot(table, i);
  }
  AssetTable_Resize(table, table.count, int32_t(count));
  table.count = int32_t(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t record = 0;
    DataImage_ReadU32(image, body + 4 + 4 * uint64_t(i), &record);
    // A zero offset leaves the slot as it is.
    if (record == 0) continue;
    uint32_t name_offset = 0;
    DataImage_ReadU32(image, record, &name_offset);
    const char* text = name_offset != 0 ? DataImage_Text(image, name_offset) : nullptr;
    if (text == nullptr) return DataFile_Reject("SPRT", "sprite %u has no name", i);
    auto* sprite = new CSprite();
    // One bad record ends the whole chunk, and the sprites placed before it stay.
    if (!sprite->LoadFromChunk(image, record)) {
      delete sprite;
      return false;
    }
    char* name = String_Duplicate(text);
    if (table.names[i] != nullptr) {
      table.map.Remove(table.names[i]);
      MM_Free(table.names[i]);
    }
    delete table.items[i];
    // The map key, the table name and sprite->name are all the same pointer.
    table.map.Insert(name, int32_t(i));
    table.items[i] = sprite;
    table.names[i] = name;
    sprite->sprite_index = int32_t(i);
    sprite->name = name;
  }
  return true;
}

void Sprite_InitTextures() {
  for (int32_t i = 0; i < g_SpriteTable.count; ++i) {
    CSprite* sprite = g_SpriteTable.items[i];
    if (sprite == nullptr) continue;
    // Textures come before page entries, which are set up from them.
    sprite->InitTextures();
    sprite->InitTexturePageEntries();
  }
}

CSprite* Sprite_Get(int32_t index) { return AssetTable_Get(g_SpriteTable, index); }

bool Sprite_Exists(int32_t index) { return Sprite_Get(index) != nullptr; }

int32_t Sprite_Count() { return g_SpriteTable.count; }

int32_t Sprite_CountLoaded() { return AssetTable_CountLoaded(g_SpriteTable); }

const char* Sprite_GetName(int32_t index) { return AssetTable_GetName(g_SpriteTable, index); }

// By the name map, which holds the names of the sprites in the table.
int32_t Sprite_Find(const char* name) {
  int32_t index = -1;
  return g_SpriteTable.map.Find(name, &index) ? index : -1;
}

void Sprite_Free() {
  SpriteTable& table = g_SpriteTable;
  for (int32_t i = 0; i < table.count; ++i) {
    // Textures are released while the sprites still exist, before AssetTable_FreeAll deletes them.
    if (table.items[i] != nullptr) table.items[i]->FreeTextures();
  }
  AssetTable_FreeAll(table);
  // The map's keys were the names just freed: a look-up after shutdown
  // finds nothing rather than reading them.
  table.map.Free();
}

void Sprites_InstallServices() {
  // "SPRT" is registered with Sprite_Init to empty the table and Sprite_Load to read the chunk.
  static constexpr ChunkHandler kRows[] = {{"SPRT", Sprite_Init, Sprite_Load}};
  ChunkHandlers_Register(kRows);
  Sprites_ProvideVariables();
  SpriteCollision_InstallServices();
}
