// CSkeletonInstance: one instance's skeleton state: set-up and copying,
// animations on tracks and their mixes, the engine's frames over the
// runtime's seconds, posing with the Animation Update event, and the
// Animation Event delivered through async_load.
#include <cmath>
#include <cstdio>

#include "runner/base/console.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_lock.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_skeleton.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/sequences/skeletons/skeleton_sprite.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/instance.h"

namespace {

// The event group and numbers passed to Event_Perform for the Animation Update and Animation Event
// hooks.
constexpr int32_t kEventOther = 7;
constexpr int32_t kAnimationUpdate = 58;
constexpr int32_t kAnimationEvent = 59;

// The frame timer's (or room's) rate as a whole number, for the operations
// that take no sprite.
double WholeRate() { return std::trunc(Skeleton_FrameRate(nullptr)); }

// Bounds-checked read of a track slot: null for a missing state or an out-of-range index. A slot
// inside the range can itself be null.
const sk::TrackEntry* Track(const sk::AnimationState* state, int32_t track) {
  if (state == nullptr || track < 0 || size_t(track) >= state->tracks.size()) return nullptr;
  return state->tracks[size_t(track)];
}

// The event's own string wins when it has one, then the event data's string, then an empty text.
// The map is visible through g_AsyncLoad only while the event runs; afterwards it is destroyed
// under DsLock and g_AsyncLoad goes back to -1.
void OnAnimationEvent(int32_t track, const sk::Event* event) {
  const sk::EventData* data = event->data;
  const char* text = event->has_string           ? event->string_value.c_str()
                     : data != nullptr           ? data->string_value.c_str()
                                                 : "";
  // Five pairs: name, track, integer, float and string. Numeric pairs pass nullptr as their
  // string, and string pairs pass 0.0 as their number.
  const int32_t map = DsMap_CreateWithPairs(
      5, "name", 0.0, data != nullptr ? data->name.c_str() : "", "track", double(track), nullptr,
      "integer", double(event->int_value), nullptr, "float", double(event->float_value), nullptr,
      "string", 0.0, text);
  g_AsyncLoad = map;
  CInstance* self = SkeletonCurrentInstance;
  // The current instance is both self and other for the event, so this path needs
  // SkeletonCurrentInstance to be set.
  Event_Perform(self, self, kEventOther, kAnimationEvent);
  {
    DsLock lock;
    DsMap_Destroy(map);
  }
  g_AsyncLoad = -1;
}

}  // namespace

// This listener is installed by Setup. Everything except ANIMATION_EVENT is ignored, as is any
// event that arrives while no instance is current, since OnAnimationEvent performs the event on
// that instance. A missing entry reports track 0.
void Skeleton_AnimationListener(sk::AnimationState*, int32_t type, sk::TrackEntry* entry,
                                sk::Event* event) {
  if (type != sk::ANIMATION_EVENT || event == nullptr || SkeletonCurrentInstance == nullptr) {
    return;
  }
  OnAnimationEvent(entry != nullptr ? entry->track_index : 0, event);
}

CSkeletonInstance::~CSkeletonInstance() { Free(); }

// The animation state is disposed before the state data it was made from. skeleton_data is only
// referenced, never disposed. Every pointer is nulled afterwards, so calling Free again or calling
// Init is harmless.
void CSkeletonInstance::Free() {
  sk::Runtime* runtime = Skeleton_Runtime();
  if (animation_state != nullptr) runtime->StateDispose(animation_state);
  if (animation_state_data != nullptr) runtime->StateDataDispose(animation_state_data);
  if (skeleton != nullptr) runtime->SkeletonDispose(skeleton);
  if (bounds != nullptr) runtime->BoundsDispose(bounds);
  for (const CustomAttachment& custom : custom_attachments) {
    runtime->AttachmentDispose(custom.attachment);
    runtime->AtlasDispose(custom.atlas);
  }
  custom_attachments.clear();
  animation_state = nullptr;
  animation_state_data = nullptr;
  skeleton = nullptr;
  bounds = nullptr;
  current_animation = nullptr;
}

// Resets the instance to its defaults; with null data it stays empty, and every runtime member is
// null.
void CSkeletonInstance::Init(const sk::SkeletonData* data) {
  Free();
  frame = 0.0f;
  step_direction = 0;
  draw_collision = false;
  dirty = false;
  base_scale_x = 1.0f;
  base_scale_y = 1.0f;
  skeleton_data = nullptr;
  if (data != nullptr) Setup(data);
}

// Each creation step returns early on failure and leaves the later members null, which the other
// methods check before use.
void CSkeletonInstance::Setup(const sk::SkeletonData* data) {
  sk::Runtime* runtime = Skeleton_Runtime();
  skeleton_data = data;
  skeleton = runtime->SkeletonCreate(data);
  if (skeleton == nullptr) return;
  if (!skeleton->bones.empty()) {
    // The root bone's set-up scale is kept so Pose can multiply by it: a root scale of 0.5 and an
    // xscale of 2 give 1.
    base_scale_x = skeleton->bones.front()->scale_x;
    base_scale_y = skeleton->bones.front()->scale_y;
  }
  animation_state_data = runtime->StateDataCreate(data);
  if (animation_state_data == nullptr) return;
  animation_state = runtime->StateCreate(animation_state_data);
  if (animation_state == nullptr) return;
  animation_state->renderer_object = this;
  animation_state->listener = Skeleton_AnimationListener;
  // With a null name, SelectAnimation starts the first animation, looping on track 0.
  if (!data->animations.empty()) SelectAnimation(nullptr);
  if (data->default_skin != nullptr) {
    runtime->SkeletonSetSkinByName(skeleton, data->default_skin->name.c_str());
  }
  runtime->SkeletonSetSlotsToSetupPose(skeleton);
  bounds = runtime->BoundsCreate();
  // The box test asks whether the bounds held polygons at their last
  // update: the set-up pose is the first, so an instance that is never
  // drawn still has its skeleton's box rather than its sprite's.
  if (bounds != nullptr) {
    runtime->SkeletonUpdateWorldTransform(skeleton);
    runtime->BoundsUpdate(bounds, skeleton, true);
  }
}

// Sets the animation to loop on track 0 and records it as current. When the runtime gives the
// entry a nonzero mix duration, frame is kept so the blend continues and the result is true.
// Otherwise frame goes back to 0 and the result is false.
bool CSkeletonInstance::StartOnTrackZero(sk::Animation* animation) {
  const sk::TrackEntry* entry =
      Skeleton_Runtime()->StateSetAnimation(animation_state, 0, animation, true);
  current_animation = animation;
  if (entry == nullptr || entry->mix_duration == 0.0f) {
    frame = 0.0f;
    return false;
  }
  return true;
}

// Rebuilds the state from the source's data instead of sharing its runtime objects. The steps are:
// animation, skin and set-up pose, custom region attachments, slot attachments, mixes, then a pose
// at the source's frame and transform. The skin and set-up pose come first, so the slot
// attachments copied later override the skin's defaults.
void CSkeletonInstance::CopyFrom(const CSkeletonInstance* source) {
  sk::Runtime* runtime = Skeleton_Runtime();
  Init(nullptr);
  Setup(source->skeleton_data);
  if (skeleton == nullptr || animation_state == nullptr || source->skeleton == nullptr) return;
  const size_t tracks = source->animation_state != nullptr ? source->animation_state->tracks.size() : 0;
  for (size_t t = 0; t < tracks; ++t) {
    const sk::TrackEntry* entry = Track(source->animation_state, 0);
    sk::Animation* animation = nullptr;
    if (entry != nullptr && entry->animation != nullptr) {
      animation = sk::FindAnimation(skeleton_data, entry->animation->name.c_str());
    } else if (!skeleton_data->animations.empty()) {
      animation = skeleton_data->animations.front().get();
    }
    if (animation != nullptr) StartOnTrackZero(animation);
  }
  const sk::Skin* skin = source->skeleton->skin != nullptr ? source->skeleton->skin
                                                            : skeleton_data->default_skin;
  runtime->SkeletonSetSkinByName(skeleton, skin != nullptr ? skin->name.c_str() : nullptr);
  runtime->SkeletonSetSlotsToSetupPose(skeleton);
  for (const CustomAttachment& custom : source->custom_attachments) {
    // Only region-type custom attachments are copied.
    if (custom.attachment->type == sk::ATTACHMENT_REGION) CopyCustomAttachment(custom.attachment);
  }
  // Each slot mirrors the attachment the source currently shows; a slot with nothing shown is
  // cleared by passing null.
  for (const auto& slot_data : skeleton_data->slots) {
    const char* name = slot_data->name.c_str();
    const sk::Slot* shown = sk::FindSlot(source->skeleton, name);
    const bool has = shown != nullptr && shown->attachment != nullptr;
    SetAttachment(name, has ? shown->attachment->name.c_str() : nullptr, false);
  }
  if (source->animation_state_data != nullptr && animation_state_data != nullptr) {
    // Mixes are copied by animation name into this state's own mix data.
    for (const sk::Mix& mix : source->animation_state_data->mixes) {
      runtime->StateDataSetMix(animation_state_data, mix.from->name.c_str(), mix.to->name.c_str(),
                               mix.duration);
    }
  }
  draw_collision = source->draw_collision;
  skeleton->x = -source->skeleton->x;
  const sk::Bone* root =
      source->skeleton->bones.empty() ? nullptr : source->skeleton->bones.front().get();
  // Pose stores -angle in the root's rotation, so passing the negated source rotation reproduces
  // that rotation.
  Pose(source->frame, source->skeleton->x, source->skeleton->y,
       root != nullptr ? root->scale_x : 1.0f, root != nullptr ? root->scale_y : 1.0f,
       root != nullptr ? -root->rotation : 0.0f, nullptr, nullptr);
  // These are reset after Pose, so the copy starts with no step history and no pending re-pose.
  step_direction = 0;
  dirty = false;
}

// A null name picks the first animation. The result is false when there is no state, no match, or
// no mix; see StartOnTrackZero.
bool CSkeletonInstance::SelectAnimation(const char* name) {
  if (skeleton_data == nullptr || animation_state == nullptr) return false;
  sk::Animation* animation =
      name != nullptr ? sk::FindAnimation(skeleton_data, name)
                      : (skeleton_data->animations.empty() ? nullptr
                                                           : skeleton_data->animations.front().get());
  if (animation == nullptr) return false;
  return StartOnTrackZero(animation);
}

// Only track 0 falls back to the first animation for a null name. On any other track the animation
// is set and the call returns false, and frame and current_animation are left unchanged.
bool CSkeletonInstance::SetAnimationOnTrack(const char* name, int32_t track) {
  if (skeleton_data == nullptr || animation_state == nullptr || track < 0) return false;
  sk::Animation* animation = nullptr;
  if (name != nullptr) {
    animation = sk::FindAnimation(skeleton_data, name);
  } else if (track == 0 && !skeleton_data->animations.empty()) {
    animation = skeleton_data->animations.front().get();
  }
  if (animation == nullptr) return false;
  if (track != 0) {
    Skeleton_Runtime()->StateSetAnimation(animation_state, track, animation, true);
    return false;
  }
  return StartOnTrackZero(animation);
}

const char* CSkeletonInstance::GetAnimationName(int32_t track) const {
  const sk::TrackEntry* entry = Track(animation_state, track);
  // Gives an empty text for a missing track or a track with no animation.
  return entry != nullptr && entry->animation != nullptr ? entry->animation->name.c_str() : "";
}

// Indexes outside the current track list are ignored.
void CSkeletonInstance::ClearTrack(int32_t track) {
  if (animation_state == nullptr || track < 0 || size_t(track) >= animation_state->tracks.size()) {
    return;
  }
  Skeleton_Runtime()->StateClearTrack(animation_state, track);
}

// Both names must exist in the skeleton data; otherwise the call does nothing, silently.
void CSkeletonInstance::SetMix(const char* from, const char* to, float duration) {
  if (animation_state_data == nullptr || sk::FindAnimation(skeleton_data, from) == nullptr ||
      sk::FindAnimation(skeleton_data, to) == nullptr) {
    return;
  }
  Skeleton_Runtime()->StateDataSetMix(animation_state_data, from, to, duration);
}

// Frames = rate for the sprite × seconds of the track's animation, for example 30 × 2.5 = 75. The
// result is 0 for an empty track.
float CSkeletonInstance::GetAnimationFrameCount(const CSprite* sprite, int32_t track) const {
  const sk::TrackEntry* entry = Track(animation_state, track);
  if (entry == nullptr || entry->animation == nullptr) return 0.0f;
  return float(Skeleton_FrameRate(sprite) * entry->animation->duration);
}

// This uses the truncated rate. Example: rate 30, track_time 3.2 s and duration 2 s give 96
// wrapped into 60, which is 36.
float CSkeletonInstance::GetAnimationFrame(int32_t track) const {
  const sk::TrackEntry* entry = Track(animation_state, track);
  const double r = WholeRate();
  if (entry == nullptr || entry->animation == nullptr || r <= 0.0) return 0.0f;
  return Math_FModPositive(float(r * entry->track_time), float(r * entry->animation->duration));
}

// The inverse of GetAnimationFrame: value 75 with rate 30 and a 2 s animation wraps to 15 and
// becomes 0.5 s. A rate below 1 is rejected because it is the divisor.
void CSkeletonInstance::SetAnimationFrame(int32_t track, float value) {
  if (animation_state == nullptr || track < 0 || size_t(track) >= animation_state->tracks.size()) {
    return;
  }
  sk::TrackEntry* entry = animation_state->tracks[size_t(track)];
  const double r = WholeRate();
  if (entry == nullptr || entry->animation == nullptr || r < 1.0) return;
  entry->track_time =
      float(Math_FModPositive(value, float(r * entry->animation->duration)) / r);
  // Marks the state for re-posing, so the next Pose applies the new time even when its frame and
  // transform are unchanged.
  dirty = true;
}

// Returns seconds, not frames, and warns on the console when the name is unknown.
float CSkeletonInstance::GetAnimationDuration(const char* name) const {
  const sk::Animation* animation = sk::FindAnimation(skeleton_data, name);
  if (animation == nullptr) {
    DebugOutputConsole->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
    return 0.0f;
  }
  return animation->duration;
}

int32_t CSkeletonInstance::GetAnimationFrames(const char* name) const {
  const sk::Animation* animation = sk::FindAnimation(skeleton_data, name);
  if (animation == nullptr) {
    DebugOutputConsole->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
    return 0;
  }
  // Rounds to the nearest whole frame: rate 30 × 2.49 s = 74.7 gives 75.
  return int32_t(WholeRate() * animation->duration + 0.5);
}

std::vector<float> CSkeletonInstance::GetEventFrames(const char* animation_name,
                                                     const char* event) const {
  std::vector<float> frames;
  const sk::Animation* animation = sk::FindAnimation(skeleton_data, animation_name);
  if (animation == nullptr) {
    DebugOutputConsole->Output("WARNING: Could not find animation \"%s\"\n",
                               animation_name ? animation_name : "");
    return frames;
  }
  const sk::Timeline* events = nullptr;
  // Only the first event timeline of the animation is searched.
  for (const auto& timeline : animation->timelines) {
    if (timeline->type == sk::TIMELINE_EVENT) {
      events = timeline.get();
      break;
    }
  }
  if (events == nullptr) {
    DebugOutputConsole->Output("WARNING: Could not find any events in animation \"%s\"\n",
                               animation_name);
    return frames;
  }
  // Event times are converted with the untruncated rate, unlike GetAnimationFrames.
  const double r = Skeleton_FrameRate(nullptr);
  for (const sk::Event& key : events->events) {
    if (key.data != nullptr && event != nullptr && key.data->name == event) {
      // One entry for each key whose event data has the requested name, in timeline order.
      frames.push_back(float(r * key.time));
    }
  }
  if (frames.empty()) {
    DebugOutputConsole->Output("WARNING: Could not find event with name \"%s\" in animation \"%s\"\n",
                               event ? event : "", animation_name);
  }
  return frames;
}

const char* CSkeletonInstance::GetSkinName() const {
  return skeleton != nullptr && skeleton->skin != nullptr ? skeleton->skin->name.c_str() : "";
}

void CSkeletonInstance::SetSkin(const char* name) {
  if (skeleton == nullptr) return;
  // A null name selects the data's default skin.
  if (name == nullptr && skeleton_data->default_skin != nullptr) {
    name = skeleton_data->default_skin->name.c_str();
  }
  sk::Runtime* runtime = Skeleton_Runtime();
  runtime->SkeletonSetSkinByName(skeleton, name);
  // The slots return to the set-up pose, so the new skin's attachments are shown.
  runtime->SkeletonSetSlotsToSetupPose(skeleton);
}

// The scale is split into a sign, which flips the skeleton, and a magnitude, which goes on the
// root bone; the angle is negated for the root. When nothing changed and no owner is given, the
// call returns without work. With an owner, the Animation Update event still fires and the world
// transform is refreshed.
void CSkeletonInstance::Pose(float f, float x, float y, float xscale, float yscale, float angle,
                             CInstance* owner, const CSprite* sprite) {
  if (skeleton == nullptr) return;
  sk::Runtime* runtime = Skeleton_Runtime();
  const float sx = xscale * base_scale_x;
  const float sy = yscale * base_scale_y;
  const float sign_x = sx < 0.0f ? -1.0f : 1.0f;
  const float sign_y = sy < 0.0f ? -1.0f : 1.0f;
  const float size_x = std::fabs(sx);
  const float size_y = std::fabs(sy);
  const float a = -angle;
  sk::Bone* root = skeleton->bones.empty() ? nullptr : skeleton->bones.front().get();
  const bool stale = dirty || f != frame || x != skeleton->x || y != skeleton->y ||
                     sign_x != skeleton->scale_x || sign_y != skeleton->scale_y ||
                     (root != nullptr && (size_x != root->scale_x || size_y != root->scale_y ||
                                          a != root->rotation));
  if (!stale && owner == nullptr) return;
  if (stale) {
    if (animation_state != nullptr) {
      // Without an explicit sprite, the owner's sprite supplies the rate for the frame count.
      if (sprite == nullptr && owner != nullptr) sprite = Sprite_Get(owner->sprite_index);
      const float count = GetAnimationFrameCount(sprite, 0);
      if (count > 0.0f) {
        float g = Math_FModPositive(f, count);
        const float h = Math_FModPositive(frame, count);
        int32_t direction = 0;
        // A step is counted as a direction only when it is shorter than half the loop. With 60
        // frames, 10 to 12 is +1, but 59 to 0 gives 0.
        if (std::fabs(g - h) < count / 2.0f) direction = g > h ? 1 : g < h ? -1 : 0;
        // After a forward step, a new frame behind the old one is taken as a forward wrap: with 60
        // frames, 59 followed by 0 becomes 60, a step of 1.
        if (step_direction > 0 && h > g) g += count;
        // A drop of at least count − 1 frames, as from 59 to 0, is also taken as a forward wrap.
        if (h - g >= count - 1.0f) g += count;
        step_direction = direction;
        const float duration = current_animation != nullptr ? current_animation->duration : 0.0f;
        // Frames are converted to seconds of the current animation: with 60 frames over 2 s, a
        // step of 1 frame advances the state by 1/30 s.
        runtime->StateUpdate(animation_state, (g - h) / count * duration);
      }
      runtime->StateApply(animation_state, skeleton);
    }
    frame = f;
    skeleton->x = x;
    skeleton->y = y;
    skeleton->scale_x = sign_x;
    skeleton->scale_y = sign_y;
    if (root != nullptr) {
      root->scale_x = size_x;
      root->scale_y = size_y;
      root->rotation = a;
    }
    dirty = false;
  }
  // The event runs after the animation is applied but before the world transform, so bone changes
  // made in the event reach the transform and the bounds.
  if (owner != nullptr) Event_Perform(owner, owner, kEventOther, kAnimationUpdate);
  runtime->SkeletonUpdateWorldTransform(skeleton);
  if (bounds != nullptr) runtime->BoundsUpdate(bounds, skeleton, true);
}

// Converts seconds to a rounded frame: time 1.25 s, a 2 s duration and 60 frames give floor(37.5 +
// 0.5) = 38. The frame count comes from track 0's animation, and the duration from
// current_animation.
void CSkeletonInstance::PoseAtTime(float time, float x, float y, float xscale, float yscale,
                                   float angle) {
  const sk::TrackEntry* entry = Track(animation_state, 0);
  const float frames = entry != nullptr && entry->animation != nullptr
                           ? float(Skeleton_FrameRate(nullptr) * entry->animation->duration)
                           : 0.0f;
  const float duration = current_animation != nullptr ? current_animation->duration : 0.0f;
  const float at = duration > 0.0f ? std::floor(time / duration * frames + 0.5f) : 0.0f;
  Pose(at, x, y, xscale, yscale, angle, nullptr, nullptr);
}
