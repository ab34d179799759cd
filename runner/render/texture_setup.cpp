// Unpacking: a texture's device objects are made on first use from its
// "RAW " block, its PNG block (decoded now) or its CPU copy, with a software
// mip chain when the mip mode asks for one; a texture with neither is a
// render target. Also keeping the objects in step with the mip mode.
#include <cstdio>
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/hook_tables.h"
#include "runner/base/memory_manager.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"
#include "runner/render/display_services.h"
#include "runner/render/image_codec.h"
#include "runner/render/render_state.h"
#include "runner/render/texture_mips.h"

// 0 logs nothing; 1 logs only textures whose group name is known; above 1 also logs those without
// one.
int32_t g_TextureDebugMessages = 0;
// Null until installed; LogTexture then treats every texture as having no group.
TextureGroupNameQuery g_TextureGroupName = nullptr;
const Hook kTextureGroupNameHook("g_TextureGroupName", g_TextureGroupName, nullptr);

namespace {

const char kSource[] = "Files\\Graphics_API\\WinMetro\\TexturesM";
constexpr uint32_t kRawMagic = 0x20574152;

// Formats not listed map to unknown, which SetupD3DTexture refuses.
GpuFormat DeviceFormat(int32_t format) {
  switch (format) {
    case TEXTURE_FORMAT_RGBA8: return GPU_FORMAT_RGBA8;
    case TEXTURE_FORMAT_R16F: return GPU_FORMAT_R16F;
    case TEXTURE_FORMAT_R32F: return GPU_FORMAT_R32F;
    case TEXTURE_FORMAT_B5G6R5: return GPU_FORMAT_B5G6R5;
    default: return GPU_FORMAT_UNKNOWN;
  }
}

// Bytes per pixel for the upload pitch. Only the 4-byte formats can get a mip chain, because
// Texture_BuildMipLevel averages 4 bytes per pixel.
int32_t UploadBytes(int32_t format) {
  switch (format) {
    case TEXTURE_FORMAT_RGBA8:
    case TEXTURE_FORMAT_R32F: return 4;
    case TEXTURE_FORMAT_R16F:
    case TEXTURE_FORMAT_B5G6R5: return 2;
    default: return 0;
  }
}

void Check(int32_t result, const char* call, int32_t line) {
  GR_D3D_CheckHResult(result, call, kSource, line);
}

// The image a texture is built from: pixels with their size, and the
// decoded block to release afterwards.
struct Source {
  const void* pixels;
  int32_t width;
  int32_t height;
  // Owned by the caller of PickSource and released with PNG_FreeReader after the upload or a
  // refusal.
  uint8_t* decoded;
  // Set when the texture has neither a source block nor a CPU copy.
  bool render_target;
};

Source PickSource(const D3DTexture* texture) {
  // Starts at the texture's own size, which a render target or a CPU copy keeps.
  Source source = {nullptr, texture->width, texture->height, nullptr, false};
  if (texture->source != nullptr) {
    uint32_t magic;
    std::memcpy(&magic, texture->source, 4);
    if (magic == kRawMagic) {
      // Checked to fit the block when the texture was made.
      std::memcpy(&source.width, texture->source + 4, 4);
      std::memcpy(&source.height, texture->source + 8, 4);
      source.pixels = texture->source + 16;
    } else if (texture->format != 0) {
      // The decode reports its own size, scaling unless the texture is marked TEXTURE_UNSCALED.
      source.decoded =
          PNG_DecodeToBuffer(texture->source, texture->source_size, &source.width, &source.height,
                             (texture->flags & TEXTURE_UNSCALED) == 0);
      source.pixels = source.decoded;
    }
  } else if (texture->pixels != nullptr) {
    source.pixels = texture->pixels;
  } else {
    source.render_target = true;
  }
  return source;
}

// A refused image shows its box once per texture; a texture stays packed,
// so every later use would show it again (every frame).
void Refuse(D3DTexture* texture, const char* text) {
  // The first refusal shows a box; later ones go only to the debug console.
  if ((texture->flags & TEXTURE_REFUSAL_SHOWN) == 0) {
    texture->flags |= TEXTURE_REFUSAL_SHOWN;
    Display_ShowMessageBox(text);
  } else {
    DebugOutputConsole->Output("%s", text);
  }
}

void LogTexture(const D3DTexture* texture, const char* what) {
  // Textures with id -1 are never logged.
  if (g_TextureDebugMessages == 0 || texture->texture_id == -1) return;
  const char* group =
      g_TextureGroupName != nullptr ? g_TextureGroupName(texture->texture_id) : nullptr;
  if (group != nullptr) {
    OutputConsole->Output("Texture %s - Group: \"%s\", Texture ID: %d, Width: %d, Height %d\n",
                          what, group, texture->texture_id, texture->width, texture->height);
  } else if (g_TextureDebugMessages > 1) {
    OutputConsole->Output("Texture %s - Group: None, Texture ID: %d, Width: %d, Height %d\n", what,
                          texture->texture_id, texture->width, texture->height);
  }
}

// Levels 1.. of the chain from the base pixels, each uploaded as it is made.
void BuildMipChain(IGpuDevice* device, GpuTexture* gpu_texture, const uint8_t* base,
                   int32_t width, int32_t height, int32_t levels) {
  // Level 1 is the largest level made, so both scratch buffers take its size. Levels alternate
  // between them, each reading the one written before: level 1 into scratch[1], level 2 into
  // scratch[0].
  const size_t first =
      size_t(width / 2 > 1 ? width / 2 : 1) * size_t(height / 2 > 1 ? height / 2 : 1);
  uint8_t* scratch[2] = {static_cast<uint8_t*>(MM_AllocNoZero(first * 4)),
                         static_cast<uint8_t*>(MM_AllocNoZero(first * 4))};
  const uint8_t* source = base;
  int32_t w = width;
  int32_t h = height;
  // Stops at 1 x 1 even if more levels were counted.
  for (int32_t level = 1; level < levels && (w > 1 || h > 1); ++level) {
    uint8_t* out = scratch[level & 1];
    Texture_BuildMipLevel(source, w, h, out);
    w = w / 2 > 1 ? w / 2 : 1;
    h = h / 2 > 1 ? h / 2 : 1;
    // The pitch uses the halved width, the size of the level just made.
    Check(device->UpdateTexture(gpu_texture, level, {0, 0, w, h}, out, w * 4),
          "GR_D3D_Context->UpdateSubresource", __LINE__);
    source = out;
  }
  MM_Free(scratch[0]);
  MM_Free(scratch[1]);
}

}  // namespace

void Texture_LogUnpacked(const D3DTexture* texture) { LogTexture(texture, "unpacked"); }
void Texture_LogFlushed(const D3DTexture* texture) { LogTexture(texture, "flushed"); }

// Does nothing without a device. GR_D3D_EnsureTexture releases any old objects before calling
// this.
void SetupD3DTexture(D3DTexture* texture, int32_t mip_mode) {
  IGpuDevice* device = g_D3DDisplay.device;
  if (device == nullptr) return;
  // The size as made, a PNG's from its header: checked before a decode
  // reserves the pixels (a decode only ever halves it).
  if (texture->width > TEXTURE_SIDE_LIMIT || texture->height > TEXTURE_SIDE_LIMIT) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "Attempting to create a texture of size %d x %d in SetupD3DTexture, this is "
                  "bigger than the maximum allowable dimension (%d)\n",
                  texture->width, texture->height, TEXTURE_SIDE_LIMIT);
    // A refusal leaves objects null, so every later use tries again.
    Refuse(texture, text);
    return;
  }
  Source source = PickSource(texture);

  const GpuFormat format = DeviceFormat(texture->format);
  // Creation would fail on every use; refused here, the box shows once.
  if (format == GPU_FORMAT_UNKNOWN || source.width <= 0 || source.height <= 0 ||
      (texture->source != nullptr && source.pixels == nullptr)) {
    char text[128];
    // The message names the first failure of three: no decoded image, then a bad size, then an
    // unsupported format.
    if (texture->source != nullptr && source.pixels == nullptr) {
      std::snprintf(text, sizeof text, "Cannot create texture %d: its image cannot be decoded\n",
                    texture->texture_id);
    } else if (source.width <= 0 || source.height <= 0) {
      std::snprintf(text, sizeof text, "Cannot create texture %d of size %d x %d\n",
                    texture->texture_id, source.width, source.height);
    } else {
      std::snprintf(text, sizeof text, "Cannot create texture %d: format %d is not supported\n",
                    texture->texture_id, texture->format);
    }
    Refuse(texture, text);
    // The decoded block is released on refusal as well.
    PNG_FreeReader(source.decoded);
    return;
  }

  const int32_t bytes_per_pixel = UploadBytes(texture->format);
  // Render targets and 2-byte formats never get a chain.
  const bool mip_capable = bytes_per_pixel == 4 && !source.render_target;
  int32_t levels = 1;
  const bool marked = (texture->flags & TEXTURE_MIP_MARKED) != 0;
  // MIP_MODE_MARKED_ONLY chains only textures made with TEXTURE_REQUEST_MIPS.
  if (mip_capable &&
      (mip_mode == MIP_MODE_ON || (mip_mode == MIP_MODE_MARKED_ONLY && marked))) {
    levels = Texture_MipLevelCount(source.width, source.height, texture->mip_cap);
  }

  D3DTextureObjects* objects = new D3DTextureObjects();
  objects->desc = {source.width, source.height, levels, 1, format, GPU_BIND_SHADER_RESOURCE};
  if (mip_capable) objects->flags |= TEXTURE_OBJECTS_MIP_CAPABLE;
  int32_t samples = 1;
  if (source.render_target) {
    const int32_t level = g_D3DDisplay.multisample_level;
    int32_t quality = 0;
    // Multisampling needs a level of at least 1 and a quality above 0. The separate multisampled
    // texture is then drawn into and later resolved into the plain one. Otherwise the plain
    // texture is itself bound as the render target.
    if (level >= 1) {
      Check(device->CheckMultisampleQualityLevels(format, level, &quality),
            "GR_D3D_Device->CheckMultisampleQualityLevels", __LINE__);
    }
    if (level >= 1 && quality > 0) {
      samples = level;
      GpuTextureDesc multisampled = objects->desc;
      multisampled.samples = samples;
      multisampled.bindFlags = GPU_BIND_RENDER_TARGET;
      Check(device->CreateTexture(multisampled, &objects->multisampled),
            "GR_D3D_Device->CreateTexture2D", __LINE__);
      objects->flags |= TEXTURE_OBJECTS_MULTISAMPLED;
    } else {
      objects->desc.bindFlags |= GPU_BIND_RENDER_TARGET;
    }
  }

  Check(device->CreateTexture(objects->desc, &objects->texture), "GR_D3D_Device->CreateTexture2D",
        __LINE__);
  // Render targets have no pixels, so only textures with a source or CPU copy get an upload.
  if (objects->texture != nullptr && source.pixels != nullptr) {
    Check(device->UpdateTexture(objects->texture, 0, {0, 0, source.width, source.height},
                                source.pixels, source.width * bytes_per_pixel),
          "GR_D3D_Context->UpdateSubresource", __LINE__);
    if (levels > 1) {
      // The base is read as bytes, since RAW pixels sit unaligned 16 bytes into their block.
      BuildMipChain(device, objects->texture, static_cast<const uint8_t*>(source.pixels),
                    source.width, source.height, levels);
      objects->flags |= TEXTURE_OBJECTS_MIP_CHAIN;
    }
  }
  if (objects->texture != nullptr) {
    Check(device->CreateShaderResourceView(objects->texture, &objects->shader_view),
          "GR_D3D_Device->CreateShaderResourceView", __LINE__);
  }
  if (source.render_target) {
    GpuTexture* target =
        objects->multisampled != nullptr ? objects->multisampled : objects->texture;
    if (target != nullptr) {
      Check(device->CreateRenderTargetView(target, &objects->target_view),
            "GR_D3D_Device->CreateRenderTargetView", __LINE__);
    }
    if ((texture->flags & TEXTURE_HAS_DEPTH) != 0) {
      // Depth takes the colour target's size and sample count, with a single level.
      GpuTextureDesc depth = objects->desc;
      depth.format = GPU_FORMAT_D24S8;
      depth.bindFlags = GPU_BIND_DEPTH_STENCIL;
      depth.mipLevels = 1;
      if (samples > 1) {
        int32_t quality = 0;
        Check(device->CheckMultisampleQualityLevels(GPU_FORMAT_D24S8, samples, &quality),
              "GR_D3D_Device->CheckMultisampleQualityLevels", __LINE__);
        depth.samples = samples;
      }
      Check(device->CreateTexture(depth, &objects->depth), "GR_D3D_Device->CreateTexture2D",
            __LINE__);
      if (objects->depth != nullptr) {
        Check(device->CreateDepthStencilView(objects->depth, &objects->depth_view),
              "GR_D3D_Device->CreateDepthStencilView", __LINE__);
      }
    }
  }

  // Objects are attached even when some parts were not made; users check each part, as
  // GR_D3D_SetTexturePixels checks objects->texture.
  texture->objects = objects;
  PNG_FreeReader(source.decoded);
  // Logs once per unpack. GR_D3D_ReleaseTextureObjects clears the flag and logs the flush.
  if ((texture->flags & TEXTURE_UNPACKED_NOTICE) == 0) {
    texture->flags |= TEXTURE_UNPACKED_NOTICE;
    Texture_LogUnpacked(texture);
  }
}

// Existing objects are rebuilt only on a mismatch: ON rebuilds a mip-capable texture without a
// chain, OFF rebuilds one with a chain, and MARKED_ONLY rebuilds when the mark and the chain
// differ. A marked texture unpacked under OFF is rebuilt with its chain under MARKED_ONLY. Any
// other mode keeps what exists.
void GR_D3D_EnsureTexture(D3DTexture* texture, bool resolve, int32_t mip_mode) {
  if (texture == nullptr) return;
  const D3DTextureObjects* objects = texture->objects;
  bool rebuild = objects == nullptr;
  if (!rebuild) {
    const bool chain = (objects->flags & TEXTURE_OBJECTS_MIP_CHAIN) != 0;
    const bool capable = (objects->flags & TEXTURE_OBJECTS_MIP_CAPABLE) != 0;
    const bool marked = (texture->flags & TEXTURE_MIP_MARKED) != 0;
    switch (mip_mode) {
      case MIP_MODE_ON: rebuild = capable && !chain; break;
      case MIP_MODE_OFF: rebuild = chain; break;
      case MIP_MODE_MARKED_ONLY: rebuild = marked != chain; break;
      default: break;
    }
  }
  if (rebuild) {
    GR_D3D_ReleaseTextureObjects(texture);
    SetupD3DTexture(texture, mip_mode);
  }
  D3DTextureObjects* made = texture->objects;
  const uint32_t pending = TEXTURE_OBJECTS_UNRESOLVED | TEXTURE_OBJECTS_MULTISAMPLED;
  // Resolves only when the objects are both multisampled and unresolved. Clearing the flag makes
  // repeated calls resolve once until the flag is set again.
  if (resolve && made != nullptr && (made->flags & pending) == pending) {
    Check(g_D3DDisplay.device->ResolveTexture(made->texture, made->multisampled),
          "GR_D3D_Context->ResolveSubresource", __LINE__);
    made->flags &= ~TEXTURE_OBJECTS_UNRESOLVED;
  }
}

void GR_D3D_PrefetchTexture(D3DTexture* texture) {
  if (texture == nullptr) return;
  // The mip mode is the value of sampler 0's mip-enable state.
  GR_D3D_EnsureTexture(texture, true,
                       int32_t(RenderState_GetSampler(&g_RenderState, 0, SS_MIPENABLE)));
}
