// Pixels between surfaces, textures and memory: read-back with the part
// outside the texture zero-filled, upload from memory, and the 1:1 copy of
// a texture rectangle into the current target.
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/graphics/sprites/texture_quads.h"
#include "runner/render/bitmap.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"
#include "runner/render/image_codec.h"
#include "runner/render/texture_read.h"
#include "runner/render/texture_table.h"
#include "runner/render/transforms.h"
#include "runner/render/vertex_batch.h"
#include "runner/render/view_projection.h"
#include "runner/views/screen/surface.h"

namespace {

// This label goes with each UpdateTexture result check below, to name where a failure came from.
const char kSource[] = "Files\\Graphics_API\\WinMetro\\Graphics_FunctionsM";

// The rectangle clipped to a texture of w x h: the source origin, the
// destination offsets and the size left; false when nothing is left.
struct Clip {
  // The fields are int64_t so that sums such as x + w cannot overflow for script-given int32
  // values; column and row index into the caller's rectangle, while x and y index into the
  // texture.
  int64_t x, y, column, row, width, height;
};

bool ClipTo(int32_t texture_width, int32_t texture_height, int32_t x, int32_t y, int32_t w,
            int32_t h, Clip* out) {
  // Example: a 100 x 50 texture with x = -10, y = 40, w = 30, h = 20 gives column 10, width 20, x
  // 0, then y + h = 60 > 50 trims height to 10; the result is true.
  Clip c = {x, y, 0, 0, w, h};
  if (c.x < 0) {
    c.column = -c.x;
    c.width += c.x;
    c.x = 0;
  }
  if (c.y < 0) {
    c.row = -c.y;
    c.height += c.y;
    c.y = 0;
  }
  // The right and bottom edges are trimmed after the left and top shifts, so they use the
  // already-moved origin.
  if (c.x + c.width > texture_width) c.width = texture_width - c.x;
  if (c.y + c.height > texture_height) c.height = texture_height - c.y;
  *out = c;
  // A rectangle wholly outside the texture leaves width or height at zero or below, so the result
  // is false.
  return c.width > 0 && c.height > 0;
}

}  // namespace

uint8_t* Screen_ReadRect(int32_t x, int32_t y, int32_t w, int32_t h) {
  return GR_D3D_ReadScreen(x, y, w, h);
}

TBitmap* Surface_ReadRect(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
  // Without a device nothing is read, and not even pending vertices are flushed.
  if (g_D3DDisplay.device == nullptr) return nullptr;
  // Pending batched vertices are flushed first, so draws still queued for this surface reach the
  // texture before its pixels are read.
  GR_D3D_FlushVerts();
  const CSurface* surface = Surface_Find(id);
  if (surface == nullptr) return nullptr;
  D3DTexture* texture = GR_Texture_GetD3DTexture(surface->texture);
  if (texture == nullptr) return nullptr;
  // Script sizes: the block must fit, whatever w x h x 4 gives in 32 bits.
  const int64_t bytes = Image_PixelBytes(w, h);
  // A negative byte count means the rectangle is refused, as the header describes, so no bitmap is
  // made.
  if (bytes < 0) return nullptr;
  uint8_t* block = nullptr;
  // If any part lies outside the texture, the block still covers the whole w x h, and only the
  // clipped part is read and copied into it.
  if (x < 0 || y < 0 || int64_t(x) + w > texture->width || int64_t(y) + h > texture->height) {
    DebugOutputConsole->Output(
        "Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", x,
        y, w, h);
    block = static_cast<uint8_t*>(MM_Alloc(uint64_t(bytes)));
    Clip c;
    if (ClipTo(texture->width, texture->height, x, y, w, h, &c)) {
      uint8_t* part = GR_Texture_ReadPixels(texture, int32_t(c.x), int32_t(c.y),
                                            int32_t(c.width), int32_t(c.height));
      if (part != nullptr) {
        for (int64_t r = 0; r < c.height; ++r) {
          // Each clipped row lands at its place in the full rectangle. With column 10, row 0 and w
          // 30, row r starts at byte (r * 30 + 10) * 4.
          std::memcpy(block + ((c.row + r) * w + c.column) * 4, part + r * c.width * 4,
                      size_t(c.width) * 4);
        }
        MM_Free(part);
      }
    }
  } else {
    // A rectangle wholly inside the texture is read in one call, and the result is used directly
    // as the block.
    block = GR_Texture_ReadPixels(texture, x, y, w, h);
    if (block == nullptr) return nullptr;
  }
  TBitmap* bitmap = TBitmap_Create();
  bitmap->SetFormat(kBitmap32);
  bitmap->SetWidth(w);
  bitmap->SetHeight(h);
  uint8_t* rows = nullptr;
  int32_t pitch = 0;
  // If the lock fails, the bitmap is still returned with its size set but no pixels copied; the
  // block is freed either way.
  if (bitmap->Lock(0, &rows, &pitch) != nullptr && rows != nullptr) {
    for (int64_t r = 0; r < h; ++r) {
      // Copying goes row by row because the bitmap's pitch can differ from the block's tightly
      // packed w * 4 bytes.
      std::memcpy(rows + r * pitch, block + r * int64_t(w) * 4, size_t(w) * 4);
    }
  }
  bitmap->Unlock();
  MM_Free(block);
  return bitmap;
}

void Surface_FromBuffer(const uint8_t* pixels, D3DTexture* texture, int32_t x, int32_t y,
                        int32_t w, int32_t h) {
  // Flushing first keeps queued draws into this texture ordered before the upload.
  GR_D3D_FlushVerts();
  IGpuDevice* device = g_D3DDisplay.device;
  // Refused sizes return before clipping, so nothing is written.
  if (texture == nullptr || device == nullptr || Image_PixelBytes(w, h) < 0) return;
  Clip c;
  if (!ClipTo(texture->width, texture->height, x, y, w, h, &c)) return;
  // This is called before the GPU objects are checked, since the lines after need texture->objects
  // to be filled.
  GR_D3D_EnsureTexture(texture, true, MIP_MODE_NONE);
  if (texture->objects == nullptr || texture->objects->texture == nullptr) return;
  // When clipping removed nothing, a single update writes the whole box from the buffer, with a
  // row pitch of w * 4.
  const bool whole = c.width == w && c.height == h;
  if (whole) {
    const GpuRect box = {x, y, int32_t(int64_t(x) + w), int32_t(int64_t(y) + h)};
    GR_D3D_CheckHResult(device->UpdateTexture(texture->objects->texture, 0, box, pixels, w * 4),
                        "GR_D3D_Context->UpdateSubresource", kSource, __LINE__);
    return;
  }
  // A clipped rectangle is uploaded one texture row at a time, each starting at its offset in the
  // buffer; the pitch stays w * 4 because the buffer keeps its full width.
  for (int64_t r = 0; r < c.height; ++r) {
    const GpuRect box = {int32_t(c.x), int32_t(c.y + r), int32_t(c.x + c.width),
                         int32_t(c.y + r + 1)};
    const uint8_t* source = pixels + ((c.row + r) * w + c.column) * 4;
    GR_D3D_CheckHResult(device->UpdateTexture(texture->objects->texture, 0, box, source, w * 4),
                        "GR_D3D_Context->UpdateSubresource", kSource, __LINE__);
  }
}

void GR_Texture_CopyRect(D3DTexture* destination, int32_t x, int32_t y, D3DTexture* source,
                         int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  // An empty source is refused here, because its width and height divide the texture coordinates
  // below.
  if (destination == nullptr || source == nullptr || source->width <= 0 ||
      source->height <= 0) {
    return;
  }
  GR_D3D_FlushVerts();
  // The three matrices are saved because the 2D projection set below replaces them, and they are
  // put back after the quad is flushed.
  Matrix world;
  Matrix view;
  Matrix projection;
  GR_D3D_GetMatrix(MATRIX_WORLD, &world);
  GR_D3D_GetMatrix(MATRIX_VIEW, &view);
  GR_D3D_GetMatrix(MATRIX_PROJECTION, &projection);
  // The projection spans the destination's size, so one unit maps to one pixel of the target.
  GR_SetViewProjection2D(0.0f, 0.0f, float(destination->width), float(destination->height),
                         0.0f);
  const float fx = float(x);
  const float fy = float(y);
  const float tw = float(source->width);
  const float th = float(source->height);
  // Texture coordinates are pixel positions over the source size. On a 256-wide source with sx 64
  // and sw 32, u runs from 0.25 to 0.375. The sums are widened to int64_t before the divide.
  GR_Texture_DrawQuadCorners(source, fx, fy, fx + float(sw), fy, fx + float(sw), fy + float(sh),
                             fx, fy + float(sh), float(sx) / tw, float(sy) / th,
                             float(int64_t(sx) + sw) / tw, float(int64_t(sy) + sh) / th,
                             0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
  // This flush must come before the matrices are restored, so the quad is drawn with the temporary
  // projection.
  GR_D3D_FlushVerts();
  GR_D3D_SetMatrix(MATRIX_WORLD, &world);
  GR_D3D_SetMatrix(MATRIX_VIEW, &view);
  GR_D3D_SetMatrix(MATRIX_PROJECTION, &projection);
  const ViewState& state = g_ViewState;
  // The viewport is reset to the current view area held in g_ViewState.
  GR_D3D_SetViewport(state.area_x, state.area_y, state.area_width, state.area_height);
}
