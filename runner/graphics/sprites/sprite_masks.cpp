// A sprite's built collision masks: the data file's packed masks expanded
// to one byte per pixel on first use, and their release.
#include <cstdint>

#include "runner/base/memory_manager.h"
#include "runner/graphics/sprites/sprite.h"

void CSprite::UnpackMasks() {
  if (masks_built || packed_mask_count <= 0 || packed_masks == nullptr) return;
  // The packed size was checked against the data file for the record's
  // frame size; a sprite that has since changed size keeps no masks.
  if (width != packed_mask_width || height != packed_mask_height || width <= 0 || height <= 0) {
    return;
  }
  const uint64_t pixels = uint64_t(width) * uint64_t(height);
  if (pixels > uint64_t(INT32_MAX)) return;
  separate_masks = packed_mask_count == frame_count;
  const uint64_t row_bytes = (uint64_t(width) + 7) / 8;
  masks = static_cast<SpriteMask*>(MM_Alloc(uint64_t(packed_mask_count) * sizeof(SpriteMask)));
  const uint8_t* from = packed_masks;
  for (int32_t k = 0; k < packed_mask_count; ++k) {
    auto* bytes = static_cast<uint8_t*>(MM_Alloc(pixels));
    for (int32_t row = 0; row < height; ++row) {
      uint8_t* to = bytes + uint64_t(row) * uint64_t(width);
      for (int32_t col = 0; col < width; ++col) {
        to[col] = uint8_t((from[col >> 3] >> (7 - (col & 7))) & 1);
      }
      from += row_bytes;
    }
    masks[k] = {int32_t(pixels), bytes};
  }
  mask_count = packed_mask_count;
  masks_built = true;
}

void CSprite::FreeMasks() {
  for (int32_t k = 0; k < mask_count; ++k) MM_Free(masks[k].bytes);
  MM_Free(masks);
  masks = nullptr;
  mask_count = 0;
  masks_built = false;
}
