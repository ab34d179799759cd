// The texture table: ids handed out lowest-free first, entries that never
// move once made, and the creators that enter the back end's textures.
#include "runner/render/texture_table.h"

#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/render/bitmap32.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/surface_services.h"

// Holds pointers to entries that are allocated one by one. Growing the table reallocates only the
// pointer array, so a TextureEntry pointer stays usable until GR_Texture_ResetTable.
TextureTable g_TextureTable = {nullptr, 0};
// Read by GR_Texture_CreateBlank, and only for render targets.
bool g_SurfaceDepthEnabled = true;

namespace {

// Null for ids out of range and for freed slots.
TextureEntry* Entry(int32_t id) {
  if (id < 0 || id >= g_TextureTable.count) return nullptr;
  TextureEntry* entry = g_TextureTable.entries[id];
  return entry->valid != 0 ? entry : nullptr;
}

// Fills a new entry for the texture; texel sizes from the given size.
int32_t Enter(D3DTexture* texture, int32_t width, int32_t height, float texel_width_of,
              float texel_height_of) {
  // Reuses the lowest freed id before growing the table. The entry only counts as taken once valid
  // is set below.
  const int32_t id = GR_Texture_AllocEntry();
  TextureEntry* entry = g_TextureTable.entries[id];
  entry->texture = texture;
  entry->width = int16_t(width);
  entry->height = int16_t(height);
  // The texel size is the reciprocal of the size it is given. An image 100 wide in a texture 128
  // wide gets 1/128, so GR_Texture_GetUExtent returns 100/128 = 0.78125.
  entry->texel_width = 1.0f / texel_width_of;
  entry->texel_height = 1.0f / texel_height_of;
  entry->valid = 1;
  // Lets the texture find its own id.
  if (texture != nullptr) texture->texture_id = id;
  return id;
}

}  // namespace

// Returns the first slot whose valid is 0, or else appends one. The slot is not marked here, so a
// caller that never sets valid gets the same id again next time.
int32_t GR_Texture_AllocEntry() {
  for (int32_t id = 0; id < g_TextureTable.count; ++id) {
    if (g_TextureTable.entries[id]->valid == 0) return id;
  }
  const int32_t id = g_TextureTable.count;
  g_TextureTable.entries = static_cast<TextureEntry**>(
      MM_ReAlloc(g_TextureTable.entries, uint64_t(id + 1) * sizeof(TextureEntry*)));
  g_TextureTable.entries[id] = static_cast<TextureEntry*>(MM_Alloc(sizeof(TextureEntry)));
  g_TextureTable.count = id + 1;
  return id;
}

int32_t GR_Texture_Register(D3DTexture* texture, int32_t width, int32_t height) {
  // The texel size comes from the image size itself, so both extents come out as 1.0.
  return Enter(texture, width, height, float(width), float(height));
}

int32_t GR_Texture_CreateFromData(const void* block, int32_t size, bool scalable) {
  TextureDescription description = {};
  D3DTexture* texture = GR_D3D_CreateTextureFromData(block, size, &description, scalable);
  return Enter(texture, description.width, description.height, float(uint32_t(description.width)),
               float(uint32_t(description.height)));
}

int32_t GR_Texture_CreateFromBlock(const void* block, int32_t size) {
  return GR_Texture_CreateFromData(block, size, false);
}

int32_t GR_Texture_CreateFromPixels(int32_t width, int32_t height, const void* data, int32_t size) {
  TextureDescription description = {};
  D3DTexture* texture;
  // Exactly four bytes per pixel is taken as raw pixels; 4 x 2 with 32 bytes, for example. Any
  // other size is handed over as encoded image data.
  if (int64_t(size) == int64_t(width) * int64_t(height) * 4) {
    texture = GR_D3D_CreateTextureFromPixels(data, width, height, &description);
  } else {
    texture = GR_D3D_CreateTextureFromData(data, size, &description, false);
  }
  // The entry keeps the caller's width and height, while the texel size comes from the texture
  // that was actually made.
  return Enter(texture, width, height, float(description.width), float(description.height));
}

int32_t GR_Texture_CreateFromBitmap(CBitmap32* bitmap) {
  if (bitmap == nullptr) return -1;
  const int32_t width = bitmap->GetWidth();
  const int32_t height = bitmap->GetHeight();
  // Passing width * height * 4 as the size always takes the raw-pixel path.
  return GR_Texture_CreateFromPixels(width, height, bitmap->Pixels(), width * height * 4);
}

int32_t GR_Texture_CreateFromAlpha(int32_t width, int32_t height, const uint8_t* alpha) {
  // A negative width or height counts as 0, so no pixels are converted.
  const size_t count = size_t(width > 0 ? width : 0) * size_t(height > 0 ? height : 0);
  uint32_t* image = static_cast<uint32_t*>(MM_AllocNoZero(count * 4 + 4));
  // Each alpha byte goes into the top byte, with the colour bytes set to 0xFFFFFF.
  for (size_t i = 0; i < count; ++i) image[i] = (uint32_t(alpha[i]) << 24) | 0x00FFFFFF;
  D3DTexture* texture = GR_D3D_CreateTexture(width, height, 1, 0, TEXTURE_FORMAT_RGBA8);
  // The texture is entered before the upload so that a failed upload can be undone through
  // GR_Texture_Free.
  const int32_t id =
      Enter(texture, width, height, float(texture->width), float(texture->height));
  // On failure both the id and the staging image are released, and -1 is returned.
  if (!GR_D3D_SetTexturePixels(texture, width, height, image)) {
    GR_Texture_Free(id);
    MM_Free(image);
    return -1;
  }
  MM_Free(image);
  return id;
}

int32_t GR_Texture_CreateBlank(int32_t width, int32_t height, bool render_target,
                               bool extra_depth_bit, int32_t format_kind) {
  // A texture that is not a render target makes a plain request of 0.
  int32_t request = 0;
  if (render_target) {
    request = TEXTURE_REQUEST_EXACT | (extra_depth_bit ? 0x8 : 0) |
              (g_SurfaceDepthEnabled ? TEXTURE_REQUEST_DEPTH : 0);
  }
  // format_kind 1 and 2 pick other back-end format ids; any other value gives RGBA8.
  const int32_t format = format_kind == 1 ? 12 : (format_kind == 2 ? 13 : TEXTURE_FORMAT_RGBA8);
  D3DTexture* texture = GR_D3D_CreateTexture(width, height, 1, request, format);
  return Enter(texture, width, height, float(texture->width), float(texture->height));
}

bool GR_Texture_Exists(int32_t id) { return Entry(id) != nullptr; }

TextureEntry* GR_Texture_GetEntry(int32_t id) { return Entry(id); }

D3DTexture* GR_Texture_GetD3DTexture(int32_t id) {
  const TextureEntry* entry = Entry(id);
  return entry != nullptr ? entry->texture : nullptr;
}

// The fraction of the texture's width that the image covers; an unknown id gives 1.0.
float GR_Texture_GetUExtent(int32_t id) {
  const TextureEntry* entry = Entry(id);
  return entry != nullptr ? float(entry->width) * entry->texel_width : 1.0f;
}

float GR_Texture_GetVExtent(int32_t id) {
  const TextureEntry* entry = Entry(id);
  return entry != nullptr ? float(entry->height) * entry->texel_height : 1.0f;
}

// Takes no action.
void GR_Texture_Preload(int32_t) {}

// Takes no action.
void GR_Texture_SetPriority(int32_t, int32_t) {}

// Releases the back-end texture and frees the slot for reuse while keeping the entry's memory.
// Freeing the same id twice does nothing, because Entry returns null the second time.
void GR_Texture_Free(int32_t id) {
  TextureEntry* entry = Entry(id);
  if (entry == nullptr) return;
  if (entry->texture != nullptr) GR_D3D_FreeTexture(entry->texture);
  entry->texture = nullptr;
  entry->valid = 0;
}

// Walks the back end's texture list rather than the table. Textures flagged TEXTURE_KEEP_ON_FLUSH
// are skipped unless all is true.
void GR_Texture_FlushAll(bool all) {
  for (D3DTexture* texture = g_TextureList; texture != nullptr; texture = texture->next) {
    if (all || (texture->flags & TEXTURE_KEEP_ON_FLUSH) == 0) GR_D3D_FlushTexture(texture);
  }
}

// After this, ids start again from 0.
void GR_Texture_FreeAll() {
  for (int32_t id = 0; id < g_TextureTable.count; ++id) GR_Texture_Free(id);
  GR_Texture_ResetTable();
  if (g_SurfaceServices.forget_all != nullptr) g_SurfaceServices.forget_all();
}

// Frees the entry memory without freeing any textures, so entry pointers taken earlier can no
// longer be used.
void GR_Texture_ResetTable() {
  for (int32_t id = 0; id < g_TextureTable.count; ++id) MM_Free(g_TextureTable.entries[id]);
  MM_Free(g_TextureTable.entries);
  g_TextureTable = {nullptr, 0};
}
