// The textures of the game data: one texture per kept "TXTR" record, in
// file order, and the "TPAG" entries re-numbered from texture numbers to
// the ids those textures got.
#include "runner/render/data_textures.h"

#include <cstring>

#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/data/chunk_handlers.h"
#include "runner/data/texture_chunks.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/shader_table.h"
#include "runner/render/texture_table.h"

namespace {

constexpr uint64_t kTextureIdField = 20;

}  // namespace

void GR_Texture_CreateDataTextures(const DataImage& image) {
  TextureChunks& chunks = g_TextureChunks;
  MM_Free(chunks.texture_ids);
  chunks.texture_ids = nullptr;
  const int32_t count = chunks.texture_count;
  if (count > 0) {
    chunks.texture_ids = static_cast<int32_t*>(MM_Alloc(uint64_t(count) * sizeof(int32_t)));
  }
  for (int32_t i = 0; i < count; ++i) {
    const TextureRecord& record = chunks.textures[i];
    const int32_t size = record.data_length > INT32_MAX ? INT32_MAX : int32_t(record.data_length);
    const int32_t id = GR_Texture_CreateFromData(record.data, size, (record.flags & 1) != 0);
    chunks.texture_ids[i] = id;
    D3DTexture* texture = GR_Texture_GetD3DTexture(id);
    if (g_GameHeaderFlags.newer_runtime && record.extra != 0 && texture != nullptr) {
      // The record asks for mipmaps, capped at its value.
      texture->flags |= TEXTURE_MIP_MARKED;
      texture->mip_cap = int32_t(record.extra);
    }
  }
  // The entries are used in place: their texture field is rewritten in the
  // image (the loader checked each entry lies inside it).
  uint8_t* base = const_cast<uint8_t*>(image.base);
  for (int32_t i = 0; i < chunks.page_entry_count; ++i) {
    const uint32_t entry = TexturePage_EntryOffset(image, i);
    if (entry == 0) continue;
    int16_t number = 0;
    std::memcpy(&number, base + entry + kTextureIdField, 2);
    if (number < 0 || number >= count) {
      DebugOutputConsole->Output("what!!!!\n");
      continue;
    }
    const int16_t id = int16_t(chunks.texture_ids[number] & 0xFFFF);
    std::memcpy(base + entry + kTextureIdField, &id, 2);
  }
}

namespace {

// The textures of "TXTR" once the loader has kept it.
bool CreateTextures(const DataImage& image, uint64_t, uint64_t) {
  GR_Texture_CreateDataTextures(image);
  return true;
}

}  // namespace

void Render_InstallServices() {
  static constexpr ChunkHandler kRows[] = {{.tag = "TXTR", .load = CreateTextures}};
  ChunkHandlers_Register(kRows);
  Shader_InstallServices();
}
