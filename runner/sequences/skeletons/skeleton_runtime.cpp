// The data look-ups and the absent back end: the one the runner ships, for
// a platform without a skeletal runtime. Its creates all fail, so no model
// record ever exists and the operations on records are never reached.
#include "runner/sequences/skeletons/skeleton_runtime.h"

#include <algorithm>
#include <cstring>

namespace sk {

// Linear search by exact name where the first match wins; a null data or null name gives null.
// FindBone and FindSlotIndex follow the same pattern.
Animation* FindAnimation(const SkeletonData* data, const char* name) {
  if (data == nullptr || name == nullptr) return nullptr;
  for (const auto& animation : data->animations) {
    if (animation->name == name) return animation.get();
  }
  return nullptr;
}

Bone* FindBone(const Skeleton* skeleton, const char* name) {
  if (skeleton == nullptr || name == nullptr) return nullptr;
  for (const auto& bone : skeleton->bones) {
    if (bone->data->name == name) return bone.get();
  }
  return nullptr;
}

// Returns the index into skeleton->slots, or -1 when the skeleton, the name or a match is missing.
// SetAttachment and FindAttachment rely on -1 for their early return.
int32_t FindSlotIndex(const Skeleton* skeleton, const char* name) {
  if (skeleton == nullptr || name == nullptr) return -1;
  for (size_t i = 0; i < skeleton->slots.size(); ++i) {
    if (skeleton->slots[i]->data->name == name) return int32_t(i);
  }
  return -1;
}

// Reuses FindSlotIndex's search, so the two always agree on which slot a name means.
Slot* FindSlot(const Skeleton* skeleton, const char* name) {
  const int32_t index = FindSlotIndex(skeleton, name);
  return index < 0 ? nullptr : skeleton->slots[size_t(index)].get();
}

// Clamps each of the four channels to 0..1 independently: (1.2, -0.1, 0.5, 1) becomes (1, 0, 0.5,
// 1).
Color Clamped(Color color) {
  auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
  return {unit(color.r), unit(color.g), unit(color.b), unit(color.a)};
}

}  // namespace sk

namespace {

// The text LastError returns for every failed create.
constexpr const char* kAbsent = "no skeletal animation runtime on this platform";

// The back end in place by default. Every create returns null and every dispose, update or mix
// call does nothing. Queries answer 0, false or null, so code that asks anyway still reads defined
// values.
class AbsentRuntime final : public sk::Runtime {
 public:
  const char* LastError() const override { return kAbsent; }
  sk::Atlas* AtlasCreate(const char*, int32_t, const char*) override { return nullptr; }
  sk::Atlas* AtlasCreateEmpty() override { return nullptr; }
  sk::AtlasPage* AtlasPageCreate(sk::Atlas*, const char*) override { return nullptr; }
  sk::AtlasRegion* AtlasRegionCreate(sk::Atlas*, sk::AtlasPage*) override { return nullptr; }
  void AtlasDispose(sk::Atlas*) override {}
  sk::SkeletonJson* JsonCreate(sk::Atlas*) override { return nullptr; }
  sk::SkeletonData* JsonReadSkeletonData(sk::SkeletonJson*, const char*) override {
    return nullptr;
  }
  void JsonDispose(sk::SkeletonJson*) override {}
  void SkeletonDataDispose(sk::SkeletonData*) override {}
  sk::Skeleton* SkeletonCreate(const sk::SkeletonData*) override { return nullptr; }
  void SkeletonDispose(sk::Skeleton*) override {}
  bool SkeletonSetSkinByName(sk::Skeleton*, const char*) override { return false; }
  void SkeletonSetSlotsToSetupPose(sk::Skeleton*) override {}
  void SkeletonUpdateWorldTransform(sk::Skeleton*) override {}
  sk::Attachment* SkinGetAttachment(const sk::Skin*, int32_t, const char*) override {
    return nullptr;
  }
  void BoneSetYDown(bool) override {}
  float BoneWorldRotationX(const sk::Bone*) override { return 0.0f; }
  float BoneWorldRotationY(const sk::Bone*) override { return 0.0f; }
  float BoneWorldScaleX(const sk::Bone*) override { return 0.0f; }
  float BoneWorldScaleY(const sk::Bone*) override { return 0.0f; }
  sk::AnimationStateData* StateDataCreate(const sk::SkeletonData*) override { return nullptr; }
  void StateDataSetMix(sk::AnimationStateData*, const char*, const char*, float) override {}
  void StateDataDispose(sk::AnimationStateData*) override {}
  sk::AnimationState* StateCreate(sk::AnimationStateData*) override { return nullptr; }
  void StateDispose(sk::AnimationState*) override {}
  sk::TrackEntry* StateSetAnimation(sk::AnimationState*, int32_t, sk::Animation*,
                                    bool) override {
    return nullptr;
  }
  void StateClearTrack(sk::AnimationState*, int32_t) override {}
  void StateUpdate(sk::AnimationState*, float) override {}
  void StateApply(sk::AnimationState*, sk::Skeleton*) override {}
  sk::SkeletonBounds* BoundsCreate() override { return nullptr; }
  void BoundsUpdate(sk::SkeletonBounds*, sk::Skeleton*, bool) override {}
  sk::BoundingBoxAttachment* BoundsContainsPoint(sk::SkeletonBounds*, float, float) override {
    return nullptr;
  }
  sk::BoundingBoxAttachment* BoundsIntersectsSegment(sk::SkeletonBounds*, float, float, float,
                                                     float) override {
    return nullptr;
  }
  void BoundsDispose(sk::SkeletonBounds*) override {}
  void RegionComputeWorldVertices(sk::RegionAttachment*, sk::Bone*, float* out) override {
    // Zero-fills the eight floats the interface promises, so a caller that reads them gets zeros
    // rather than stale memory.
    std::memset(out, 0, 8 * sizeof(float));
  }
  void RegionUpdateOffset(sk::RegionAttachment*) override {}
  void VertexComputeWorldVertices(sk::VertexAttachment*, sk::Slot*, int32_t count,
                                  float* out) override {
    // A zero or negative count writes nothing, so a negative value never reaches memset as a huge
    // size.
    if (count > 0) std::memset(out, 0, size_t(count) * sizeof(float));
  }
  sk::RegionAttachment* CreateRegionAttachment(sk::Atlas*, sk::Skin*, const char*,
                                               const char*) override {
    return nullptr;
  }
  void AttachmentDispose(sk::Attachment*) override {}
  sk::SkeletonClipping* ClippingCreate() override { return nullptr; }
  void ClipStart(sk::SkeletonClipping*, sk::Slot*, sk::ClippingAttachment*) override {}
  bool IsClipping(sk::SkeletonClipping*) override { return false; }
  void ClipTriangles(sk::SkeletonClipping*, const float*, int32_t, const uint16_t*, int32_t,
                     const float*) override {}
  void ClipEndSlot(sk::SkeletonClipping*, sk::Slot*) override {}
  void ClipEnd(sk::SkeletonClipping*) override {}
  void ClippingDispose(sk::SkeletonClipping*) override {}
};

// A static instance, so the fallback needs no allocation.
AbsentRuntime g_Absent;
// Starts on the absent back end, so Skeleton_Runtime never returns null even before any runtime is
// set.
sk::Runtime* g_Runtime = &g_Absent;

}  // namespace

sk::Runtime* Skeleton_Runtime() { return g_Runtime; }

void Skeleton_SetRuntime(sk::Runtime* runtime) {
  // Falling back to the absent back end keeps Skeleton_Runtime non-null. The callers in
  // skeleton_parts.cpp dereference its result without checking it.
  g_Runtime = runtime != nullptr ? runtime : &g_Absent;
}
