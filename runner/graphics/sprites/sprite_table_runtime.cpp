// Sprites made while the game runs: added from image files, empty, copied
// into a slot, duplicated with frames of their own, replaced and deleted.
#include <cstring>
#include <initializer_list>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/named_asset_table.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_files.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/io/http_client.h"
#include "runner/io/load_save.h"
#include "runner/render/texture_table.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/rooms/room.h"

namespace {

bool IsWebAddress(const char* name) {
  // Only the scheme prefix is checked. Any other name is treated as a file.
  return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0;
}

// A new last slot named "__newsprite<index>" holding a new empty sprite.
int32_t AppendSlot() {
  SpriteTable& table = g_SpriteTable;
  // The arrays grow by one before the append, so the new last slot has room.
  AssetTable_Resize(table, table.count, table.count + 1);
  const int32_t index = AssetTable_Append(table, new CSprite(), "sprite");
  if (table.map.Capacity() == 0) table.map.Init(64);
  return index;
}

// Takes back the last slot when what was to fill it failed: its sprite and
// its name go with it.
int32_t DropLastSlot() {
  SpriteTable& table = g_SpriteTable;
  // The last index is count - 1, and dropping it shrinks the table by one. This holds only while
  // the slot to drop is still the last one.
  AssetTable_EmptySlot(table, --table.count);
  return -1;
}

void Enter(int32_t index) {
  SpriteTable& table = g_SpriteTable;
  CSprite* sprite = table.items[index];
  // The sprite takes its slot's index and points at the table's copy of the name.
  sprite->sprite_index = index;
  sprite->name = table.names[index];
}

void EnterName(int32_t index) {
  // Empty slots have no name and are left out of the map.
  if (g_SpriteTable.names[index] != nullptr) {
    g_SpriteTable.map.Insert(g_SpriteTable.names[index], index);
  }
}

bool FileExists(const char* name) {
  // A file counts as present when it is in either the save area or the bundle.
  return LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name);
}

// The download runs on the HTTP client; its completion fills the slot and
// posts the image-load event.
void StartDownload(int32_t index, const char* address, const SpriteLoadOptions& options) {
  // The options are packed into flags for the completion. Sprite_HttpRequestFree releases the
  // request.
  auto* request = new SpriteHttpRequest{
      index, options.frame_count, options.x_origin, options.y_origin,
      (options.precise ? SPRITE_LOAD_PRECISE : 0) |
          (options.remove_background ? SPRITE_LOAD_REMOVE_BACKGROUND : 0) |
          (options.smooth ? SPRITE_LOAD_SMOOTH : 0) | (options.preload ? SPRITE_LOAD_PRELOAD : 0)};
  g_HttpUsed = true;
  LoadSave_HttpGet(address, Sprite_HttpLoaded, Sprite_HttpRequestFree, request);
}

bool LoadFile(CSprite* sprite, const char* file, const SpriteLoadOptions& options) {
  // ".kks" files go to the vector loader, which takes only the origin.
  if (Sprite_NameEndsWith(file, ".kks")) {
    return sprite->LoadVectorFile(file, options.x_origin, options.y_origin);
  }
  SpriteLoadOptions load = options;
  // A plain load is the opposite of removing the background.
  load.plain = !options.remove_background;
  return sprite->LoadFromFile(file, load);
}

}  // namespace

int32_t Sprite_Add(const char* file, const SpriteLoadOptions& options) {
  if (file == nullptr) return -1;
  const int32_t index = AppendSlot();
  // For a web address, the index is returned at once and the slot is filled when the download
  // completes.
  if (IsWebAddress(file)) {
    StartDownload(index, file, options);
    EnterName(index);
    Enter(index);
    return index;
  }
  bool loaded = false;
  try {
    loaded = FileExists(file) && LoadFile(g_SpriteTable.items[index], file, options);
  } catch (...) {
    // A decoder's runtime error: the slot goes before it reaches the script.
    DropLastSlot();
    throw;
  }
  // DropLastSlot returns -1, so a failed load leaves the table as it was.
  if (!loaded) return DropLastSlot();
  Enter(index);
  EnterName(index);
  return index;
}

int32_t Sprite_AddEmpty() {
  const int32_t index = AppendSlot();
  EnterName(index);
  Enter(index);
  return index;
}

bool Sprite_Assign(int32_t target, int32_t source) {
  SpriteTable& table = g_SpriteTable;
  if (source < 0 || source >= table.count || table.items[source] == nullptr || target < 0 ||
      target >= table.count) {
    return false;
  }
  // An empty target slot is filled before the copy. The target keeps its own name.
  if (table.items[target] == nullptr) table.items[target] = new CSprite();
  table.items[target]->CopyFrom(table.items[source]);
  Enter(target);
  return true;
}

int32_t Sprite_Duplicate(int32_t index) {
  CSprite* source = Sprite_Get(index);
  if (source == nullptr) return -1;
  // The copy goes into a new last slot, so the source index is unchanged.
  const int32_t copy_index = AppendSlot();
  EnterName(copy_index);
  CSprite* copy = g_SpriteTable.items[copy_index];
  copy->CopyFrom(source);
  // Frame bitmaps are made only when the copy has none, and only if making them succeeds.
  if (copy->frame_bitmap_count == 0 && copy->MakeFrameBitmaps()) {
    const int32_t frames = copy->frame_bitmap_count;
    // The old entries are kept by value, because the reinitialisation below replaces them.
    auto* kept = static_cast<TexturePageEntry*>(MM_Alloc(uint64_t(frames) * sizeof(TexturePageEntry)));
    for (int32_t i = 0; i < frames; ++i) {
      if (i < copy->frame_count && copy->entries != nullptr && copy->entries[i] != nullptr) {
        kept[i] = *copy->entries[i];
      }
    }
    if (!copy->entries_owned) {
      // They stay the source's.
      MM_Free(copy->entries);
      copy->entries = nullptr;
    }
    copy->InitTextures();
    copy->InitTexturePageEntries();
    for (int32_t i = 0; i < frames && copy->entries != nullptr; ++i) {
      // The page stored the frame at a smaller scale; the copy's frames are
      // bitmaps at that scale, drawn at the frame's size.
      const int32_t scale =
          kept[i].source_width > 0
              ? int32_t(float(kept[i].target_width) / float(kept[i].source_width))
              : 1;
      TexturePageEntry* entry = copy->entries[i];
      entry->target_width = int16_t(entry->target_width * scale);
      entry->target_height = int16_t(entry->target_height * scale);
      entry->frame_width = entry->target_width;
      entry->frame_height = entry->target_height;
    }
    MM_Free(kept);
  }
  Enter(copy_index);
  return copy_index;
}

bool Sprite_Replace(int32_t index, const char* file, const SpriteLoadOptions& options) {
  SpriteTable& table = g_SpriteTable;
  if (index < 0 || index >= table.count || file == nullptr) return false;
  // A web replace answers false at once. Its result arrives with the download's event.
  if (IsWebAddress(file)) {
    if (table.items[index] == nullptr) table.items[index] = new CSprite();
    StartDownload(index, file, options);
    return false;
  }
  // A missing file leaves the slot and its sprite untouched.
  if (!FileExists(file)) return false;
  if (table.items[index] == nullptr) table.items[index] = new CSprite();
  // The slot is re-entered and its instances flagged whether or not the load succeeded.
  const bool loaded = LoadFile(table.items[index], file, options);
  Enter(index);
  EnterName(index);
  Sprite_MarkInstancesBBoxDirty(index);
  return loaded;
}

bool Sprite_Delete(int32_t index) {
  SpriteTable& table = g_SpriteTable;
  if (index < 0 || index >= table.count || table.items[index] == nullptr) return false;
  // The slot is emptied, not removed, so later indices keep their sprites.
  table.items[index]->Clear();
  if (table.names[index] != nullptr) table.map.Remove(table.names[index]);
  AssetTable_EmptySlot(table, index);
  return true;
}

void Sprite_MarkInstancesBBoxDirty(int32_t index) {
  if (g_CurrentRoom == nullptr) return;
  // Deactivated instances are flagged too, so they update when they come back.
  for (const RoomInstanceList* list : {&g_CurrentRoom->active, &g_CurrentRoom->deactivated}) {
    for (CInstance* instance = list->head; instance != nullptr; instance = instance->room_next) {
      if (instance->sprite_index != index) continue;
      instance->instance_flags |= INSTANCE_FLAG_BBOX_DIRTY;
      instance->QueueBBoxUpdate();
    }
  }
}
