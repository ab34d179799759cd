// Texture and screen read-back through the graphics device.
#include "runner/render/texture_read.h"

#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"
#include "runner/render/image_codec.h"
#include "runner/render/vertex_batch.h"

namespace {

// The source name that GR_D3D_CheckHResult reports with a failed call.
const char kSource[] = "Files\\Graphics_API\\WinMetro\\Graphics_FunctionsM";

// The part of the rectangle inside a source of width x height, read into a
// new zero-filled block of w x h pixels.
uint8_t* ReadClipped(GpuTexture* source, int32_t source_width, int32_t source_height, int32_t x,
                     int32_t y, int32_t w, int32_t h) {
  // Clip to the source: the part outside stays transparent black.
  int64_t left = x;
  // With x = -3, w = 10 and a source 5 wide: column becomes 3, width 7 and left 0, then width is
  // cut to 5. Source pixels 0 to 4 then land in columns 3 to 7 of the 10-wide result.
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
  if (left + width > source_width) width = source_width - left;
  if (top + height > source_height) height = source_height - top;
  if (width <= 0 || height <= 0 || source == nullptr) return nullptr;
  // The device writes the clipped box into this packed scratch, width * 4 bytes per row.
  auto* read = static_cast<uint8_t*>(MM_AllocNoZero(uint64_t(width) * uint64_t(height) * 4));
  const GpuRect box = {int32_t(left), int32_t(top), int32_t(left + width),
                       int32_t(top + height)};
  const int32_t result = g_D3DDisplay.device->ReadTexture(source, box, read);
  GR_D3D_CheckHResult(result, "GR_D3D_Context->Map", kSource, __LINE__);
  if (Gpu_Failed(result)) {
    MM_Free(read);
    return nullptr;
  }
  // The result covers the whole requested w x h, so clipped-away pixels keep their zero fill.
  auto* block = static_cast<uint8_t*>(MM_Alloc(uint64_t(Image_PixelBytes(w, h))));
  for (int64_t r = 0; r < height; ++r) {
    // Each read row goes to result row row + r, starting at column column.
    std::memcpy(block + ((row + r) * w + column) * 4, read + r * width * 4, size_t(width) * 4);
  }
  MM_Free(read);
  return block;
}

}  // namespace

uint8_t* GR_Texture_ReadPixels(D3DTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h) {
  GR_D3D_FlushVerts();
  // A negative Image_PixelBytes result rejects the size before anything is made.
  if (texture == nullptr || g_D3DDisplay.device == nullptr || Image_PixelBytes(w, h) < 0) {
    return nullptr;
  }
  // Nothing of a rectangle wholly outside is made on the device.
  if (int64_t(x) + w <= 0 || int64_t(y) + h <= 0 || x >= texture->width || y >= texture->height) {
    return nullptr;
  }
  // Resolving puts a multisampled target's drawing into the single-sample texture that is read.
  // MIP_MODE_NONE hits no rebuild case, so existing objects are kept and only missing ones are
  // made.
  GR_D3D_EnsureTexture(texture, true, MIP_MODE_NONE);
  if (texture->objects == nullptr) return nullptr;
  return ReadClipped(texture->objects->texture, texture->width, texture->height, x, y, w, h);
}

uint8_t* GR_Texture_GrabRect(D3DTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h) {
  return GR_Texture_ReadPixels(texture, x, y, w, h);
}

uint8_t* GR_D3D_ReadScreen(int32_t x, int32_t y, int32_t w, int32_t h) {
  // When frames are drawn into the screen target, the read goes through the texture path.
  if (g_ScreenTarget != nullptr) return GR_Texture_ReadPixels(g_ScreenTarget, x, y, w, h);
  GR_D3D_FlushVerts();
  const D3DDisplay& display = g_D3DDisplay;
  if (display.device == nullptr || Image_PixelBytes(w, h) < 0) return nullptr;
  // The back buffer is clipped against the swap chain's size.
  return ReadClipped(display.back_buffer, display.swap_width, display.swap_height, x, y, w, h);
}

uint32_t GR_D3D_GetPixel(int32_t x, int32_t y) {
  uint8_t* block = GR_D3D_ReadScreen(x, y, 1, 1);
  if (block == nullptr) return 0;
  // Bytes 0x10, 0x20, 0x30, 0xFF give 0xFF302010.
  const uint32_t pixel = uint32_t(block[0]) | uint32_t(block[1]) << 8 |
                         uint32_t(block[2]) << 16 | uint32_t(block[3]) << 24;
  MM_Free(block);
  return pixel;
}
