// CSprite's life: construction, the clear that every loader starts with,
// the frames' textures and page entries, the nine-slice data and the
// collector proxy that keeps it reachable.
#include "runner/graphics/sprites/sprite.h"

#include <cmath>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/graphics/sprites/nine_slice.h"
#include "runner/graphics/sprites/sprite_skeleton.h"
#include "runner/render/bitmap32.h"
#include "runner/render/texture_table.h"

// The proxy joins the object list as a container and becomes a global root at once, so from then
// on the collector reaches the nine-slice data through it.
Sprite_GCProxy::Sprite_GCProxy(CSprite* owner) : KKObjectBase(0, KIND_UNSET), sprite(owner) {
  EnterObjectList();
  object_kind = OBJECT_KIND_CONTAINER;
  GC_AddGlobalRoot(this);
}

bool Sprite_GCProxy::Mark(uint32_t* bits, int32_t bit_count) {
  // The data is queued only when the proxy's own mark succeeds. A cleared sprite leaves sprite
  // null, and nothing is queued.
  if (!KKObjectBase::Mark(bits, bit_count)) return false;
  if (sprite != nullptr && sprite->nine_slice != nullptr) {
    GC_QueueObject(sprite->nine_slice, false);
  }
  return true;
}

// Objects of kind 7 delete themselves when freed.
void Sprite_GCProxy::Free(bool keep_map) {
  // The proxy deletes itself after the base free, so the pointer must not be used once the
  // collector has freed it.
  KKObjectBase::Free(keep_map);
  delete this;
}

void Sprite_GCProxy::FreeWithContext(bool keep_map, GCFreeContext* context) {
  KKObjectBase::FreeWithContext(keep_map, context);
  delete this;
}

CSprite::CSprite() { Clear(); }

CSprite::~CSprite() { Clear(); }

void CSprite::FreeOwnedEntries() {
  // Only owned records are removed from the texture table and freed. Records in the data file are
  // left alone, but the array itself is freed either way.
  if (entries_owned) {
    for (int32_t i = 0; i < owned_entry_count; ++i) {
      GR_Texture_RemovePageEntry(entries[i]);
      MM_Free(entries[i]);
    }
  }
  MM_Free(entries);
  entries = nullptr;
  entries_owned = false;
  owned_entry_count = 0;
}

void CSprite::FreeFrameBitmaps() {
  for (int32_t i = 0; i < frame_bitmap_count; ++i) delete frame_bitmaps[i];
  MM_Free(frame_bitmaps);
  frame_bitmaps = nullptr;
  frame_bitmap_count = 0;
}

void CSprite::FreeFrameTextures() {
  // The texture ids are released before the array that holds them is freed.
  FreeTextures();
  MM_Free(frame_textures);
  frame_textures = nullptr;
  frame_texture_count = 0;
}

void CSprite::Clear() {
  FreeOwnedEntries();
  FreeFrameBitmaps();
  if (skeleton != nullptr) {
    g_SkeletonSpriteServices.free(skeleton);
    skeleton = nullptr;
  }
  // Unrooted, the collector frees it once nothing else refers to it.
  if (sequence != nullptr) {
    if (GC_IsEnabled()) {
      GCContainer_RemoveObject(sequence);
    } else {
      delete sequence;
    }
    sequence = nullptr;
  }
  if (proxy != nullptr) {
    // Detaching the sprite first keeps a later mark of the proxy from reading this sprite.
    proxy->sprite = nullptr;
    GCContainer_RemoveObject(proxy);
    proxy = nullptr;
  }
  // With the collector the data is the collector's to free once nothing
  // refers to it.
  if (nine_slice != nullptr && !GC_IsEnabled()) delete nine_slice;
  nine_slice = nullptr;
  FreeFrameTextures();
  FreeMasks();
  FreeVectorData();
  MM_Free(vector_entries);
  vector_entries = nullptr;
  vector_entry_count = 0;
  vector_from_data = false;
  bbox_left = bbox_top = bbox_right = bbox_bottom = 0;
  width = 1;
  height = 1;
  x_origin = 0;
  y_origin = 0;
  transparent = true;
  smooth = false;
  preload = true;
  box_mode = BBOX_MODE_AUTOMATIC;
  precise = true;
  rotated_rectangle = false;
  name = nullptr;
  sprite_index = 0;
  kind = SPRITE_KIND_BITMAP;
  frame_count = 0;
  culling_radius = 0;
}

void CSprite::FreeTextures() {
  for (int32_t i = 0; i < frame_texture_count; ++i) {
    // Each id is set to -1 after it is freed, so a second call frees nothing twice.
    if (frame_textures[i] >= 0) GR_Texture_Free(frame_textures[i]);
    frame_textures[i] = -1;
  }
}

int64_t CSprite::GetTexture(int32_t frame) const {
  if (kind != SPRITE_KIND_BITMAP || frame_count < 1) return -1;
  const int32_t index = Sprite_WrapFrame(frame, frame_count);
  // With page entries the result is the entry's address widened to 64 bits, not a texture id.
  if (entries != nullptr) return int64_t(reinterpret_cast<uintptr_t>(entries[index]));
  if (index < frame_texture_count) return frame_textures[index];
  return -1;
}

bool CSprite::NineSliceEnabled() const { return nine_slice != nullptr && nine_slice->enabled; }

void CSprite::SetNineSliceData(CNineSliceData* data) {
  if (!GC_IsEnabled()) {
    // Without the collector the sprite owns its data and deletes the old data, unless the same
    // object is set again.
    if (nine_slice != data) delete nine_slice;
    nine_slice = data;
    return;
  }
  nine_slice = data;
  // With the collector nothing is deleted here. The proxy is made on first use, and the write
  // barrier records that it now refers to the data.
  if (data != nullptr) {
    if (proxy == nullptr) proxy = new Sprite_GCProxy(this);
    GC_WriteBarrier(proxy, data);
    return;
  }
  // Setting null also detaches and drops the proxy.
  if (proxy != nullptr) {
    proxy->sprite = nullptr;
    GCContainer_RemoveObject(proxy);
    proxy = nullptr;
  }
}

void CSprite::ComputeCullingRadius() {
  const double corners[4][2] = {{0.0, 0.0}, {double(width), 0.0}, {0.0, double(height)},
                                {double(width), double(height)}};
  double largest = 0.0;
  for (const auto& corner : corners) {
    const double dx = corner[0] - x_origin;
    const double dy = corner[1] - y_origin;
    // Example: a 32 by 32 sprite with its origin at (16, 16) has every corner about 22.63 away, so
    // the radius is 23.
    largest = std::fmax(largest, std::ceil(std::sqrt(dx * dx + dy * dy)));
  }
  // A radius too large for int32_t is held at INT32_MAX.
  culling_radius = largest < double(INT32_MAX) ? int32_t(largest) : INT32_MAX;
}

float Math_FModPositive(float value, float divisor) {
  if (!(divisor > 0.0f)) return value;
  // Example: a value of -1 with divisor 4 gives a remainder of -1, then 3.
  float r = std::fmod(value, divisor);
  if (r < 0.0f) r += divisor;
  // A tiny negative remainder can round up to the divisor itself.
  return r < divisor ? r : 0.0f;
}

int32_t Sprite_WrapFrame(double frame, int32_t count) {
  // NaN and the infinities map to frame 0.
  if (!std::isfinite(frame)) return 0;
  // A frame already in range is its own remainder, exactly: no fmod.
  double r = frame >= 0.0 && frame < double(count) ? frame : std::fmod(frame, double(count));
  // Example: frame -1 with count 5 gives a remainder of -1, then 4, the last frame.
  if (r < 0.0) r += double(count);
  const auto index = int32_t(r);
  // Adding count to a tiny negative remainder can round up to count itself, so that index falls
  // back to 0.
  return index < count ? index : 0;
}

void Sprite_FreeAllHook() {}
