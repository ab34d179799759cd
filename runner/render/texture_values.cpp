// The check of texture values from scripts. A value is either a texture id
// or the address of a texture-page entry; addresses are only accepted when
// they are known entries: those listed by the game data's "TPAG" chunk, and
// those registered at run time.
#include <cstdint>

#include "runner/base/data_image.h"
#include "runner/base/pointer_map.h"
#include "runner/data/data_file.h"
#include "runner/data/texture_chunks.h"
#include "runner/render/texture_table.h"

namespace {

PointerMap g_runtime_entries;

// One of the entries the "TPAG" list of the loaded data names.
bool IsDataEntry(const void* address) {
  const uint8_t* image = g_LoadedGameData.image;
  if (image == nullptr) return false;
  const uintptr_t offset =
      reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(image);
  if (offset == 0) return false;  // offset 0 names no entry
  const DataImage data = {image, uint64_t(g_LoadedGameData.size)};
  for (int32_t i = 0; i < g_TextureChunks.page_entry_count; ++i) {
    if (TexturePage_EntryOffset(data, i) == offset) return true;
  }
  return false;
}

}  // namespace

TextureValueKind GR_Texture_CheckValue(int64_t value) {
  if (value >= 0 && value < g_TextureTable.count) {
    return GR_Texture_Exists(int32_t(value)) ? TEXTURE_VALUE_ID : TEXTURE_VALUE_NONE;
  }
  if (value <= 0) return TEXTURE_VALUE_NONE;
  const void* address = reinterpret_cast<const void*>(uintptr_t(value));
  if (g_runtime_entries.Find(address) >= 0) return TEXTURE_VALUE_PAGE;
  if (GameData_Contains(address) && IsDataEntry(address)) return TEXTURE_VALUE_PAGE;
  return TEXTURE_VALUE_NONE;
}

void GR_Texture_AddPageEntry(const TexturePageEntry* entry) {
  if (g_runtime_entries.Capacity() == 0) g_runtime_entries.Init(16);
  g_runtime_entries.Insert(const_cast<TexturePageEntry*>(entry), nullptr);
}

void GR_Texture_RemovePageEntry(const TexturePageEntry* entry) {
  const int32_t index = g_runtime_entries.Find(entry);
  if (index >= 0) g_runtime_entries.RemoveAt(index);
}
