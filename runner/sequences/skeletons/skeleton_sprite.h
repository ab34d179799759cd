// Skeletal sprites: a sprite's skeleton data and atlas (`CSkeletonSprite`),
// loaded from a ".json" file or the data file, and the per-instance
// skeleton state (`CSkeletonInstance`): animations, mixes, frames counted
// by the engine, posing with the Animation Update and Animation Event
// events, bones, attachments, slot colours, drawing and precise
// collisions. The work on the model is the skeletal runtime's
// (skeleton_runtime.h).
#pragma once

#include <cstdint>
#include <vector>

#include "runner/sequences/skeletons/skeleton_runtime.h"

class CInstance;
class CSprite;
struct SkeletonTexture;

class CSkeletonSprite {
 public:
  CSkeletonSprite() = default;
  ~CSkeletonSprite();
  CSkeletonSprite(const CSkeletonSprite&) = delete;
  CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

  // A ".json" path: the atlas and JSON beside it, from the bundle, else the
  // save area.
  void Load(const char* path);
  // The texts as the data file holds them (scrambled; copied here) and the
  // embedded textures, which the atlas pages take in order.
  void LoadFromGameData(const uint8_t* json, uint32_t json_length, const uint8_t* atlas,
                        uint32_t atlas_length, const SkeletonTexture* textures, int32_t count);
  void LoadFromGameDataSingle(const uint8_t* json, uint32_t json_length, const uint8_t* atlas,
                              uint32_t atlas_length, const uint8_t* texture, uint32_t size,
                              int32_t width, int32_t height);
  void Free();
  bool IsLoaded() const { return json != nullptr && skeleton_data != nullptr && atlas != nullptr; }

  int32_t GetAtlasPageCount() const;
  int32_t GetAtlasPageTexture(int32_t page) const;
  void ListAnimations(int32_t list) const;
  void ListBones(int32_t list) const;
  void ListSkins(int32_t list) const;
  void ListSlotNames(int32_t list) const;
  void ListSlotData(int32_t list) const;

  void DrawSkeleton(const char* animation, const char* skin, float frame, float x, float y,
                    float xscale, float yscale, float angle, uint32_t colour, float alpha,
                    CInstance* instance);
  void DrawInstance(class CSkeletonInstance* source, const char* animation, const char* skin,
                    float frame, float x, float y, float xscale, float yscale, float angle,
                    uint32_t colour, float alpha);
  void DrawAtTime(const char* animation, const char* skin, float time, float x, float y,
                  float xscale, float yscale, float angle, uint32_t colour, float alpha);
  void DrawCollision(const char* animation, float frame, float x, float y, float xscale,
                     float yscale, float angle, CSprite* sprite);
  // Clears the list, then adds the names of the slots under the point,
  // topmost first.
  void FindSlotsAtPoint(CInstance* instance, const char* animation, const char* skin,
                        float frame, float x, float y, float xscale, float yscale, float angle,
                        float px, float py, int32_t list);

  sk::SkeletonJson* json = nullptr;
  sk::SkeletonData* skeleton_data = nullptr;
  sk::Atlas* atlas = nullptr;
  sk::SkeletonClipping* clipper = nullptr;

 private:
  void LoadTexts(std::vector<uint8_t>& json_text, std::vector<uint8_t>& atlas_text,
                 const char* directory, bool report);
};

struct CustomAttachment {
  sk::RegionAttachment* attachment;
  sk::Atlas* atlas;
};

class CSkeletonInstance {
 public:
  CSkeletonInstance() = default;
  ~CSkeletonInstance();
  CSkeletonInstance(const CSkeletonInstance&) = delete;
  CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

  void Init(const sk::SkeletonData* data);
  void Setup(const sk::SkeletonData* data);
  void CopyFrom(const CSkeletonInstance* source);
  void Free();

  bool SelectAnimation(const char* name);
  bool SetAnimationOnTrack(const char* name, int32_t track);
  const char* GetAnimationName(int32_t track) const;
  void ClearTrack(int32_t track);
  void SetMix(const char* from, const char* to, float duration);
  float GetAnimationFrameCount(const CSprite* sprite, int32_t track) const;
  float GetAnimationFrame(int32_t track) const;
  void SetAnimationFrame(int32_t track, float frame);
  float GetAnimationDuration(const char* name) const;
  int32_t GetAnimationFrames(const char* name) const;
  // r × the time of each key named `event` of the animation's first event
  // timeline, in key order; empty (with a warning) when there is none.
  std::vector<float> GetEventFrames(const char* animation, const char* event) const;
  const char* GetSkinName() const;
  void SetSkin(const char* name);
  void Pose(float frame, float x, float y, float xscale, float yscale, float angle,
            CInstance* owner, const CSprite* sprite);
  void PoseAtTime(float time, float x, float y, float xscale, float yscale, float angle);

  bool GetBoneData(const char* bone, int32_t map) const;
  bool GetBoneState(const char* bone, int32_t map) const;
  bool SetBoneData(const char* bone, int32_t map);
  bool SetBoneState(const char* bone, int32_t map);
  const char* GetSlotAttachment(const char* slot) const;
  void SetAttachment(const char* slot, const char* name, bool custom_only);
  const char* FindAttachment(const char* slot, const char* name) const;
  sk::RegionAttachment* CreateRegionAttachment(const char* name, const char* page_name,
                                               int32_t texture, int32_t texture_width,
                                               int32_t texture_height, int32_t width,
                                               int32_t height, const float uv[4]);
  void CopyCustomAttachment(const sk::RegionAttachment* source);
  uint32_t GetSlotColour(const char* slot) const;
  float GetSlotAlpha(const char* slot) const;
  void SetSlotColour(const char* slot, uint32_t colour);
  void SetSlotAlpha(const char* slot, float alpha);
  void ListSlots(int32_t list) const;

  bool GetBoundingBox(int32_t out[4], float frame, float x, float y, float xscale, float yscale,
                      float angle);
  bool GetMinMax(float out[4]);
  int32_t GetBoundsCount();
  bool GetBoundsPolygon(int32_t index, const char** name, int32_t* points,
                        std::vector<float>* coordinates);

  bool CollidePoint(float frame, float x, float y, float xscale, float yscale, float angle,
                    float px, float py);
  bool CollideLine(float frame, float x, float y, float xscale, float yscale, float angle,
                   float x1, float y1, float x2, float y2);
  bool CollideRectangle(float frame, float x, float y, float xscale, float yscale, float angle,
                        float x1, float y1, float x2, float y2);
  bool CollideEllipse(float frame, float x, float y, float xscale, float yscale, float angle,
                      int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  bool CollideSkeleton(float frame, float x, float y, float xscale, float yscale, float angle,
                       CSkeletonInstance* other, float other_frame, float ox, float oy,
                       float oxscale, float oyscale, float oangle);
  bool CollideMask(float frame, float x, float y, float xscale, float yscale, float angle,
                   const int32_t box[4], float image, float ox, float oy, float oxscale,
                   float oyscale, float oangle, CSprite* sprite);

  float frame = 0.0f;
  int32_t step_direction = 0;
  bool draw_collision = false;
  bool dirty = false;
  float base_scale_x = 1.0f;
  float base_scale_y = 1.0f;
  std::vector<CustomAttachment> custom_attachments;
  sk::Skeleton* skeleton = nullptr;
  sk::SkeletonBounds* bounds = nullptr;
  sk::Animation* current_animation = nullptr;
  sk::AnimationState* animation_state = nullptr;
  sk::AnimationStateData* animation_state_data = nullptr;
  const sk::SkeletonData* skeleton_data = nullptr;

 private:
  // Sets the animation looping on track 0; frame 0 when it mixes from
  // nothing. True when it mixes.
  bool StartOnTrackZero(sk::Animation* animation);
  void PoseForTest(float frame, float x, float y, float xscale, float yscale, float angle);
};

// The rate that turns the runtime's seconds into the engine's frames: the
// room speed (30 without a room) for games without the newer-runtime flag;
// with it the sprite's playback speed unless its speed is per game frame,
// else the frame timer's rate.
double Skeleton_FrameRate(const CSprite* sprite);

// Draws a posed skeleton with a packed colour (red low) and an alpha.
void Skeleton_Draw(CSkeletonSprite* sprite, sk::Skeleton* skeleton, uint32_t colour,
                   float alpha);
void Skeleton_DrawBounds(sk::SkeletonBounds* bounds);
void Skeleton_DrawSprite(CSprite* sprite, float frame, float x, float y, float xscale,
                         float yscale, float angle, uint32_t colour, float alpha);
// A region attachment made from a sprite's frame on the instance's
// skeleton; false (reported) for a sprite without page entries.
bool Skeleton_CreateAttachmentFromSprite(CSkeletonInstance* instance, const char* name,
                                         CSprite* sprite, int32_t image, float xo, float yo,
                                         float xscale, float yscale, float rotation,
                                         uint32_t colour, float alpha);
// The engine's listener of every animation state it creates.
void Skeleton_AnimationListener(sk::AnimationState* state, int32_t type, sk::TrackEntry* entry,
                                sk::Event* event);
// The world vertex scratch, grown to the next power of two of the need.
float* Skeleton_GetVertexScratch(int32_t floats);

// The skeletal sprites' last error: the runtime's text of the last load
// that failed, or what the sprite loader put there. Replacing it cuts the
// text to the room the error text has.
const char* Skeleton_LastError();
void Skeleton_SetLastError(const char* text);

// The instance's own skeleton state, made on first use when its sprite is
// a skeletal sprite that loaded; null otherwise.
CSkeletonInstance* Skeleton_InstanceState(CInstance* instance);

// The skeletal sprites' entries in the sprites' table; the tint-black
// cache and scratch released.
void Skeleton_InstallServices();
void Skeleton_Reset();
