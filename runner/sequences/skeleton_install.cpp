// The skeletal sprites' entries in the sprites' tables.
#include "runner/instances/instance.h"
#include "runner/instances/skeleton_services.h"
#include "runner/sequences/skeleton_sprite.h"
#include "runner/sprites/sprite.h"
#include "runner/sprites/sprite_skeleton.h"
#include "runner/sprites/sprite_table.h"
#include "runner/sprites/texture_group.h"

namespace {

// The new skeleton is returned whatever the outcome of its load; the IsLoaded and LastError
// services are how a caller learns whether it loaded.
CSkeletonSprite* LoadFromGameData(const uint8_t* json, uint32_t json_length, const uint8_t* atlas,
                                  uint32_t atlas_length, const SkeletonTexture* textures,
                                  int32_t count) {
  auto* skeleton = new CSkeletonSprite();
  skeleton->LoadFromGameData(json, json_length, atlas, atlas_length, textures, count);
  return skeleton;
}

CSkeletonSprite* LoadFile(const char* path) {
  auto* skeleton = new CSkeletonSprite();
  skeleton->Load(path);
  return skeleton;
}

bool IsLoaded(const CSkeletonSprite* skeleton) { return skeleton->IsLoaded(); }

// The error comes from the shared skeleton runtime, not from a particular skeleton.
const char* LastError() { return Skeleton_Runtime()->LastError(); }

void FreeSkeleton(CSkeletonSprite* skeleton) { delete skeleton; }

float FirstAnimationDuration(const CSkeletonSprite* skeleton) {
  const sk::SkeletonData* data = skeleton->skeleton_data;
  // A skeleton with no data or no animations gets duration 0, which makes DrawSpriteAt skip its
  // wrap.
  return data == nullptr || data->animations.empty() ? 0.0f : data->animations.front()->duration;
}

// Null when the index names no sprite or the sprite has no skeleton. PageCount then answers 0 and
// PageTexture -1.
const CSkeletonSprite* SpriteSkeleton(int32_t sprite) {
  const CSprite* s = Sprite_Get(sprite);
  return s != nullptr ? s->skeleton : nullptr;
}

int32_t PageCount(int32_t sprite) {
  const CSkeletonSprite* skeleton = SpriteSkeleton(sprite);
  return skeleton != nullptr ? skeleton->GetAtlasPageCount() : 0;
}

int32_t PageTexture(int32_t sprite, int32_t page) {
  const CSkeletonSprite* skeleton = SpriteSkeleton(sprite);
  return skeleton != nullptr ? skeleton->GetAtlasPageTexture(page) : -1;
}

void ReleaseState(CInstance* instance) {
  // The field is cleared so that Skeleton_InstanceState builds a fresh state the next time it is
  // asked.
  delete instance->skeleton;
  instance->skeleton = nullptr;
}

// The frame position of a sprite's draw: within the instance's own
// animation when the instance being drawn has a state; otherwise within
// the first animation at the sprite's playback speed, scaled by the game's
// rate.
void DrawSpriteAt(CSprite* sprite, float frame, float x, float y, float xscale, float yscale,
                  float angle, uint32_t colour, float alpha) {
  if (sprite->skeleton == nullptr) return;
  CInstance* owner = SkeletonCurrentInstance;
  // Asking for the state may create one for the instance being drawn.
  const CSkeletonInstance* state = owner != nullptr ? Skeleton_InstanceState(owner) : nullptr;
  float position = frame;
  if (state != nullptr) {
    // The frame wraps into the frame count of track 0.
    position = Math_FModPositive(frame, state->GetAnimationFrameCount(sprite, 0));
  } else {
    const double rate = Skeleton_FrameRate(nullptr);
    // A playback_speed_kind of 1 uses the game's rate as the speed. With rate 30 and a
    // first-animation duration of 2, the length is 60, and frame 75 wraps to 15 before the rate is
    // applied.
    const double speed = sprite->playback_speed_kind == 1 ? rate : sprite->playback_speed;
    const float length = float(speed * FirstAnimationDuration(sprite->skeleton));
    // A zero length leaves the frame unwrapped.
    if (length > 0.0f) position = Math_FModPositive(frame, length);
    position = float(position * rate);
  }
  Skeleton_DrawSprite(sprite, position, x, y, xscale, yscale, angle, colour, alpha);
}

}  // namespace

void Skeleton_InstallServices() {
  // Installs the sprite-table services, the atlas lookups and the instance release hook in one
  // call.
  g_SkeletonSpriteServices = {LoadFromGameData, LoadFile, IsLoaded, LastError, FreeSkeleton,
                              DrawSpriteAt};
  g_SkeletonAtlas = {PageCount, PageTexture};
  g_InstanceSkeletonServices.release = ReleaseState;
}

CSkeletonInstance* Skeleton_InstanceState(CInstance* instance) {
  // An existing state is returned as is. Otherwise one is built from the skeleton data of the
  // instance's current sprite; an instance whose sprite has no skeleton gets null and no state.
  if (instance->skeleton != nullptr) return instance->skeleton;
  const CSprite* sprite = Sprite_Get(instance->sprite_index);
  if (sprite == nullptr || sprite->skeleton == nullptr) return nullptr;
  instance->skeleton = new CSkeletonInstance();
  instance->skeleton->Init(sprite->skeleton->skeleton_data);
  return instance->skeleton;
}
