// The texture-group table: reading "TGIN" with the skeletons' atlas pages,
// the remap of file texture numbers to texture ids, the look-ups.
#include "runner/graphics/sprites/texture_group.h"

#include <cinttypes>
#include <cstring>

#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/data/chunk_handlers.h"
#include "runner/data/chunk_walk.h"
#include "runner/data/texture_chunks.h"
#include "runner/graphics/sprites/embedded_image.h"
#include "runner/graphics/sprites/sprite_skeleton.h"
#include "runner/render/d3d_texture.h"

// The one table of all groups; it is empty until "TGIN" is read.
TextureGroupTable g_TextureGroups = {};

namespace {

constexpr uint64_t kRecordSize = 24;  // six offsets

// A u32 count and that many 4-byte values at offset (none for offset 0).
// The list is used in place, so it must be aligned for its values.
bool ReadList(const DataImage& image, uint32_t offset, int32_t* count, const int32_t** values) {
  *count = 0;
  *values = nullptr;
  if (offset == 0) return true;
  uint32_t n = 0;
  // Rejects a misaligned offset, a count above INT32_MAX or a list that does not fit in the image.
  // The byte length is computed in 64 bits, so n * 4 cannot wrap.
  if (offset % 4 != 0 || !DataImage_ReadU32(image, offset, &n) || n > INT32_MAX ||
      !DataImage_Contains(image, uint64_t(offset) + 4, uint64_t(n) * 4)) {
    return false;
  }
  *count = int32_t(n);
  *values = reinterpret_cast<const int32_t*>(image.base + offset + 4);
  return true;
}

// One group record; false (reported) when anything lies outside the image.
bool ReadGroup(const DataImage& image, uint32_t i, uint32_t record, TextureGroup* group) {
  // A record holds six u32 offsets: the name, then the texture, sprite, skeleton, font and tileset
  // lists, in that order.
  uint32_t fields[6] = {};
  if (!DataImage_Contains(image, record, kRecordSize)) {
    return DataFile_Reject("TGIN", "group %u: record lies outside the file", i);
  }
  // The whole record was checked to lie in the image above, so the results of these reads are not
  // checked.
  for (uint64_t f = 0; f < 6; ++f) DataImage_ReadU32(image, record + 4 * f, &fields[f]);
  // A zero offset means the record has no name.
  if (fields[0] != 0) {
    group->name = DataImage_Text(image, fields[0]);
    if (group->name == nullptr) return DataFile_Reject("TGIN", "group %u: name lies outside the file", i);
  }
  int32_t file_textures = 0;
  const int32_t* texture_list = nullptr;
  if (!ReadList(image, fields[1], &file_textures, &texture_list) ||
      !ReadList(image, fields[2], &group->sprite_count, &group->sprites) ||
      !ReadList(image, fields[3], &group->skeleton_count, &group->skeletons) ||
      !ReadList(image, fields[4], &group->font_count, &group->fonts) ||
      !ReadList(image, fields[5], &group->tileset_count, &group->tilesets)) {
    return DataFile_Reject("TGIN", "group %u: a list lies outside the file", i);
  }
  // The total is the file's textures plus each skeleton's atlas pages, and counts of 0 or below
  // add nothing. For example, 3 file textures and skeletons of 2 and 1 pages give 6. The bound
  // keeps the block's byte size within int32 range.
  int64_t total = file_textures;
  for (int32_t s = 0; s < group->skeleton_count; ++s) {
    const int32_t pages = g_SkeletonSpriteServices.atlas_page_count(group->skeletons[s]);
    if (pages > 0) total += pages;
    if (total > INT32_MAX / int64_t(sizeof(int32_t))) {
      return DataFile_Reject("TGIN", "group %u: too many textures", i);
    }
  }
  group->texture_count = int32_t(total);
  if (total == 0) return true;
  // The group's own block. File texture numbers come first and page texture ids follow, the order
  // GR_TextureGroup_RemapTextures relies on.
  group->textures = static_cast<int32_t*>(MM_Alloc(uint64_t(total) * sizeof(int32_t)));
  if (file_textures > 0) {
    std::memcpy(group->textures, texture_list, size_t(file_textures) * sizeof(int32_t));
  }
  int32_t at = file_textures;
  for (int32_t s = 0; s < group->skeleton_count; ++s) {
    const int32_t sprite = group->skeletons[s];
    // The page counts are asked again here and must match the first pass, or writes would go past
    // total.
    const int32_t pages = g_SkeletonSpriteServices.atlas_page_count(sprite);
    for (int32_t p = 0; p < pages; ++p)
      group->textures[at++] = g_SkeletonSpriteServices.atlas_page_texture(sprite, p);
  }
  return true;
}

const char* GroupNameOfTexture(int32_t texture_id) {
  const TextureGroup* group = GR_TextureGroup_FindByTexture(texture_id);
  return group != nullptr ? group->name : nullptr;
}

}  // namespace

// Frees any earlier table first, so a failed load leaves the table empty.
bool GR_TextureGroup_Load(const DataImage& image, uint64_t body, uint64_t length) {
  TextureGroup_Free();
  uint32_t version = 0;
  uint32_t count = 0;
  if (length < 8 || !DataImage_ReadU32(image, body, &version) ||
      !DataImage_ReadU32(image, body + 4, &count)) {
    return DataFile_Reject("TGIN", "chunk too short");
  }
  if (int32_t(version) > 1) {
    return DataFile_Reject("TGIN", "version %d is not supported", int32_t(version));
  }
  // After the 8-byte header, each group needs a u32 record offset. For example, length 20 allows
  // at most 3 groups.
  if (count > (length - 8) / 4) return DataFile_Reject("TGIN", "count larger than the chunk");
  if (count == 0) return true;
  g_TextureGroups.groups = static_cast<TextureGroup*>(MM_Alloc(uint64_t(count) * sizeof(TextureGroup)));
  g_TextureGroups.count = int32_t(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t record = 0;
    // The record offset is checked by ReadGroup, not here.
    DataImage_ReadU32(image, body + 8 + 4 * uint64_t(i), &record);
    // One bad group frees everything read so far, including the texture blocks of earlier groups.
    if (!ReadGroup(image, i, record, &g_TextureGroups.groups[i])) {
      TextureGroup_Free();
      return false;
    }
  }
  return true;
}

// Does nothing until the texture ids exist. Numbers outside the texture count are left as they
// were.
void GR_TextureGroup_RemapTextures() {
  const TextureChunks& chunks = g_TextureChunks;
  if (chunks.texture_ids == nullptr) return;
  for (int32_t g = 0; g < g_TextureGroups.count; ++g) {
    TextureGroup& group = g_TextureGroups.groups[g];
    // The atlas pages appended after the file's list are texture ids
    // already. (Subtracting the number of skeleton sprites instead would
    // leave file textures unmapped for a skeleton of other than one page.)
    int32_t file_textures = group.texture_count;
    for (int32_t s = 0; s < group.skeleton_count; ++s) {
      const int32_t pages = g_SkeletonSpriteServices.atlas_page_count(group.skeletons[s]);
      if (pages > 0) file_textures -= pages;
    }
    // Texture count 6 with skeleton pages 2 and 1 leaves 3, so only entries 0 to 2 are mapped.
    for (int32_t i = 0; i < file_textures; ++i) {
      const int32_t number = group.textures[i];
      if (number >= 0 && number < chunks.texture_count) group.textures[i] = chunks.texture_ids[number];
    }
  }
}

// A linear scan that skips groups without a name; the first exact match wins.
TextureGroup* GR_TextureGroup_FindByName(const char* name) {
  if (name == nullptr) return nullptr;
  for (int32_t g = 0; g < g_TextureGroups.count; ++g) {
    TextureGroup& group = g_TextureGroups.groups[g];
    if (group.name != nullptr && std::strcmp(group.name, name) == 0) return &group;
  }
  return nullptr;
}

// A linear scan over every group's textures. When a texture id is in several groups, the earliest
// group is returned.
TextureGroup* GR_TextureGroup_FindByTexture(int32_t texture_id) {
  for (int32_t g = 0; g < g_TextureGroups.count; ++g) {
    TextureGroup& group = g_TextureGroups.groups[g];
    for (int32_t i = 0; i < group.texture_count; ++i) {
      if (group.textures[i] == texture_id) return &group;
    }
  }
  return nullptr;
}

// Frees each texture block and the group array, then zeroes the table so that a second call frees
// nothing. Names and asset lists belong to the game data and are not freed here.
void TextureGroup_Free() {
  for (int32_t g = 0; g < g_TextureGroups.count; ++g) MM_Free(g_TextureGroups.groups[g].textures);
  MM_Free(g_TextureGroups.groups);
  g_TextureGroups = {};
}

namespace {

// The chunk's image, offset and length are ignored; the handler only runs the remap.
bool RemapTextures(const DataImage&, uint64_t, uint64_t) {
  GR_TextureGroup_RemapTextures();
  return true;
}

}  // namespace

void TextureGroups_InstallServices() {
  // The groups read before "TXTR" get their texture ids once its textures
  // are made; both tables go with the game data.
  static constexpr ChunkHandler kRows[] = {
      {.tag = "TXTR", .load = RemapTextures},
      {.tag = "TGIN", .load = GR_TextureGroup_Load, .free = TextureGroup_Free},
      {.tag = "EMBI", .load = GR_EmbeddedImage_Load, .free = EmbeddedImage_Free},
  };
  // The hook lets texture debug lines name the group holding a texture id, or get null when no
  // group holds it.
  ChunkHandlers_Register(kRows);
  g_TextureGroupName = GroupNameOfTexture;
}
