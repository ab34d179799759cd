// Sprites edited at run time from images and other sprites: a frame added
// from an image, a sprite made from one image, frames merged in from
// another sprite, alpha taken from another sprite.
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/render/bitmap.h"
#include "runner/render/bitmap32.h"

namespace {

// Appends the bitmaps (taken over) to the sprite's frames.
void AppendFrames(CSprite* sprite, CBitmap32** added, int32_t count) {
  // The new pointer array holds the old pointers followed by the added ones, so 3 frames plus 1
  // gives 4. The caller's array of added pointers stays the caller's to free.
  const int32_t total = sprite->frame_bitmap_count + count;
  auto** bitmaps = static_cast<CBitmap32**>(MM_Alloc(uint64_t(total) * sizeof(CBitmap32*)));
  for (int32_t i = 0; i < sprite->frame_bitmap_count; ++i) bitmaps[i] = sprite->frame_bitmaps[i];
  for (int32_t i = 0; i < count; ++i) bitmaps[sprite->frame_bitmap_count + i] = added[i];
  // Only the old pointer array is freed. The bitmaps it held carry over into the new array.
  MM_Free(sprite->frame_bitmaps);
  sprite->frame_bitmaps = bitmaps;
  sprite->frame_bitmap_count = total;
  // frame_count is set to the bitmap total, so the two agree after every append.
  sprite->frame_count = total;
}

// What every change of a run-time sprite's frames ends with.
void Rebuild(CSprite* sprite) {
  // Textures must come first: InitTexturePageEntries copies each entry's texture id from
  // frame_textures. The box and masks are then built from the new frame set.
  sprite->InitTextures();
  sprite->InitTexturePageEntries();
  sprite->ComputeBoundingBox();
  sprite->BuildPreciseMasks();
}

}  // namespace

void CSprite::AddFrameFromBitmap(IBitmap* image, bool remove_background, bool smooth_edges,
                                 bool plain) {
  // A null image, or one whose conversion fails, leaves the sprite unchanged.
  if (image == nullptr) return;
  auto* bitmap = new CBitmap32();
  bitmap->InitFromBitmap(image, remove_background, smooth_edges, plain);
  if (!bitmap->IsValid()) {
    delete bitmap;
    return;
  }
  // The first frame sets the sprite's size. Later images are resized to it, so a 100×50 image
  // added to a 64×64 sprite becomes 64×64.
  if (frame_count == 0) {
    width = bitmap->GetWidth();
    height = bitmap->GetHeight();
  }
  bitmap->Resize(width, height);
  AppendFrames(this, &bitmap, 1);
  Rebuild(this);
}

void CSprite::CreateFromBitmap(IBitmap* image, bool precise_collision, bool remove_background,
                               bool smooth_edges, bool preload_texture, int32_t x, int32_t y,
                               bool plain) {
  // Clear resets the sprite, so only the name and the sprite index are carried across it.
  // Everything else is taken from the arguments.
  const char* kept_name = name;
  const int32_t kept_index = sprite_index;
  Clear();
  name = kept_name;
  sprite_index = kept_index;
  precise = precise_collision;
  transparent = remove_background;
  smooth = smooth_edges;
  preload = preload_texture;
  x_origin = x;
  y_origin = y;
  box_mode = BBOX_MODE_AUTOMATIC;
  // With a null image, the sprite keeps the new settings but has no frames.
  if (image == nullptr) return;
  auto* bitmap = new CBitmap32();
  bitmap->InitFromBitmap(image, remove_background, smooth_edges, plain);
  if (!bitmap->IsValid()) {
    delete bitmap;
    return;
  }
  width = bitmap->GetWidth();
  height = bitmap->GetHeight();
  AppendFrames(this, &bitmap, 1);
  Rebuild(this);
}

void CSprite::Merge(const CSprite* source) {
  if (!HasOwnFrames()) {
    VM_ReportErrorText("sprite_merge() requires the destination sprite to have been duplicated");
    return;
  }
  // The source must have frame bitmaps of its own; data-file entries alone cannot be copied.
  if (source == nullptr || source->EntriesFromData() || source->frame_bitmap_count == 0) {
    VM_ReportErrorText("sprite_merge() requires the source sprite to have been duplicated");
    return;
  }
  // An empty destination takes the source's size. Otherwise every copied frame is resized to the
  // destination's size.
  if (frame_count == 0) {
    width = source->width;
    height = source->height;
  }
  // Copied before appending: the source may be this sprite.
  const int32_t count = source->frame_bitmap_count;
  // The sum is done in 64 bits. A total beyond INT32_MAX, such as 2^31-10 frames plus 20, abandons
  // the merge without a message.
  if (int64_t(frame_bitmap_count) + count > INT32_MAX) return;
  auto** added = static_cast<CBitmap32**>(MM_Alloc(uint64_t(count) * sizeof(CBitmap32*)));
  for (int32_t i = 0; i < count; ++i) {
    added[i] = new CBitmap32();
    // A null source bitmap yields an empty bitmap, which is still resized and appended, so frame
    // numbering stays aligned with the source.
    if (source->frame_bitmaps[i] != nullptr) added[i]->InitCopy(*source->frame_bitmaps[i]);
    added[i]->Resize(width, height);
  }
  AppendFrames(this, added, count);
  // Only the temporary pointer array is freed; AppendFrames has taken over the bitmaps.
  MM_Free(added);
  Rebuild(this);
}

void CSprite::SetAlphaFromSprite(const CSprite* source) {
  if (source == nullptr || source->frame_count < 1) return;
  if (EntriesFromData()) {
    VM_ReportErrorText(
        "sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
    return;
  }
  if (source->EntriesFromData()) {
    VM_ReportErrorText(
        "sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
    return;
  }
  // Destination frame i takes its alpha from source frame i % source->frame_count. A 5-frame
  // destination and a 2-frame source pair up as 0, 1, 0, 1, 0. Missing bitmaps on either side skip
  // that frame.
  for (int32_t i = 0; i < frame_bitmap_count && i < frame_count; ++i) {
    const int32_t from = i % source->frame_count;
    if (frame_bitmaps[i] == nullptr || from >= source->frame_bitmap_count ||
        source->frame_bitmaps[from] == nullptr) {
      continue;
    }
    frame_bitmaps[i]->SetAlphaFromBitmap(*source->frame_bitmaps[from]);
  }
  // Only the textures and entries are rebuilt. The bounding box and masks are not recomputed after
  // the alpha change.
  InitTextures();
  InitTexturePageEntries();
}
