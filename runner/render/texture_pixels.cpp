// Writing pixels into a texture's CPU copy, and uploading the copy (or a
// rectangle of it) when the texture is unpacked.
#include <algorithm>
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"

namespace {

// The source name that GR_D3D_CheckHResult reports with a failed call.
const char kSource[] = "Files\\Graphics_API\\WinMetro\\TexturesM";

// Rows of the CPU copy are packed at the texture's width, with no padding.
uint32_t* Row(D3DTexture* texture, int32_t y) {
  return texture->pixels + size_t(y) * size_t(texture->width);
}

}  // namespace

// An image smaller than the texture gets a one-pixel border of its own edge
// pixels to the right and below, so filtering at its edge stays inside it.
bool GR_D3D_SetTexturePixels(D3DTexture* texture, int32_t width, int32_t height,
                             const void* image) {
  // Always returns true: B5G6R5 textures and missing sizes, pixels or image are skipped without
  // writing.
  if (texture == nullptr || texture->format == TEXTURE_FORMAT_B5G6R5) return true;
  const int32_t tw = texture->width;
  const int32_t th = texture->height;
  if (tw <= 0 || th <= 0 || width <= 0 || height <= 0 || texture->pixels == nullptr ||
      image == nullptr) {
    return true;
  }
  // Byte rows: the image may sit unaligned inside a data block.
  const uint8_t* pixels = static_cast<const uint8_t*>(image);
  const size_t pitch = size_t(width) * 4;
  // An image larger than the texture is cropped to its top-left part.
  const int32_t rows = std::min(th, height);
  const int32_t columns = std::min(tw, width);
  for (int32_t y = 0; y < rows; ++y) {
    std::memcpy(Row(texture, y), pixels + size_t(y) * pitch, size_t(columns) * 4);
    // A 100-wide image in a 128-wide texture copies column 99 into column 100 of each row. Columns
    // 101 to 127 are not written.
    if (width < tw) Row(texture, y)[width] = Row(texture, y)[width - 1];
  }
  if (height < th) {
    std::memcpy(Row(texture, height), pixels + size_t(height - 1) * pitch, size_t(columns) * 4);
    if (width < tw) {
      std::memcpy(Row(texture, height) + width, pixels + size_t(height) * pitch - 4, 4);
    }
  }
  const D3DTextureObjects* objects = texture->objects;
  // Only an unpacked texture gets the whole of level 0 uploaded. A packed one is picked up from
  // its CPU copy when SetupD3DTexture makes its objects.
  if (objects != nullptr && objects->texture != nullptr) {
    GR_D3D_CheckHResult(g_D3DDisplay.device->UpdateTexture(objects->texture, 0, {0, 0, tw, th},
                                                           texture->pixels, tw * 4),
                        "GR_D3D_Context->UpdateSubresource", kSource, __LINE__);
  }
  return true;
}

bool GR_D3D_UpdateTextureRect(D3DTexture* texture, int32_t x, int32_t y, int32_t width,
                              int32_t height) {
  // Returns false only without a CPU copy. A texture not yet unpacked returns true, because setup
  // uploads the whole copy.
  if (texture == nullptr || texture->pixels == nullptr) return false;
  const D3DTextureObjects* objects = texture->objects;
  if (objects == nullptr || objects->texture == nullptr) return true;
  const int64_t left = std::max<int64_t>(x, 0);
  const int64_t top = std::max<int64_t>(y, 0);
  // Clipped in 64 bits: x = -10 with width 50 on a 128-wide texture gives left 0 and right 40.
  const int64_t right = std::min<int64_t>(texture->width, int64_t(x) + width);
  const int64_t bottom = std::min<int64_t>(texture->height, int64_t(y) + height);
  if (left >= texture->width || top >= texture->height || right <= 0 || bottom <= 0 ||
      right <= left || bottom <= top) {
    return true;
  }
  const int32_t w = int32_t(right - left);
  const int32_t h = int32_t(bottom - top);
  // The rows of the CPU copy lie a texture width apart, so the rectangle is gathered into a packed
  // block and uploaded with a pitch of w * 4.
  uint32_t* block = static_cast<uint32_t*>(MM_AllocNoZero(uint64_t(w) * uint64_t(h) * 4));
  for (int32_t row = 0; row < h; ++row) {
    std::memcpy(block + size_t(row) * size_t(w), Row(texture, int32_t(top) + row) + left,
                size_t(w) * 4);
  }
  GR_D3D_CheckHResult(
      g_D3DDisplay.device->UpdateTexture(objects->texture, 0,
                                         {int32_t(left), int32_t(top), int32_t(right),
                                          int32_t(bottom)},
                                         block, w * 4),
      "GR_D3D_Context->UpdateSubresource", kSource, __LINE__);
  MM_Free(block);
  return true;
}
