// The skeletal sprites' entries in the sprites' and instances' tables:
// loading, drawing and the slot query for sprites; the state, image
// counting, bounding box and precise tests for instances.
#include <cmath>
#include <cstring>

#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_skeleton.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/graphics/sprites/texture_group.h"
#include "runner/sequences/skeletons/skeleton_sprite.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/skeleton_services.h"

namespace {

// The error text has a fixed room; longer texts are cut.
char g_LastError[512] = "";

// Creates a skeleton sprite on the heap and loads it from in-memory JSON and atlas bytes plus an
// array of `count` textures. The pointer is returned whatever the load did, so the load's outcome
// is read afterwards through IsLoaded. The caller owns the object and releases it through
// FreeSkeleton.
CSkeletonSprite* LoadFromGameData(const uint8_t* json, uint32_t json_length, const uint8_t* atlas,
                                  uint32_t atlas_length, const SkeletonTexture* textures,
                                  int32_t count) {
  auto* skeleton = new CSkeletonSprite();
  skeleton->LoadFromGameData(json, json_length, atlas, atlas_length, textures, count);
  return skeleton;
}

// Same as LoadFromGameData, but with a single texture given as raw bytes, their byte size and the
// image's pixel width and height.
CSkeletonSprite* LoadFromGameDataSingle(const uint8_t* json, uint32_t json_length,
                                        const uint8_t* atlas, uint32_t atlas_length,
                                        const uint8_t* texture, uint32_t size, int32_t width,
                                        int32_t height) {
  auto* skeleton = new CSkeletonSprite();
  skeleton->LoadFromGameDataSingle(json, json_length, atlas, atlas_length, texture, size, width,
                                   height);
  return skeleton;
}

// Loads from a path rather than from memory; the ownership and the unreported outcome are as for
// LoadFromGameData.
CSkeletonSprite* LoadFile(const char* path) {
  auto* skeleton = new CSkeletonSprite();
  skeleton->Load(path);
  return skeleton;
}

// The skeleton must not be null; there is no check here.
bool IsLoaded(const CSkeletonSprite* skeleton) { return skeleton->IsLoaded(); }


// Deleting a null pointer is a no-op in C++, so a failed or absent sprite can be passed.
void FreeSkeleton(CSkeletonSprite* skeleton) { delete skeleton; }

// Gives the length in seconds of the first animation, or 0 when there is no data or no animation.
// DrawSpriteAt multiplies this by a playback speed to get the length in frames.
float FirstAnimationDuration(const CSkeletonSprite* skeleton) {
  const sk::SkeletonData* data = skeleton->skeleton_data;
  return data == nullptr || data->animations.empty() ? 0.0f : data->animations.front()->duration;
}

// Shared lookup for the page queries: null when the index does not resolve or the sprite carries
// no skeleton.
const CSkeletonSprite* SpriteSkeleton(int32_t sprite) {
  const CSprite* s = Sprite_Get(sprite);
  return s != nullptr ? s->skeleton : nullptr;
}

// A sprite without a skeleton reports 0 pages.
int32_t PageCount(int32_t sprite) {
  const CSkeletonSprite* skeleton = SpriteSkeleton(sprite);
  return skeleton != nullptr ? skeleton->GetAtlasPageCount() : 0;
}

// Gives -1 when there is no skeleton; `page` is passed on without a range check here.
int32_t PageTexture(int32_t sprite, int32_t page) {
  const CSkeletonSprite* skeleton = SpriteSkeleton(sprite);
  return skeleton != nullptr ? skeleton->GetAtlasPageTexture(page) : -1;
}

void ReleaseState(CInstance* instance) {
  delete instance->skeleton;
  // Clearing the pointer after the delete makes Skeleton_InstanceState build a fresh state on the
  // next request instead of returning freed memory.
  instance->skeleton = nullptr;
}

// Drops any existing state and rebuilds it from the source's. The source must already have a
// state, because CopyFrom reads its members straight away.
void CopyState(CInstance* instance, const CInstance* source) {
  ReleaseState(instance);
  instance->skeleton = new CSkeletonInstance();
  instance->skeleton->CopyFrom(source->skeleton);
}

// Returns false when the instance's sprite is not of skeleton kind, so the caller can count frames
// another way. Otherwise it writes track 0's length in frames (rate × seconds), or 0 when no state
// can be made. Skeleton_InstanceState may allocate a state as a side effect.
bool InstanceFrameCount(CInstance* instance, float* count) {
  const CSprite* sprite = Sprite_Get(instance->sprite_index);
  if (sprite == nullptr || sprite->kind != SPRITE_KIND_SKELETON) return false;
  const CSkeletonInstance* state = Skeleton_InstanceState(instance);
  *count = state != nullptr ? state->GetAnimationFrameCount(sprite, 0) : 0.0f;
  return true;
}

// Rescales the stored frame and truncates toward zero, so frame 7 with a ratio of 0.5 becomes 3.
// An instance without a state is left alone, and no state is created for it.
void ScaleFrame(CInstance* instance, float ratio) {
  if (instance->skeleton != nullptr) {
    instance->skeleton->frame = std::trunc(ratio * instance->skeleton->frame);
  }
}

// The same count as InstanceFrameCount, but keyed by sprite index. A skeleton-kind sprite with no
// loaded skeleton counts as 1 frame.
bool SpriteFrameCount(int32_t index, float* count) {
  const CSprite* sprite = Sprite_Get(index);
  if (sprite == nullptr || sprite->kind != SPRITE_KIND_SKELETON) return false;
  if (sprite->skeleton == nullptr) {
    *count = 1.0f;
    return true;
  }
  // A state of its own, on the first animation.
  CSkeletonInstance state;
  // The state lives on the stack and is freed by its destructor on return, so the count touches no
  // instance. Init runs Setup, which puts the first animation on track 0; that is the track
  // counted below.
  state.Init(sprite->skeleton->skeleton_data);
  *count = state.GetAnimationFrameCount(sprite, 0);
  return true;
}

// The instance's current skeleton while its box is taken, so that its
// Animation Update event reaches it.
bool BoundingBox(CInstance* instance, int32_t box[4]) {
  // This may create the instance's state lazily.
  CSkeletonInstance* state = Skeleton_InstanceState(instance);
  if (state == nullptr) return false;
  // The previous value is saved and restored rather than cleared, so a nested call leaves the
  // outer instance current.
  CInstance* saved = SkeletonCurrentInstance;
  SkeletonCurrentInstance = instance;
  const bool found = state->GetBoundingBox(box, instance->image_index, instance->x, instance->y,
                                           instance->image_xscale, instance->image_yscale,
                                           instance->image_angle);
  SkeletonCurrentInstance = saved;
  return found;
}

// Tests a room point against the skeleton posed with the instance's image_index, position, scales
// and angle. Without a state the result is false.
bool CollidePoint(CInstance* i, float px, float py) {
  CSkeletonInstance* state = Skeleton_InstanceState(i);
  return state != nullptr && state->CollidePoint(i->image_index, i->x, i->y, i->image_xscale,
                                                 i->image_yscale, i->image_angle, px, py);
}

// Line test against the posed skeleton; false without a state.
bool CollideLine(CInstance* i, float x1, float y1, float x2, float y2) {
  CSkeletonInstance* state = Skeleton_InstanceState(i);
  return state != nullptr && state->CollideLine(i->image_index, i->x, i->y, i->image_xscale,
                                                i->image_yscale, i->image_angle, x1, y1, x2, y2);
}

// Rectangle test against the posed skeleton; false without a state.
bool CollideRectangle(CInstance* i, float x1, float y1, float x2, float y2) {
  CSkeletonInstance* state = Skeleton_InstanceState(i);
  return state != nullptr &&
         state->CollideRectangle(i->image_index, i->x, i->y, i->image_xscale, i->image_yscale,
                                 i->image_angle, x1, y1, x2, y2);
}

// Tests the ellipse inscribed in the given integer box; false without a state.
bool CollideEllipse(CInstance* i, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  CSkeletonInstance* state = Skeleton_InstanceState(i);
  return state != nullptr &&
         state->CollideEllipse(i->image_index, i->x, i->y, i->image_xscale, i->image_yscale,
                               i->image_angle, left, top, right, bottom);
}

// Both instances need a skeleton state, and each is posed with its own frame and transform before
// the test.
bool CollideSkeleton(CInstance* a, CInstance* b) {
  CSkeletonInstance* state = Skeleton_InstanceState(a);
  CSkeletonInstance* other = Skeleton_InstanceState(b);
  return state != nullptr && other != nullptr &&
         state->CollideSkeleton(a->image_index, a->x, a->y, a->image_xscale, a->image_yscale,
                                a->image_angle, other, b->image_index, b->x, b->y,
                                b->image_xscale, b->image_yscale, b->image_angle);
}

// Only `a` is tested by its skeleton. `b` is represented by its mask sprite and its current
// bounding box, and the result is false when b's mask index does not resolve to a sprite.
bool CollideMask(CInstance* a, CInstance* b) {
  CSkeletonInstance* state = Skeleton_InstanceState(a);
  CSprite* sprite = Sprite_Get(b->MaskSpriteIndex());
  if (state == nullptr || sprite == nullptr) return false;
  // The box order is left, top, right, bottom, taken from b's current bbox fields.
  const int32_t box[4] = {b->bbox_left, b->bbox_top, b->bbox_right, b->bbox_bottom};
  return state->CollideMask(a->image_index, a->x, a->y, a->image_xscale, a->image_yscale,
                            a->image_angle, box, b->image_index, b->x, b->y, b->image_xscale,
                            b->image_yscale, b->image_angle, sprite);
}

void FindSlots(CSprite* sprite, CInstance* instance, float frame, float x, float y, float xscale,
               float yscale, float angle, float px, float py, int32_t list) {
  // The hit test runs on the sprite's own skeleton with no state pointers, so it uses the sprite's
  // data at `frame` rather than any instance's pose. The hits go to the handle `list`.
  if (sprite->skeleton == nullptr) return;
  sprite->skeleton->FindSlotsAtPoint(instance, nullptr, nullptr, frame, x, y, xscale, yscale,
                                     angle, px, py, list);
}

// The frame position of a sprite's draw: within the instance's own
// animation when the instance being drawn has a state; otherwise within
// the first animation at the sprite's playback speed, scaled by the game's
// rate.
void DrawSpriteAt(CSprite* sprite, float frame, float x, float y, float xscale, float yscale,
                  float angle, uint32_t colour, float alpha) {
  if (sprite->skeleton == nullptr) return;
  // An instance is current only while a caller such as BoundingBox has set
  // SkeletonCurrentInstance; in any other case the sprite path below is used.
  CInstance* owner = SkeletonCurrentInstance;
  const CSkeletonInstance* state = owner != nullptr ? Skeleton_InstanceState(owner) : nullptr;
  float position = frame;
  if (state != nullptr) {
    // The frame wraps into the state's track 0 length: with 60 frames, frame 75 becomes 15.
    position = Math_FModPositive(frame, state->GetAnimationFrameCount(sprite, 0));
  } else {
    const double rate = Skeleton_FrameRate(nullptr);
    // When playback_speed_kind is 1 the timer's rate is used as the speed; otherwise the sprite's
    // own playback_speed is used.
    const double speed = sprite->playback_speed_kind == 1 ? rate : sprite->playback_speed;
    const float length = float(speed * FirstAnimationDuration(sprite->skeleton));
    // Traced: rate 30 and kind 1 give speed 30; with a 2 s first animation the length is 60, and
    // frame 75 wraps to 15. A zero length leaves the frame unwrapped.
    if (length > 0.0f) position = Math_FModPositive(frame, length);
    // The wrapped position is then multiplied by the rate, so the 15 above becomes 450.
    position = float(position * rate);
  }
  Skeleton_DrawSprite(sprite, position, x, y, xscale, yscale, angle, colour, alpha);
}

}  // namespace

void Skeleton_InstallServices() {
  // Aggregate initialisation assigns by position, so the order of each braced list must match the
  // member order of the table's type.
  g_SkeletonSpriteServices = {LoadFromGameData,   LoadFromGameDataSingle,
                              LoadFile,           IsLoaded,
                              Skeleton_LastError, Skeleton_SetLastError,
                              FreeSkeleton,       DrawSpriteAt,
                              FindSlots,          PageCount,
                              PageTexture};
  g_InstanceSkeletonServices = {ReleaseState,     Skeleton_InstanceState, CopyState,
                                InstanceFrameCount, ScaleFrame,           SpriteFrameCount,
                                BoundingBox,      CollidePoint,           CollideLine,
                                CollideRectangle, CollideEllipse,         CollideSkeleton,
                                CollideMask};
}

// Returns the buffer itself, which stays empty until Skeleton_SetLastError first stores text.
const char* Skeleton_LastError() { return g_LastError; }

void Skeleton_SetLastError(const char* text) {
  // Null is stored as empty. At most 511 characters are copied, so a 600-character text keeps its
  // first 511.
  std::strncpy(g_LastError, text != nullptr ? text : "", sizeof g_LastError - 1);
  // strncpy does not terminate a text that fills the room, so the last byte is always set.
  g_LastError[sizeof g_LastError - 1] = '\0';
}

// Builds the state lazily on the first request, from the skeleton data of the instance's current
// sprite. Once built it is returned as is, even if the sprite changes later. The instance owns the
// state until ReleaseState, and the result is null when the sprite is missing or has no skeleton.
CSkeletonInstance* Skeleton_InstanceState(CInstance* instance) {
  if (instance->skeleton != nullptr) return instance->skeleton;
  const CSprite* sprite = Sprite_Get(instance->sprite_index);
  if (sprite == nullptr || sprite->skeleton == nullptr) return nullptr;
  instance->skeleton = new CSkeletonInstance();
  instance->skeleton->Init(sprite->skeleton->skeleton_data);
  return instance->skeleton;
}
