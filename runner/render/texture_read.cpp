// Texture read-back through the graphics device.
#include "runner/render/texture_read.h"

#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"
#include "runner/render/image_codec.h"
#include "runner/render/vertex_batch.h"

namespace {

const char kSource[] = "Files\\Graphics_API\\WinMetro\\Graphics_FunctionsM";

}  // namespace

uint8_t* GR_Texture_ReadPixels(D3DTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h) {
  GR_D3D_FlushVerts();
  IGpuDevice* device = g_D3DDisplay.device;
  if (texture == nullptr || device == nullptr || Image_PixelBytes(w, h) < 0) return nullptr;
  // Clip to the texture: the part outside stays transparent black.
  int64_t left = x;
  int64_t top = y;
  int64_t width = w;
  int64_t height = h;
  int64_t column = 0;
  int64_t row = 0;
  if (left < 0) {
    column = -left;
    width += left;
    left = 0;
  }
  if (top < 0) {
    row = -top;
    height += top;
    top = 0;
  }
  if (left + width > texture->width) width = texture->width - left;
  if (top + height > texture->height) height = texture->height - top;
  if (width <= 0 || height <= 0) return nullptr;
  GR_D3D_EnsureTexture(texture, true, MIP_MODE_NONE);
  if (texture->objects == nullptr || texture->objects->texture == nullptr) return nullptr;
  auto* read = static_cast<uint8_t*>(MM_AllocNoZero(uint64_t(width) * uint64_t(height) * 4));
  const GpuRect box = {int32_t(left), int32_t(top), int32_t(left + width),
                       int32_t(top + height)};
  const int32_t result = device->ReadTexture(texture->objects->texture, box, read);
  GR_D3D_CheckHResult(result, "GR_D3D_Context->Map", kSource, __LINE__);
  if (Gpu_Failed(result)) {
    MM_Free(read);
    return nullptr;
  }
  auto* block = static_cast<uint8_t*>(MM_Alloc(uint64_t(Image_PixelBytes(w, h))));
  for (int64_t r = 0; r < height; ++r) {
    std::memcpy(block + ((row + r) * w + column) * 4, read + r * width * 4, size_t(width) * 4);
  }
  MM_Free(read);
  return block;
}
