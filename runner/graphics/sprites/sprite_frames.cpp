// A sprite's frames: textures and owned page entries of frame bitmaps,
// copies, frame bitmaps read back from texture pages, the bounding box and
// the frame queries.
#include <algorithm>
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/graphics/sprites/nine_slice.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/vector_data.h"
#include "runner/render/bitmap32.h"
#include "runner/render/texture_read.h"
#include "runner/render/texture_table.h"

void CSprite::InitTextures() {
  // Existing textures are always freed. Sprites whose entries come from the data file then create
  // nothing.
  FreeTextures();
  if (EntriesFromData()) return;
  MM_Free(frame_textures);
  frame_textures = nullptr;
  // The count is set before the zero test, so no bitmaps leaves a count of 0 with a null array.
  frame_texture_count = frame_bitmap_count;
  if (frame_bitmap_count == 0) return;
  frame_textures =
      static_cast<int32_t*>(MM_Alloc(uint64_t(frame_bitmap_count) * sizeof(int32_t)));
  for (int32_t i = 0; i < frame_bitmap_count; ++i) {
    CBitmap32* bitmap = frame_bitmaps[i];
    // A null or invalid bitmap gets -1, which later lookups and entries treat as having no
    // texture.
    frame_textures[i] =
        bitmap != nullptr && bitmap->IsValid() ? GR_Texture_CreateFromBitmap(bitmap) : -1;
    if (preload && frame_textures[i] >= 0) GR_Texture_Preload(frame_textures[i]);
  }
}

void CSprite::InitTexturePageEntries() {
  if (EntriesFromData()) return;
  // Previously owned entries are released before new ones are made, one for each frame bitmap.
  FreeOwnedEntries();
  if (frame_bitmap_count == 0) return;
  entries = static_cast<TexturePageEntry**>(
      MM_Alloc(uint64_t(frame_bitmap_count) * sizeof(TexturePageEntry*)));
  for (int32_t i = 0; i < frame_bitmap_count; ++i) {
    auto* entry = static_cast<TexturePageEntry*>(MM_Alloc(sizeof(TexturePageEntry)));
    const CBitmap32* bitmap = frame_bitmaps[i];
    const auto w = int16_t(bitmap != nullptr ? bitmap->GetWidth() : 0);
    const auto h = int16_t(bitmap != nullptr ? bitmap->GetHeight() : 0);
    // Each entry covers the whole frame: source, target and frame sizes are all the bitmap's,
    // stored as 16-bit values.
    entry->source_width = entry->target_width = entry->frame_width = w;
    entry->source_height = entry->target_height = entry->frame_height = h;
    const int32_t texture = i < frame_texture_count ? frame_textures[i] : -1;
    // Only the low 16 bits are kept; -1 becomes 0xFFFF, which reads back as -1 in int16_t.
    entry->texture_id = int16_t(texture & 0xFFFF);
    entries[i] = entry;
    // Scripts may hand the entry back as a texture value.
    GR_Texture_AddPageEntry(entry);
  }
  // entries_owned tells CopyFrom that these entries belong to this sprite and must be rebuilt for
  // a copy.
  entries_owned = true;
  owned_entry_count = frame_bitmap_count;
}

void CSprite::CopyFrom(const CSprite* source) {
  // Copying is limited to bitmap sources; a null source or a copy onto itself does nothing.
  if (source == nullptr || source == this || source->kind != SPRITE_KIND_BITMAP) return;
  Clear();
  width = source->width;
  height = source->height;
  bbox_left = source->bbox_left;
  bbox_top = source->bbox_top;
  bbox_right = source->bbox_right;
  bbox_bottom = source->bbox_bottom;
  transparent = source->transparent;
  smooth = source->smooth;
  preload = source->preload;
  box_mode = source->box_mode;
  precise = source->precise;
  x_origin = source->x_origin;
  y_origin = source->y_origin;
  frame_count = source->frame_count;
  culling_radius = source->culling_radius;
  // The source's masks, which lie in the game data as its entries do; the
  // copy's own would not fit its new size.
  packed_masks = source->packed_masks;
  packed_mask_count = source->packed_mask_count;
  packed_mask_width = source->packed_mask_width;
  packed_mask_height = source->packed_mask_height;
  separate_masks = source->separate_masks;
  if (source->EntriesFromData() && source->frame_count > 0) {
    // The data file's entries, in an array of the copy's own: the source
    // may be deleted first.
    const uint64_t bytes = uint64_t(source->frame_count) * sizeof(TexturePageEntry*);
    entries = static_cast<TexturePageEntry**>(MM_Alloc(bytes));
    // Only the pointer array is copied; both sprites point at the same data-file entries.
    std::memcpy(entries, source->entries, bytes);
  }
  if (source->frame_bitmap_count > 0) {
    frame_bitmap_count = source->frame_bitmap_count;
    frame_bitmaps = static_cast<CBitmap32**>(
        MM_Alloc(uint64_t(frame_bitmap_count) * sizeof(CBitmap32*)));
    for (int32_t i = 0; i < frame_bitmap_count; ++i) {
      // The bitmaps are copied deeply, and a null source bitmap becomes an empty one.
      frame_bitmaps[i] = new CBitmap32();
      if (source->frame_bitmaps[i] != nullptr) {
        frame_bitmaps[i]->InitCopy(*source->frame_bitmaps[i]);
      }
    }
  }
  InitTextures();
  // New entries are built only when the source had none or owned its own; data-file entries keep
  // the array copied above.
  if (source->entries == nullptr || source->entries_owned) InitTexturePageEntries();
  BuildPreciseMasks();
  if (source->nine_slice != nullptr) {
    // The nine-slice settings are copied field by field into a new CNineSliceData, so the copy
    // does not share the source's.
    auto* copy = new CNineSliceData();
    const CNineSliceData* from = source->nine_slice;
    copy->left = from->left;
    copy->top = from->top;
    copy->right = from->right;
    copy->bottom = from->bottom;
    copy->enabled = from->enabled;
    std::copy(from->tile_modes, from->tile_modes + NINESLICE_PARTS, copy->tile_modes);
    SetNineSliceData(copy);
  }
}

bool CSprite::GrabFramesFromTextures() {
  // All or nothing: if any frame fails, the bitmaps made so far are deleted and the existing
  // frame_bitmaps stay untouched.
  if (kind != SPRITE_KIND_BITMAP || entries == nullptr || frame_count < 1) return false;
  auto** bitmaps =
      static_cast<CBitmap32**>(MM_Alloc(uint64_t(frame_count) * sizeof(CBitmap32*)));
  int32_t read = 0;
  bool ok = true;
  for (; read < frame_count; ++read) {
    const TexturePageEntry* entry = entries[read];
    D3DTexture* page = entry != nullptr ? GR_Texture_GetD3DTexture(entry->texture_id) : nullptr;
    if (page == nullptr || entry->source_width <= 0 || entry->source_height <= 0) {
      ok = false;
      break;
    }
    // The page's scale: a frame may be stored smaller than it is.
    const int32_t scale = std::max(1, entry->target_width / entry->source_width);
    const int32_t w = entry->frame_width / scale;
    const int32_t h = entry->frame_height / scale;
    uint8_t* pixels = GR_Texture_ReadPixels(page, entry->source_x, entry->source_y,
                                          entry->source_width, entry->source_height);
    auto* bitmap = new CBitmap32(w, h, 0);
    if (pixels == nullptr || !bitmap->IsValid()) {
      MM_Free(pixels);
      delete bitmap;
      ok = false;
      break;
    }
    uint32_t* out = bitmap->Pixels();
    const int32_t bw = bitmap->GetWidth();
    const int32_t bh = bitmap->GetHeight();
    // The whole bitmap is zeroed first, so pixels outside the stored rectangle are zero.
    std::fill(out, out + int64_t(bw) * bh, 0u);
    // The stored rectangle goes where it lies in the frame, cut at the
    // frame's edges (an entry's fields are the data file's word).
    const int32_t dx = entry->target_x / scale;
    const int32_t dy = entry->target_y / scale;
    const int32_t sw = entry->source_width;
    for (int32_t row = 0; row < entry->source_height; ++row) {
      const int32_t y = dy + row;
      if (y < 0 || y >= bh) continue;
      // Columns are clipped at both edges. With dx = -3, sw = 10 and bw = 20: first = 3 and last =
      // min(10, 23) = 10, so 7 pixels are copied from source column 3 into column 0. Each pixel is
      // 4 bytes.
      const int32_t first = std::max(0, -dx);
      const int32_t last = std::min(sw, bw - dx);
      if (last <= first) continue;
      std::memcpy(out + int64_t(y) * bw + dx + first, pixels + (int64_t(row) * sw + first) * 4,
                  size_t(last - first) * 4);
    }
    MM_Free(pixels);
    bitmaps[read] = bitmap;
  }
  if (!ok) {
    for (int32_t i = 0; i < read; ++i) delete bitmaps[i];
    MM_Free(bitmaps);
    return false;
  }
  // The old bitmaps are freed only after every frame has been read successfully.
  FreeFrameBitmaps();
  frame_bitmaps = bitmaps;
  frame_bitmap_count = frame_count;
  return true;
}

bool CSprite::MakeFrameBitmaps() { return GrabFramesFromTextures(); }

CBitmap32* CSprite::GetFrameBitmap(int32_t frame) const {
  // The caller owns the returned copy. Null is returned for a non-bitmap sprite, an out-of-range
  // frame or a frame with no bitmap.
  if (kind != SPRITE_KIND_BITMAP || frame < 0 || frame >= frame_count ||
      frame >= frame_bitmap_count || frame_bitmaps[frame] == nullptr) {
    return nullptr;
  }
  auto* copy = new CBitmap32();
  copy->InitCopy(*frame_bitmaps[frame]);
  return copy;
}

BitmapRect* CSprite::GetFrameBounds(int32_t frame) const {
  // Every road returns a newly allocated rectangle for the caller to delete. Vector frames use
  // their timeline bounds, truncated.
  if (kind == SPRITE_KIND_VECTOR && vector_data != nullptr && frame >= 0 &&
      size_t(frame) < vector_data->timeline.frames.size()) {
    const VectorFrame& f = vector_data->timeline.frames[size_t(frame)];
    return new BitmapRect{Vector_Truncate(f.left), Vector_Truncate(f.top), Vector_Truncate(f.right), Vector_Truncate(f.bottom)};
  }
  if (frame < 0 || frame >= frame_count || kind != SPRITE_KIND_BITMAP) {
    return new BitmapRect{0, 0, 0, 0};
  }
  if (entries != nullptr && entries[frame] != nullptr) {
    const TexturePageEntry* e = entries[frame];
    // The rectangle is the stored part's place in the frame: target_x 5 with source_width 10 gives
    // left 5 and right 15.
    return new BitmapRect{e->target_x, e->target_y, e->target_x + e->source_width,
                          e->target_y + e->source_height};
  }
  if (frame < frame_bitmap_count && frame_bitmaps[frame] != nullptr) {
    // Without an entry, the opaque bounds are measured from the frame bitmap itself.
    return frame_bitmaps[frame]->GetOpaqueBounds();
  }
  return new BitmapRect{0, 0, 0, 0};
}

void CSprite::ComputeBoundingBox() {
  // The culling radius is updated first, even when the box is manual and stays as set.
  ComputeCullingRadius();
  if (box_mode == BBOX_MODE_MANUAL) return;
  if (!transparent || box_mode == BBOX_MODE_FULL_IMAGE) {
    bbox_left = 0;
    bbox_top = 0;
    // For an opaque sprite, or full-image mode, the box is the whole frame: a 32×16 sprite gives
    // (0, 0, 31, 15).
    bbox_right = width - 1;
    bbox_bottom = height - 1;
    return;
  }
  if (frame_count < 1) {
    bbox_left = bbox_top = bbox_right = bbox_bottom = 0;
    return;
  }
  if (kind == SPRITE_KIND_VECTOR && vector_data != nullptr) {
    const VectorTimeline& t = vector_data->timeline;
    bbox_left = Vector_Truncate(t.left);
    bbox_right = Vector_Truncate(t.right);
    bbox_top = Vector_Truncate(t.top);
    bbox_bottom = Vector_Truncate(t.bottom);
    return;
  }
  // Only automatic mode measures pixels; any other mode keeps its current box.
  if (box_mode != BBOX_MODE_AUTOMATIC || kind != SPRITE_KIND_BITMAP) return;
  // Sprites that only have entries get bitmaps read back so there is something to measure. If that
  // fails, the box is left as it was.
  if (frame_bitmap_count == 0) GrabFramesFromTextures();
  if (frame_bitmap_count == 0) return;
  // The box starts inverted, so the first opaque frame sets it. Frames with no opaque pixels (left
  // > right) are skipped, and if every frame is skipped the box stays inverted.
  bbox_left = width - 1;
  bbox_top = height - 1;
  bbox_right = 0;
  bbox_bottom = 0;
  for (int32_t i = 0; i < frame_bitmap_count; ++i) {
    if (frame_bitmaps[i] == nullptr) continue;
    const BitmapRect* opaque = frame_bitmaps[i]->GetOpaqueBounds();
    if (opaque->left <= opaque->right) {
      bbox_left = std::min(bbox_left, opaque->left);
      bbox_top = std::min(bbox_top, opaque->top);
      bbox_right = std::max(bbox_right, opaque->right);
      bbox_bottom = std::max(bbox_bottom, opaque->bottom);
    }
    // GetOpaqueBounds hands back a new rectangle, which is freed on each pass.
    delete opaque;
  }
}

void CSprite::SetBoundingBox(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // The box can be set by hand only in manual mode; other modes ignore the call.
  if (box_mode != BBOX_MODE_MANUAL) return;
  bbox_left = left;
  bbox_top = top;
  bbox_right = right;
  bbox_bottom = bottom;
}

void CSprite::SetBoundingBoxMode(int32_t mode) {
  // An out-of-range or unchanged mode is ignored. A real change recomputes the box at once.
  if (mode < BBOX_MODE_AUTOMATIC || mode > BBOX_MODE_MANUAL || mode == box_mode) return;
  box_mode = mode;
  ComputeBoundingBox();
}
