// A scripted skeletal runtime for tests: skeleton data built from a small
// table (bones; slots; region, mesh and bounding-box attachments with fixed
// vertices that move with their bone; animations with durations and event
// keys) instead of parsed texts, which it records. Installing it replaces
// the absent runtime until the guard ends.
#pragma once

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "runner/sequences/skeletons/skeleton_runtime.h"

struct FakeBone {
  std::string name;
  int32_t parent = -1;
  float x = 0.0f, y = 0.0f, rotation = 0.0f, scale_x = 1.0f, scale_y = 1.0f, length = 0.0f;
};

struct FakeAttachment {
  std::string skin;
  int32_t slot = 0;
  std::string name;
  sk::AttachmentType type = sk::ATTACHMENT_REGION;
  // Relative to the slot's bone: four corners for regions.
  std::vector<float> vertices;
  std::vector<uint16_t> triangles;  // meshes
  sk::Color color;
  int32_t page = 0;  // the atlas region (one per page) it draws from
};

struct FakeSlot {
  std::string name;
  int32_t bone = 0;
  std::string attachment;  // setup pose
  int32_t blend_mode = 0;
  sk::Color color;
  bool has_dark = false;
  sk::Color dark{0.0f, 0.0f, 0.0f, 1.0f};
};

struct FakeEventKey {
  std::string name;
  float time = 0.0f;
  int32_t int_value = 0;
  float float_value = 0.0f;
  std::string string_value;
};

struct FakeAnimation {
  std::string name;
  float duration = 1.0f;
  // Each inner list is one event timeline, after one timeline of another
  // type.
  std::vector<std::vector<FakeEventKey>> event_timelines;
};

struct FakeSkeletonTable {
  std::vector<FakeBone> bones;
  std::vector<FakeSlot> slots;
  std::vector<std::string> skins;  // the first is the default skin
  std::vector<FakeAttachment> attachments;
  std::vector<FakeAnimation> animations;
  std::vector<std::string> events;
  int32_t pages = 1;
};

class FakeSkeletonRuntime : public sk::Runtime {
 public:
  explicit FakeSkeletonRuntime(FakeSkeletonTable table);
  ~FakeSkeletonRuntime() override;

  const char* LastError() const override { return error_.c_str(); }
  sk::Atlas* AtlasCreate(const char* text, int32_t length, const char* directory) override;
  sk::Atlas* AtlasCreateEmpty() override;
  sk::AtlasPage* AtlasPageCreate(sk::Atlas* atlas, const char* name) override;
  sk::AtlasRegion* AtlasRegionCreate(sk::Atlas* atlas, sk::AtlasPage* page) override;
  void AtlasDispose(sk::Atlas* atlas) override;
  sk::SkeletonJson* JsonCreate(sk::Atlas* atlas) override;
  sk::SkeletonData* JsonReadSkeletonData(sk::SkeletonJson* json, const char* text) override;
  void JsonDispose(sk::SkeletonJson* json) override;
  void SkeletonDataDispose(sk::SkeletonData* data) override;
  sk::Skeleton* SkeletonCreate(const sk::SkeletonData* data) override;
  void SkeletonDispose(sk::Skeleton* skeleton) override;
  bool SkeletonSetSkinByName(sk::Skeleton* skeleton, const char* name) override;
  void SkeletonSetSlotsToSetupPose(sk::Skeleton* skeleton) override;
  void SkeletonUpdateWorldTransform(sk::Skeleton* skeleton) override;
  sk::Attachment* SkinGetAttachment(const sk::Skin* skin, int32_t slot, const char* name) override;
  void BoneSetYDown(bool down) override { y_down = down; }
  float BoneWorldRotationX(const sk::Bone* bone) override { return bone->rotation; }
  float BoneWorldRotationY(const sk::Bone* bone) override { return bone->rotation + 90.0f; }
  float BoneWorldScaleX(const sk::Bone* bone) override { return bone->scale_x; }
  float BoneWorldScaleY(const sk::Bone* bone) override { return bone->scale_y; }
  sk::AnimationStateData* StateDataCreate(const sk::SkeletonData* data) override;
  void StateDataSetMix(sk::AnimationStateData* data, const char* from, const char* to,
                       float duration) override;
  void StateDataDispose(sk::AnimationStateData* data) override { delete data; }
  sk::AnimationState* StateCreate(sk::AnimationStateData* data) override;
  void StateDispose(sk::AnimationState* state) override;
  sk::TrackEntry* StateSetAnimation(sk::AnimationState* state, int32_t track,
                                    sk::Animation* animation, bool loop) override;
  void StateClearTrack(sk::AnimationState* state, int32_t track) override;
  void StateUpdate(sk::AnimationState* state, float delta) override;
  void StateApply(sk::AnimationState* state, sk::Skeleton* skeleton) override;
  sk::SkeletonBounds* BoundsCreate() override { return new sk::SkeletonBounds(); }
  void BoundsUpdate(sk::SkeletonBounds* bounds, sk::Skeleton* skeleton, bool box) override;
  sk::BoundingBoxAttachment* BoundsContainsPoint(sk::SkeletonBounds* bounds, float x,
                                                 float y) override;
  sk::BoundingBoxAttachment* BoundsIntersectsSegment(sk::SkeletonBounds* bounds, float x1,
                                                     float y1, float x2, float y2) override;
  void BoundsDispose(sk::SkeletonBounds* bounds) override { delete bounds; }
  void RegionComputeWorldVertices(sk::RegionAttachment* region, sk::Bone* bone,
                                  float* out) override;
  void RegionUpdateOffset(sk::RegionAttachment* region) override;
  void VertexComputeWorldVertices(sk::VertexAttachment* attachment, sk::Slot* slot, int32_t count,
                                  float* out) override;
  sk::RegionAttachment* CreateRegionAttachment(sk::Atlas* atlas, sk::Skin* skin, const char* name,
                                               const char* path) override;
  void AttachmentDispose(sk::Attachment* attachment) override;
  sk::SkeletonClipping* ClippingCreate() override { return new sk::SkeletonClipping(); }
  void ClipStart(sk::SkeletonClipping*, sk::Slot*, sk::ClippingAttachment*) override {
    clipping_ = true;
  }
  bool IsClipping(sk::SkeletonClipping*) override { return clipping_; }
  void ClipTriangles(sk::SkeletonClipping* clipper, const float* vertices, int32_t vertex_floats,
                     const uint16_t* triangles, int32_t triangle_count,
                     const float* uvs) override;
  void ClipEndSlot(sk::SkeletonClipping*, sk::Slot*) override {}
  void ClipEnd(sk::SkeletonClipping*) override { clipping_ = false; }
  void ClippingDispose(sk::SkeletonClipping* clipper) override { delete clipper; }

  // What the loads were given, unscrambled.
  std::vector<std::string> atlas_texts;
  std::vector<std::string> json_texts;
  std::vector<std::string> atlas_directories;
  // Every state update's delta, and the number of applies.
  std::vector<float> updates;
  int32_t applies = 0;
  bool y_down = false;
  // A JSON text equal to this is refused with an error text.
  std::string refused_json = "refuse";
  int32_t live_objects = 0;
  // Skeletons disposed after the data they were made from (a real runtime
  // may read the data while disposing them).
  int32_t skeletons_outliving_data = 0;

 private:
  FakeSkeletonTable table_;
  std::string error_ = "fake runtime: nothing failed";
  bool clipping_ = false;
  // Attachments of each data: (skin, slot, name) -> attachment.
  std::map<const sk::SkeletonData*, std::map<std::tuple<const sk::Skin*, int32_t, std::string>,
                                             sk::Attachment*>>
      skins_;
  // Local vertices of mesh and bounding-box attachments.
  std::map<const sk::Attachment*, std::vector<float>> vertices_;
  std::set<sk::TrackEntry*> entries_;
  std::set<const sk::SkeletonData*> datas_;
  // The atlas each reader was made over: attachments take its regions.
  std::map<const sk::SkeletonJson*, sk::Atlas*> atlases_;
};

// Installs the fake for a scope and restores the absent runtime after.
class ScopedSkeletonRuntime {
 public:
  explicit ScopedSkeletonRuntime(sk::Runtime* runtime) { Skeleton_SetRuntime(runtime); }
  ~ScopedSkeletonRuntime() { Skeleton_SetRuntime(nullptr); }
  ScopedSkeletonRuntime(const ScopedSkeletonRuntime&) = delete;
  ScopedSkeletonRuntime& operator=(const ScopedSkeletonRuntime&) = delete;
};

// A table of three bones (root, body under it, arm under body), three
// slots (a region "body" quad 0..10 x 0..20 on bone 1, a mesh "arm" on bone
// 2, a bounding box "hit" polygon 0..10 x 0..20 on bone 1), skins "default"
// and "alt", animations "walk" (1.5 s, events "step" at 0.5 and 1.0 in the
// first event timeline and "late" in a second one) and "run" (2 s).
FakeSkeletonTable FakeSkeleton_StandardTable();
