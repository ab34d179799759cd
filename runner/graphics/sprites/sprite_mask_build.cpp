// Collision masks built at run time: from the frames' alpha for precise
// sprites, and shaped (precise with a tolerance, rectangle, ellipse,
// diamond) over a chosen box for sprite_collision_mask.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/render/bitmap32.h"
#include "runner/render/texture_table.h"

namespace {

// frame_count zeroed masks of the sprite's size; false (none made) when a
// mask would not fit its int32 size.
bool AllocateMasks(CSprite* sprite) {
  // A sprite with no width, height or frames gets no masks, and the caller then builds none.
  if (sprite->width <= 0 || sprite->height <= 0 || sprite->frame_count <= 0) return false;
  const uint64_t pixels = uint64_t(sprite->width) * uint64_t(sprite->height);
  // Each mask records its size as an int32, so a frame of more than INT32_MAX pixels is refused.
  // For example, 50000 × 50000 is 2.5e9 pixels.
  if (pixels > uint64_t(INT32_MAX)) return false;
  const int32_t count = sprite->frame_count;
  sprite->masks = static_cast<SpriteMask*>(MM_Alloc(uint64_t(count) * sizeof(SpriteMask)));
  for (int32_t k = 0; k < count; ++k) {
    sprite->masks[k] = {int32_t(pixels), static_cast<uint8_t*>(MM_Alloc(pixels))};
  }
  // The count is set only after every mask exists, because FreeMasks frees exactly mask_count
  // buffers.
  sprite->mask_count = count;
  return true;
}

const CBitmap32* FrameBitmap(const CSprite* sprite, int32_t frame) {
  // Frames past the stored bitmaps give null, and their precise mask stays all zero.
  if (frame >= sprite->frame_bitmap_count) return nullptr;
  const CBitmap32* bitmap = sprite->frame_bitmaps[frame];
  return bitmap != nullptr && bitmap->IsValid() ? bitmap : nullptr;
}

// The union over the frames of the pixels whose alpha is above the
// tolerance; 0, 0, 0, 0 when none is.
BitmapRect AlphaBox(const CSprite* sprite, uint32_t tolerance) {
  // The sentinel edges only shrink or grow toward real pixels, so a right edge still at -1 means
  // no pixel passed.
  BitmapRect box = {INT32_MAX, INT32_MAX, -1, -1};
  for (int32_t f = 0; f < sprite->frame_count; ++f) {
    const CBitmap32* bitmap = FrameBitmap(sprite, f);
    if (bitmap == nullptr) continue;
    // Only the overlap of the bitmap and the sprite frame is scanned, while rows still step by the
    // bitmap's own width.
    const int32_t w = std::min(bitmap->GetWidth(), sprite->width);
    const int32_t h = std::min(bitmap->GetHeight(), sprite->height);
    for (int32_t y = 0; y < h; ++y) {
      const uint32_t* row = bitmap->Pixels() + int64_t(y) * bitmap->GetWidth();
      for (int32_t x = 0; x < w; ++x) {
        // Alpha is compared in the top byte, unshifted, so tolerance is on that scale: with
        // tolerance 0, any nonzero alpha counts.
        if ((row[x] & 0xFF000000u) <= tolerance) continue;
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x);
        box.bottom = std::max(box.bottom, y);
      }
    }
  }
  if (box.right < 0) return {0, 0, 0, 0};
  return box;
}

// An owned entry shows only the frame's pixels with alpha above 0.
void TrimEntry(TexturePageEntry* entry, const CBitmap32* bitmap) {
  // The bounds come back as a new rect, which this function deletes at the end. A left edge past
  // the right edge means no pixel has alpha.
  const BitmapRect* opaque = bitmap->GetOpaqueBounds();
  if (opaque->left > opaque->right) {
    entry->target_x = entry->target_y = 0;
    entry->target_width = entry->target_height = 1;
  } else {
    // The size is inclusive of both edges. For example, left 3 and right 10 give 8.
    const auto w = int16_t(opaque->right - opaque->left + 1);
    const auto h = int16_t(opaque->bottom - opaque->top + 1);
    // The page source moves by the same offset as the frame placement, so the drawn pixels stay
    // where they were in the frame.
    entry->source_x = int16_t(entry->source_x + opaque->left);
    entry->source_y = int16_t(entry->source_y + opaque->top);
    entry->target_x = int16_t(opaque->left);
    entry->target_y = int16_t(opaque->top);
    entry->source_width = entry->target_width = w;
    entry->source_height = entry->target_height = h;
  }
  delete opaque;
}

// A negative limit, as for a zero-sized frame, collapses the range to 0..0.
int32_t Clamp(int32_t value, int32_t high) { return std::clamp(value, 0, std::max(high, 0)); }

}  // namespace

void CSprite::BuildFrameMask(const SpriteMask* shared, SpriteMask* mask,
                             const CBitmap32* bitmap, int32_t mask_kind,
                             uint32_t tolerance) const {
  uint8_t* bytes = mask->bytes;
  // The mask is cleared first, so a kind that is not handled, or a precise mask with no bitmap,
  // leaves only the shared bits.
  std::memset(bytes, 0, size_t(mask->size));
  if (mask_kind == MASK_KIND_PRECISE) {
    if (bitmap != nullptr) {
      const int32_t w = std::min(bitmap->GetWidth(), width);
      const int32_t h = std::min(bitmap->GetHeight(), height);
      for (int32_t y = 0; y < h; ++y) {
        const uint32_t* row = bitmap->Pixels() + int64_t(y) * bitmap->GetWidth();
        // Mask rows step by the sprite width, and bitmap rows step by the bitmap width.
        uint8_t* out = bytes + int64_t(y) * width;
        for (int32_t x = 0; x < w; ++x) out[x] = (row[x] & 0xFF000000u) > tolerance ? 1 : 0;
      }
    }
  } else if (mask_kind == MASK_KIND_RECTANGLE || mask_kind == MASK_KIND_ELLIPSE ||
             mask_kind == MASK_KIND_DIAMOND) {
    FillShape(bytes, mask_kind);
  }
  if (shared != nullptr) {
    // Masks are built in frame order, so masks[0] is already finished when later frames OR it in.
    // All masks have the same size from AllocateMasks.
    for (int32_t i = 0; i < mask->size; ++i) bytes[i] |= shared->bytes[i];
  }
}

void CSprite::FillShape(uint8_t* bytes, int32_t mask_kind) const {
  // A box set by hand may reach past the frame: only its pixels in the
  // frame are written.
  const int32_t left = std::max(bbox_left, 0);
  const int32_t top = std::max(bbox_top, 0);
  const int32_t right = std::min(bbox_right, width - 1);
  const int32_t bottom = std::min(bbox_bottom, height - 1);
  if (mask_kind == MASK_KIND_RECTANGLE) {
    for (int32_t y = top; y <= bottom; ++y) {
      for (int32_t x = left; x <= right; ++x) bytes[int64_t(y) * width + x] = 1;
    }
  } else {
    // The sum is done in 64 bits so that extreme boxes do not overflow. For example, box 0..8
    // gives cx 4 and rx 4.5, so x 0 and x 8 give |dx| 0.89 and are inside.
    const int32_t cx = int32_t((int64_t(bbox_left) + bbox_right) / 2);
    const int32_t cy = int32_t((int64_t(bbox_top) + bbox_bottom) / 2);
    const double rx = double(cx) - bbox_left + 0.5;
    const double ry = double(cy) - bbox_top + 0.5;
    // A box whose right edge lies well left of its left edge gives a radius at or below 0, and no
    // pixels are set.
    if (rx > 0.0 && ry > 0.0) {
      for (int32_t y = top; y <= bottom; ++y) {
        for (int32_t x = left; x <= right; ++x) {
          const double dx = (double(x) - cx) / rx;
          const double dy = (double(y) - cy) / ry;
          // The ellipse needs dx² + dy² < 1, and the diamond needs |dx| + |dy| < 1, both in radius
          // units.
          const bool inside = mask_kind == MASK_KIND_ELLIPSE ? dx * dx + dy * dy < 1.0
                                                             : std::fabs(dy) + std::fabs(dx) < 1.0;
          if (inside) bytes[int64_t(y) * width + x] = 1;
        }
      }
    }
  }
}

void CSprite::BuildPreciseMasks() {
  // Masks are freed before the checks, so a sprite that no longer qualifies ends with none.
  FreeMasks();
  if (!precise || !transparent || frame_count < 1 || kind != SPRITE_KIND_BITMAP ||
      EntriesFromData()) {
    return;
  }
  if (!AllocateMasks(this)) return;
  for (int32_t f = 0; f < mask_count; ++f) {
    BuildFrameMask(nullptr, &masks[f], FrameBitmap(this, f), MASK_KIND_PRECISE, 0);
  }
  // With masks_built set, UnpackMasks returns early and leaves these masks in place.
  masks_built = true;
}

void CSprite::BuildCollisionMasks(bool separate, int32_t mode, int32_t left, int32_t top,
                                  int32_t right, int32_t bottom, int32_t mask_kind,
                                  uint32_t tolerance) {
  // A non-bitmap sprite returns before FreeMasks and keeps whatever masks it has.
  if (kind != SPRITE_KIND_BITMAP) return;
  FreeMasks();
  if (EntriesFromData()) return;
  // If allocation fails, the bounding box and its mode are left unchanged.
  if (!AllocateMasks(this)) return;
  separate_masks = separate;
  if (mode == BBOX_MODE_FULL_IMAGE) {
    box_mode = BBOX_MODE_FULL_IMAGE;
    bbox_left = 0;
    bbox_top = 0;
    bbox_right = width - 1;
    bbox_bottom = height - 1;
  } else if (mode == BBOX_MODE_MANUAL) {
    box_mode = BBOX_MODE_MANUAL;
    // Each edge is clamped into the frame on its own. For example, -5 becomes 0, and 500 becomes
    // 63 on a 64-wide sprite.
    bbox_left = Clamp(left, width - 1);
    bbox_top = Clamp(top, height - 1);
    bbox_right = Clamp(right, width - 1);
    bbox_bottom = Clamp(bottom, height - 1);
  } else {
    box_mode = BBOX_MODE_AUTOMATIC;
    // The box is found with the same tolerance that the precise mask uses.
    const BitmapRect box = AlphaBox(this, tolerance);
    bbox_left = box.left;
    bbox_top = box.top;
    bbox_right = box.right;
    bbox_bottom = box.bottom;
    // Owned page entries are trimmed to each frame's nonzero-alpha bounds.
    if (entries_owned) {
      for (int32_t f = 0; f < owned_entry_count && f < frame_count; ++f) {
        const CBitmap32* bitmap = FrameBitmap(this, f);
        if (entries[f] != nullptr && bitmap != nullptr) TrimEntry(entries[f], bitmap);
      }
    }
  }
  for (int32_t f = 0; f < mask_count; ++f) {
    // When masks are not separate, every frame after 0 ORs in frame 0's mask, and frame 0 uses
    // only its own.
    const SpriteMask* shared = separate || f == 0 ? nullptr : &masks[0];
    BuildFrameMask(shared, &masks[f], FrameBitmap(this, f), mask_kind, tolerance);
  }
  masks_built = true;
}
