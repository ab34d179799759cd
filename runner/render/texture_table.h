// The texture table: texture ids (small integers that scripts and assets
// use) mapped to texture objects with the size of the image inside and the
// reciprocal of the texture's real size; and the check of the texture values
// scripts hand back, which are either a texture id or a pointer to a
// texture-page entry.
#pragma once

#include <cstdint>

struct D3DTexture;
class CBitmap32;

struct TextureEntry {
  D3DTexture* texture;  // null once freed
  int16_t width;
  int16_t height;
  float texel_width;  // 1 / the texture object's width
  float texel_height;
  uint8_t valid;
};

// The 22-byte texture-page record of the game data, used in place.
#pragma pack(push, 1)
struct TexturePageEntry {
  int16_t source_x;
  int16_t source_y;
  int16_t source_width;
  int16_t source_height;
  int16_t target_x;
  int16_t target_y;
  int16_t target_width;
  int16_t target_height;
  int16_t frame_width;
  int16_t frame_height;
  int16_t texture_id;
};
#pragma pack(pop)
static_assert(sizeof(TexturePageEntry) == 22);

struct TextureTable {
  TextureEntry** entries;
  int32_t count;
};
extern TextureTable g_TextureTable;

int32_t GR_Texture_AllocEntry();
int32_t GR_Texture_Register(D3DTexture* texture, int32_t width, int32_t height);
int32_t GR_Texture_CreateFromData(const void* block, int32_t size, bool scalable);
int32_t GR_Texture_CreateFromBlock(const void* block, int32_t size);
int32_t GR_Texture_CreateFromPixels(int32_t width, int32_t height, const void* data, int32_t size);
int32_t GR_Texture_CreateFromBitmap(CBitmap32* bitmap);
int32_t GR_Texture_CreateFromAlpha(int32_t width, int32_t height, const uint8_t* alpha);
int32_t GR_Texture_CreateBlank(int32_t width, int32_t height, bool render_target,
                               bool extra_depth_bit, int32_t format_kind);
// Surfaces get a depth buffer (surface_depth_disable clears it).
extern bool g_SurfaceDepthEnabled;

bool GR_Texture_Exists(int32_t id);
TextureEntry* GR_Texture_GetEntry(int32_t id);
D3DTexture* GR_Texture_GetD3DTexture(int32_t id);
float GR_Texture_GetUExtent(int32_t id);
float GR_Texture_GetVExtent(int32_t id);
void GR_Texture_Preload(int32_t id);
void GR_Texture_SetPriority(int32_t id, int32_t priority);

void GR_Texture_Free(int32_t id);
void GR_Texture_FlushAll(bool all);
// Every texture and the table, then what lives over them above the back
// end (g_SurfaceServices.forget_all).
void GR_Texture_FreeAll();
void GR_Texture_ResetTable();

// A texture value from a script: a live texture id, or a page entry of the
// loaded game data or one registered at run time (fonts, backgrounds,
// sprites made at run time). Anything else is refused: callers raise their
// "Illegal texture" errors instead of following a forged pointer.
enum TextureValueKind { TEXTURE_VALUE_NONE = 0, TEXTURE_VALUE_ID = 1, TEXTURE_VALUE_PAGE = 2 };
TextureValueKind GR_Texture_CheckValue(int64_t value);
void GR_Texture_AddPageEntry(const TexturePageEntry* entry);
void GR_Texture_RemovePageEntry(const TexturePageEntry* entry);
