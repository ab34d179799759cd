// The back end's texture object (D3DTexture) and its life: made cheaply from
// a size, an encoded block or pixels; unpacked into device objects on first
// use (decoding, upload and a software mip chain); flushed back to packed
// while keeping its data; freed. Also the eight sampler stages, the
// placeholder texture and the screen target, the nine-level render-target
// stack and the built-in image table.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu_types.h"

// Format codes; only 6 and 11 are produced by this system's loaders.
constexpr int32_t TEXTURE_FORMAT_RGBA8 = 6;
constexpr int32_t TEXTURE_FORMAT_R16F = 9;
constexpr int32_t TEXTURE_FORMAT_R32F = 10;
constexpr int32_t TEXTURE_FORMAT_B5G6R5 = 11;

// Texture flags.
constexpr uint32_t TEXTURE_HAS_DEPTH = 0x1 | 0x8;  // tested together
constexpr uint32_t TEXTURE_UNSCALED = 0x2;
constexpr uint32_t TEXTURE_MIP_MARKED = 0x10;
constexpr uint32_t TEXTURE_UNPACKED_NOTICE = 0x80;
constexpr uint32_t TEXTURE_KEEP_ON_FLUSH = 0x100;
// The refusal of an oversized image was shown in a box; later refusals of
// this texture are only logged.
constexpr uint32_t TEXTURE_REFUSAL_SHOWN = 0x200;

// Request bits of GR_D3D_CreateTexture.
constexpr int32_t TEXTURE_REQUEST_EXACT = 0x2;  // a render target, size as asked
constexpr int32_t TEXTURE_REQUEST_DEPTH = 0x4;
constexpr int32_t TEXTURE_REQUEST_MIPS = 0x20;
constexpr int32_t TEXTURE_REQUEST_KEEP = 0x40;

// Flags of the device objects.
constexpr uint32_t TEXTURE_OBJECTS_UNRESOLVED = 0x1;
constexpr uint32_t TEXTURE_OBJECTS_MULTISAMPLED = 0x2;
constexpr uint32_t TEXTURE_OBJECTS_MIP_CAPABLE = 0x4;
constexpr uint32_t TEXTURE_OBJECTS_MIP_CHAIN = 0x8;

// Mip modes: -1 none (internal), then the script values.
constexpr int32_t MIP_MODE_NONE = -1;
constexpr int32_t MIP_MODE_OFF = 0;
constexpr int32_t MIP_MODE_ON = 1;
constexpr int32_t MIP_MODE_MARKED_ONLY = 2;

// The largest image side any texture may have, whatever the device.
constexpr int32_t TEXTURE_SIDE_LIMIT = 16384;

struct D3DTextureObjects {
  GpuTextureDesc desc;
  GpuTexture* texture;
  GpuView* shader_view;
  GpuTexture* multisampled;
  GpuView* target_view;  // of the multisampled texture when there is one
  GpuTexture* depth;
  GpuView* depth_view;
  uint32_t flags;
};

struct D3DTexture {
  int32_t format;
  int32_t width;  // as the rest of the runner sees it
  int32_t height;
  int32_t mip_cap;  // mip levels allowed beyond the base; 0 = no cap
  int32_t texture_id;  // in the texture table; -1 none
  uint32_t flags;
  D3DTextureObjects* objects;  // null while packed
  uint8_t* pixel_buffer;  // owned CPU copy, R, G, B, A bytes
  uint32_t* pixels;
  const uint8_t* source;  // "RAW " or PNG block
  int32_t source_size;
  D3DTexture* next;  // every texture object, newest first
};

// What a creation made, for its caller.
struct TextureDescription {
  int32_t width;
  int32_t height;
  int32_t bits_per_pixel;
  int32_t format;
};

extern D3DTexture* g_TextureList;

// Creation. Nothing is made on the device yet.
D3DTexture* GR_D3D_CreateTexture(int32_t width, int32_t height, int32_t mip_cap,
                                 int32_t request_bits, int32_t format);
// A texture over a "RAW " or PNG block (kept, not copied); null for any
// other block, or a "RAW " block whose pixels do not fit it.
D3DTexture* GR_D3D_CreateTextureFromData(const void* block, int32_t size,
                                         TextureDescription* description, bool scalable);
// pixels: width x height 32-bit pixels, bytes R, G, B, A (any alignment).
D3DTexture* GR_D3D_CreateTextureFromPixels(const void* pixels, int32_t width, int32_t height,
                                           TextureDescription* description);
// Entry index of the built-in image table; null outside it.
D3DTexture* GR_D3D_TextureFromTable(int32_t index);
// Records the table and its whole size in bytes; start-up calls it once.
void GR_D3D_SetBuiltinTextureTable(const uint8_t* table, int32_t size);
bool GR_D3D_IsInBuiltinTextureTable(const void* address);

// Pixels.
bool GR_D3D_SetTexturePixels(D3DTexture* texture, int32_t width, int32_t height,
                             const void* pixels);
bool GR_D3D_UpdateTextureRect(D3DTexture* texture, int32_t x, int32_t y, int32_t width,
                              int32_t height);

// Unpacking, flushing, freeing.
void SetupD3DTexture(D3DTexture* texture, int32_t mip_mode);
void GR_D3D_EnsureTexture(D3DTexture* texture, bool resolve, int32_t mip_mode);
void GR_D3D_PrefetchTexture(D3DTexture* texture);
void GR_D3D_FlushTexture(D3DTexture* texture);
void GR_D3D_ReleaseTextureObjects(D3DTexture* texture);
void GR_D3D_FreeTexture(D3DTexture* texture);

// Texture debug messages (texture_debug_messages): 0 off; above 1 also for
// textures in no group.
extern int32_t g_TextureDebugMessages;
// The name of the texture group that holds a texture id, or null; the
// texture groups install it.
using TextureGroupNameQuery = const char* (*)(int32_t texture_id);
extern TextureGroupNameQuery g_TextureGroupName;

// Sampler stages.
constexpr int32_t TEXTURE_STAGE_COUNT = 8;
extern D3DTexture* g_TextureStages[TEXTURE_STAGE_COUNT];
// Texture binds since the frame began (the debug overlay's count).
extern int32_t g_TextureBindCount;
void GR_D3D_SetTextureStage(int32_t stage, D3DTexture* texture);
void GR_D3D_BindTextureStage(int32_t stage, D3DTexture* texture, bool force);
void GR_D3D_ResetTextureStages();
void GR_D3D_TextureStageHook(int32_t mode);

// Render targets: levels 0..8, each four colour targets and a depth entry.
constexpr int32_t RENDER_TARGET_LEVELS = 9;
struct RenderTargetLevel {
  D3DTexture* colour[4];
  D3DTexture* depth;
};
extern RenderTargetLevel g_RenderTargetStack[RENDER_TARGET_LEVELS];
extern int32_t g_RenderTargetLevel;
bool GR_D3D_PushRenderTargets();
bool GR_D3D_PopRenderTargets();
bool GR_D3D_SetRenderTarget(int32_t slot, D3DTexture* texture);
void GR_D3D_ApplyRenderTargets();
// Copies a texture of the back buffer's size over the whole back buffer
// while the back buffer alone is the target (no target set, no screen
// target); false, with nothing changed, otherwise.
bool GR_D3D_CopyOverBackBuffer(D3DTexture* texture);
// Whether drawing into the back buffer gives what drawing into the target
// texture would: the back buffer alone is the target, of the texture's
// size, single-sampled like it, with a depth-stencil buffer when the
// texture has one and none when it has none.
bool GR_D3D_BackBufferDrawsLike(D3DTexture* texture);
// The other way round: the back buffer copied into a texture of its size;
// false, with nothing changed, when the device cannot.
bool GR_D3D_CopyBackBufferInto(D3DTexture* texture);

// The device limit and the default textures.
extern int32_t g_MaxTextureSize;
extern D3DTexture* g_PlaceholderTexture;
extern D3DTexture* g_ScreenTarget;
void GR_D3D_SetMaxTextureSize();
void GR_D3D_CreateDefaultTextures();
void GR_D3D_CreateScreenTarget();
void GR_D3D_RecreateScreenTarget();
void GR_D3D_FreeDefaultTextures();
// The view the stage shows when it has no texture (the placeholder's, made
// when missing), or null without a placeholder.
GpuView* Texture_PlaceholderView();
