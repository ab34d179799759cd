// CSkeletonSprite: a skeletal sprite's atlas and skeleton data, loaded from
// a ".json" file and its ".atlas" beside it or from the data file's
// scrambled texts and embedded textures; the atlas pages' textures; the
// name lists of the data.
#include "runner/sequences/skeletons/skeleton_sprite.h"

#include <cstring>
#include <string>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/skeleton_scramble.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/data/data_file.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_table.h"
#include "runner/graphics/sprites/sprite_skeleton.h"
#include "runner/io/load_save.h"
#include "runner/render/image_codec.h"
#include "runner/render/texture_table.h"
#include "runner/sequences/skeletons/skeleton_support.h"

namespace {

// The embedded textures of the skeleton being built; empty: pages come
// from files. The arrays only grow.
struct TextureQueue {
  // Entries are struct copies of the caller's records; the bytes they point at are not copied
  // here. Entries past count may still hold an earlier load's records.
  std::vector<SkeletonTexture> textures;
  // The number of entries queued for the current load; 0 makes pages read PNG files by path.
  int32_t count = 0;
  // The entry the next page takes; it stops at the last entry.
  int32_t next = 0;
};
// Shared by one load at a time: QueueTextures fills it, Load empties it, and
// Skeleton_CreateAtlasPageTexture takes one entry per page it is given.
TextureQueue g_TextureQueue;

// Set only while a sprite disposes its atlas: pages free their textures
// then and at no other time.
bool g_FreeingAtlas = false;

// A whole file from the bundle, else the save area; null when neither has it.
uint8_t* ReadGameFile(const char* path, int32_t* size) {
  // The bundle is asked first, so a bundle file hides a save-area file with the same path.
  if (LoadSave_BundleFileExists(path)) return LoadSave_ReadBundleFile(path, size);
  if (LoadSave_SaveFileExists(path)) return LoadSave_ReadSaveFile(path, size);
  return nullptr;
}

// A count of 0 or less queues nothing, and pages then load from files.
void QueueTextures(const SkeletonTexture* textures, int32_t count) {
  if (g_TextureQueue.textures.size() < size_t(count)) g_TextureQueue.textures.resize(size_t(count));
  for (int32_t i = 0; i < count; ++i) g_TextureQueue.textures[size_t(i)] = textures[i];
  g_TextureQueue.count = count;
  g_TextureQueue.next = 0;
}

}  // namespace

// A queued texture is used whenever any are queued; only then is the page's path read as a PNG
// file.
void Skeleton_CreateAtlasPageTexture(sk::AtlasPage* page, const char* path) {
  if (g_TextureQueue.count > 0) {
    const SkeletonTexture& texture = g_TextureQueue.textures[size_t(g_TextureQueue.next)];
    // The page takes the record's size even when the record carries no usable bytes.
    page->width = texture.width;
    page->height = texture.height;
    // Sizes past what a texture call takes, and empty data, give no texture.
    if (texture.data != nullptr && texture.size > 0 && texture.size <= uint32_t(INT32_MAX)) {
      // A texture over encoded bytes keeps them and frees them with itself
      // unless they are the game data's: others get a copy of their own.
      const void* bytes = texture.data;
      void* copy = nullptr;
      // Bytes inside the game data are handed over as they are; any other bytes are copied, so the
      // caller may free its own.
      if (!GameData_Contains(bytes)) {
        copy = MM_AllocNoZero(texture.size);
        std::memcpy(copy, texture.data, texture.size);
        bytes = copy;
      }
      const int32_t id = GR_Texture_CreateFromPixels(0, 0, bytes, int32_t(texture.size));
      // Without a device texture nothing holds the copy, so it is released here.
      if (GR_Texture_GetD3DTexture(id) == nullptr) MM_Free(copy);
      // A negative id is stored as 0, which Skeleton_DisposeAtlasPageTexture reads as no texture.
      page->texture = id < 0 ? 0 : id;
    }
    // Pages beyond the queue reuse the last entry: with 2 textures and 3 pages, the pages take 0,
    // 1 and 1.
    if (g_TextureQueue.next < g_TextureQueue.count - 1) ++g_TextureQueue.next;
    return;
  }
  int32_t size = 0;
  uint8_t* file = path != nullptr ? ReadGameFile(path, &size) : nullptr;
  if (file == nullptr) return;
  int32_t width = 0;
  int32_t height = 0;
  uint8_t* pixels = PNG_DecodeToBuffer(file, size, &width, &height, false);
  if (pixels != nullptr && width > 0 && height > 0) {
    page->width = width;
    page->height = height;
    // Four bytes per decoded pixel: a 256 × 128 page passes 131072 bytes.
    const int32_t id = GR_Texture_CreateFromPixels(width, height, pixels, width * height * 4);
    page->texture = id < 0 ? 0 : id;
  }
  // The decoded pixels and the file are released whether or not a texture was made.
  PNG_FreeReader(pixels);
  MM_Free(file);
}

void Skeleton_DisposeAtlasPageTexture(sk::AtlasPage* page) {
  // Outside Free's atlas disposal this does nothing, so a page torn down at any other time leaves
  // its texture alone.
  if (!g_FreeingAtlas || page->texture == 0) return;
  GR_Texture_Free(page->texture);
  page->texture = 0;
}

CSkeletonSprite::~CSkeletonSprite() { Free(); }

// The atlas goes last, with g_FreeingAtlas raised only around its disposal so that its pages
// release their textures.
void CSkeletonSprite::Free() {
  sk::Runtime* runtime = Skeleton_Runtime();
  if (skeleton_data != nullptr) runtime->SkeletonDataDispose(skeleton_data);
  if (json != nullptr) runtime->JsonDispose(json);
  if (clipper != nullptr) runtime->ClippingDispose(clipper);
  if (atlas != nullptr) {
    g_FreeingAtlas = true;
    runtime->AtlasDispose(atlas);
    g_FreeingAtlas = false;
  }
  // Nulling every pointer makes a second Free do nothing and makes IsLoaded false.
  skeleton_data = nullptr;
  json = nullptr;
  clipper = nullptr;
  atlas = nullptr;
}

// Atlas, reader and data from the texts (each ending in a 0 byte).
void CSkeletonSprite::LoadTexts(std::vector<uint8_t>& json_text, std::vector<uint8_t>& atlas_text,
                                const char* directory, bool report) {
  sk::Runtime* runtime = Skeleton_Runtime();
  // The length leaves out the 0 byte the callers append: a 100-byte file gives a 101-byte vector
  // and passes 100.
  atlas = runtime->AtlasCreate(reinterpret_cast<const char*>(atlas_text.data()),
                               int32_t(atlas_text.size() - 1), directory);
  // On failure json and skeleton_data stay null, so IsLoaded stays false and the runtime's error
  // text becomes the last error.
  if (atlas == nullptr) {
    Skeleton_SetLastError(runtime->LastError());
    return;
  }
  if (report && !atlas->regions.empty()) {
    const sk::AtlasRegion& region = *atlas->regions.front();
    DebugOutputConsole->Output("First region name: %s, x: %d, y: %d\n", region.name.c_str(),
                               region.x, region.y);
  }
  if (report && !atlas->pages.empty()) {
    const sk::AtlasPage& page = *atlas->pages.front();
    DebugOutputConsole->Output("First page name: %s, size: %d, %d\n", page.name.c_str(),
                               page.width, page.height);
  }
  json = runtime->JsonCreate(atlas);
  if (json == nullptr) {
    Skeleton_SetLastError(runtime->LastError());
    return;
  }
  // No length is passed, so the JSON text relies on its trailing 0 byte.
  skeleton_data = runtime->JsonReadSkeletonData(json, reinterpret_cast<const char*>(json_text.data()));
  if (skeleton_data == nullptr) Skeleton_SetLastError(runtime->LastError());
  // Only the file loader reports. The last error is still set for game-data loads.
  if (!report) return;
  if (skeleton_data != nullptr) {
    const sk::Skin* skin = skeleton_data->default_skin;
    DebugOutputConsole->Output("Default skin name: %s\n", skin != nullptr ? skin->name.c_str() : "");
  } else {
    DebugOutputConsole->Output("Error: %s\n", json->error.c_str());
  }
}

void CSkeletonSprite::Load(const char* path) {
  std::string whole = path != nullptr ? path : "";
  size_t stop = whole.size();
  size_t start = 0;
  // The scan runs from the end and stops at the first separator, keeping the last '.' it passed.
  // For "sprites/hero.anim.json" this gives folder "sprites/" and name "hero.anim". A path without
  // a dot keeps its whole last part as the name.
  for (size_t i = whole.size(); i-- > 0;) {
    if (whole[i] == '/' || whole[i] == '\\') {
      start = i + 1;
      break;
    }
    if (whole[i] == '.' && stop == whole.size()) stop = i;
  }
  if (stop < start) stop = whole.size();
  const std::string folder = whole.substr(0, start);
  const std::string name = whole.substr(start, stop - start);
  // Emptying the queue makes this load's pages read their PNG files.
  g_TextureQueue.count = 0;
  g_TextureQueue.next = 0;
  // Whatever extension the path had, the atlas and JSON are looked up under the stem.
  const std::string atlas_path = folder + name + ".atlas";
  const std::string json_path = folder + name + ".json";
  int32_t atlas_size = 0;
  int32_t json_size = 0;
  uint8_t* atlas_file = ReadGameFile(atlas_path.c_str(), &atlas_size);
  uint8_t* json_file = ReadGameFile(json_path.c_str(), &json_size);
  // Both files are needed. With either one missing nothing is loaded and no error is set.
  if (atlas_file != nullptr && json_file != nullptr) {
    std::vector<uint8_t> atlas_text(atlas_file, atlas_file + atlas_size);
    std::vector<uint8_t> json_text(json_file, json_file + json_size);
    atlas_text.push_back(0);
    json_text.push_back(0);
    // The folder is the atlas directory, and the first region, first page and default skin are
    // reported.
    LoadTexts(json_text, atlas_text, folder.c_str(), true);
  }
  // Both buffers are released even when only one of them was read.
  MM_Free(atlas_file);
  MM_Free(json_file);
}

void CSkeletonSprite::LoadFromGameData(const uint8_t* json_bytes, uint32_t json_length,
                                       const uint8_t* atlas_bytes, uint32_t atlas_length,
                                       const SkeletonTexture* textures, int32_t count) {
  // The textures are queued before LoadTexts creates the atlas, so its pages take them in order.
  QueueTextures(textures, count);
  // The data file's bytes stay as they are: the texts are unscrambled in
  // copies.
  std::vector<uint8_t> json_text(json_bytes, json_bytes + json_length);
  std::vector<uint8_t> atlas_text(atlas_bytes, atlas_bytes + atlas_length);
  Skeleton_Unscramble(json_text.data(), json_text.size());
  Skeleton_Unscramble(atlas_text.data(), atlas_text.size());
  // The terminator is added after unscrambling, so it stays a 0 byte.
  json_text.push_back(0);
  atlas_text.push_back(0);
  LoadTexts(json_text, atlas_text, "", false);
}

void CSkeletonSprite::LoadFromGameDataSingle(const uint8_t* json_bytes, uint32_t json_length,
                                             const uint8_t* atlas_bytes, uint32_t atlas_length,
                                             const uint8_t* texture, uint32_t size,
                                             int32_t width, int32_t height) {
  // The one record lives only for this call. QueueTextures copies the record, but the texture
  // bytes are used where they lie.
  const SkeletonTexture one{width, height, size, texture};
  LoadFromGameData(json_bytes, json_length, atlas_bytes, atlas_length, &one, 1);
}

int32_t CSkeletonSprite::GetAtlasPageCount() const {
  return atlas == nullptr ? 0 : int32_t(atlas->pages.size());
}

// With no atlas or no pages the result is -1. An out-of-range page falls back to page 0: with 3
// pages, page 5 gives page 0's texture. A page with no texture gives 0.
int32_t CSkeletonSprite::GetAtlasPageTexture(int32_t page) const {
  if (atlas == nullptr || atlas->pages.empty()) return -1;
  if (page < 0 || size_t(page) >= atlas->pages.size()) page = 0;
  return atlas->pages[size_t(page)]->texture;
}

void CSkeletonSprite::ListAnimations(int32_t list) const {
  if (skeleton_data == nullptr) return;
  // Names are added in the data's order. A handle that names no list adds nothing.
  for (const auto& a : skeleton_data->animations) SkeletonDs_ListAddString(list, a->name.c_str());
}

void CSkeletonSprite::ListBones(int32_t list) const {
  if (skeleton_data == nullptr) return;
  for (const auto& b : skeleton_data->bones) SkeletonDs_ListAddString(list, b->name.c_str());
}

void CSkeletonSprite::ListSkins(int32_t list) const {
  if (skeleton_data == nullptr) return;
  for (const auto& s : skeleton_data->skins) SkeletonDs_ListAddString(list, s->name.c_str());
}

void CSkeletonSprite::ListSlotNames(int32_t list) const {
  if (skeleton_data == nullptr) return;
  for (const auto& s : skeleton_data->slots) SkeletonDs_ListAddString(list, s->name.c_str());
}

void CSkeletonSprite::ListSlotData(int32_t list) const {
  // Unlike the other list methods, this one checks the list before making any maps.
  if (skeleton_data == nullptr || DsList_Get(list) == nullptr) return;
  for (const auto& s : skeleton_data->slots) {
    // A slot with no setup attachment is listed as "(none)".
    const char* attachment = s->attachment_name.empty() ? "(none)" : s->attachment_name.c_str();
    // Each slot gets a map with three entries: its name, its bone's name (empty without a bone)
    // and its attachment.
    const int32_t map = DsMap_CreateWithPairs(3, "name", 0.0, s->name.c_str(), "bone", 0.0,
                                              s->bone != nullptr ? s->bone->name.c_str() : "",
                                              "attachment", 0.0, attachment);
    DsList_AddMap(list, map);
  }
}
