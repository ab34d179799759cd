// The background table: slots and names, reading "BGND", the textures at
// graphics start and the release.
#include "runner/graphics/sprites/background_table.h"

#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/base/named_asset_table.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/data/chunk_handlers.h"
#include "runner/data/chunk_walk.h"
#include "runner/graphics/sprites/background.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/rooms/layer_services.h"
#include "runner/world/rooms/room.h"

// The table keeps objects up to count and names up to capacity; each name matches the object in
// the same slot.
BackgroundTable g_BackgroundTable;

namespace {

void FreeNames() {
  BackgroundTable& t = g_BackgroundTable;
  // The null test in the loop guard covers a table whose name array was never made.
  for (int32_t i = 0; i < t.capacity && t.names != nullptr; ++i) MM_Free(t.names[i]);
  MM_Free(t.names);
  t.names = nullptr;
  t.capacity = 0;
}

}  // namespace

// The "BGND" chunk's init: it empties objects and names before a load.
void Background_Init() {
  Background_DeleteAll();
  FreeNames();
}

bool Background_Load(const DataImage& image, uint64_t body, uint64_t length) {
  uint32_t count = 0;
  DataImage_ReadU32(image, body, &count);
  // Length is checked to be at least 4 before it is subtracted, so the unsigned sum cannot wrap.
  // The count word and count offsets must then fit. For example, length 20 allows at most 4
  // backgrounds.
  if (length < 4 || count > (length - 4) / 4) {
    return DataFile_Reject("BGND", "count larger than the chunk");
  }
  // The objects run to the count, the names (kept by Background_DeleteAll)
  // to the capacity.
  BackgroundTable& t = g_BackgroundTable;
  // When shrinking, the slots past the new count are released before the reallocation drops them.
  for (int32_t i = int32_t(count); i < t.count; ++i) CBackground::Delete(t.items[i]);
  for (int32_t i = int32_t(count); i < t.capacity; ++i) MM_Free(t.names[i]);
  t.items = static_cast<CBackground**>(MM_ReAlloc(t.items, uint64_t(count) * sizeof(void*)));
  t.names = static_cast<char**>(MM_ReAlloc(t.names, uint64_t(count) * sizeof(void*)));
  // When growing, new slots start null.
  for (int32_t i = t.count; i < int32_t(count); ++i) t.items[i] = nullptr;
  for (int32_t i = t.capacity; i < int32_t(count); ++i) t.names[i] = nullptr;
  t.count = t.capacity = int32_t(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t record = 0;
    DataImage_ReadU32(image, body + 4 + 4 * uint64_t(i), &record);
    // Offset 0 leaves the slot as it was, which is null for a new slot.
    if (record == 0) continue;
    uint32_t name_offset = 0;
    DataImage_ReadU32(image, record, &name_offset);
    // Name offset 0 gives an empty name.
    const char* text = name_offset != 0 ? DataImage_Text(image, name_offset) : "";
    if (text == nullptr) {
      return DataFile_Reject("BGND", "name of background %u lies outside the file", i);
    }
    // Each record loads into a fresh object, so a bad record keeps its slot's old object and name.
    // The load then stops with false, and the slots loaded before it keep their new contents.
    auto* background = new CBackground();
    if (!background->LoadFromRecord(image, record)) {
      CBackground::Delete(background);
      return false;
    }
    // The old name and object are freed only after the new one has loaded.
    MM_Free(t.names[i]);
    CBackground::Delete(t.items[i]);
    t.names[i] = String_Duplicate(text);
    t.items[i] = background;
  }
  return true;
}

void Background_InitTextures() {
  for (int32_t i = 0; i < g_BackgroundTable.count; ++i) {
    CBackground* background = g_BackgroundTable.items[i];
    if (background == nullptr) continue;
    // The texture comes first, so a page entry made here refers to the new texture id.
    background->CreateTexture();
    background->MakePageEntry();
  }
}

CBackground* Background_Get(int32_t index) { return AssetTable_Get(g_BackgroundTable, index); }

bool Background_Exists(int32_t index) { return Background_Get(index) != nullptr; }

const char* Background_GetName(int32_t index) {
  return AssetTable_GetName(g_BackgroundTable, index);
}

int32_t Background_Find(const char* name) { return AssetTable_Find(g_BackgroundTable, name); }

int32_t Background_Count() { return g_BackgroundTable.count; }

// Names survive this; FreeNames releases them.
void Background_DeleteAll() {
  BackgroundTable& t = g_BackgroundTable;
  for (int32_t i = 0; i < t.count; ++i) CBackground::Delete(t.items[i]);
  MM_Free(t.items);
  t.items = nullptr;
  t.count = 0;
}

void Background_Free() {
  // FreeNames sets capacity to 0 but leaves count, so the loop below still reaches every object.
  FreeNames();
  BackgroundTable& t = g_BackgroundTable;
  for (int32_t i = 0; i < t.count; ++i) {
    if (t.items[i] != nullptr) t.items[i]->FreeTexture();
  }
  Background_DeleteAll();
}

namespace {

// The size of the background resource a slot of the current room names; 0
// without a room or a resource.
const CBackground* SlotBackground(int32_t index) {
  if (g_CurrentRoom == nullptr) return nullptr;
  return Background_Get(g_CurrentRoom->backgrounds[Room_SlotIndex(index)].index);
}
// A missing room or resource still succeeds, giving 0.
bool GetBackgroundWidth(CInstance*, int32_t index, RValue* out) {
  const CBackground* background = SlotBackground(index);
  RValue_SetReal(out, background != nullptr ? background->width : 0);
  return true;
}
bool GetBackgroundHeight(CInstance*, int32_t index, RValue* out) {
  const CBackground* background = SlotBackground(index);
  RValue_SetReal(out, background != nullptr ? background->height : 0);
  return true;
}

// A missing tileset answers false and leaves the outputs untouched.
bool TilesetAnimation(int32_t tileset, int64_t* frame_time, int32_t* frames) {
  const CBackground* background = Background_Get(tileset);
  if (background == nullptr) return false;
  *frame_time = background->frame_time;
  *frames = background->frames_per_tile;
  return true;
}

bool BackgroundSize(int32_t index, int32_t* width, int32_t* height) {
  const CBackground* background = Background_Get(index);
  if (background == nullptr) return false;
  *width = background->width;
  *height = background->height;
  return true;
}

}  // namespace

void Backgrounds_InstallServices() {
  // Registers the "BGND" handler with its init and load, hooks the two layer queries, and adds the
  // two built-in variables with getters and no setter.
  static constexpr ChunkHandler kRows[] = {{"BGND", Background_Init, Background_Load}};
  ChunkHandlers_Register(kRows);
  g_LayerServices.tileset_animation = TilesetAnimation;
  g_LayerServices.background_size = BackgroundSize;
  Variable_BuiltIn_Provide("background_width", GetBackgroundWidth, nullptr);
  Variable_BuiltIn_Provide("background_height", GetBackgroundHeight, nullptr);
}
