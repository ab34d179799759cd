// The skeletal runtime as the skeletal sprites drive it: the model it keeps
// (atlases, skeleton data, skeletons, animation states, bounds and
// attachments) as plain records the engine reads and writes, and the
// runtime's operations behind one interface. The runner ships the absent
// back end: this platform has no skeletal runtime, so every create fails
// with an error text naming it and nothing else is ever reached.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sk {

struct Color {
  float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

struct AtlasPage {
  std::string name;
  int32_t width = 0;
  int32_t height = 0;
  int32_t texture = 0;  // the engine texture of its image (0: none)
};

struct AtlasRegion {
  std::string name;
  AtlasPage* page = nullptr;
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t original_width = 0, original_height = 0;
  float offset_x = 0.0f, offset_y = 0.0f;
  float u = 0.0f, v = 0.0f, u2 = 0.0f, v2 = 0.0f;
};

struct Atlas {
  std::vector<std::unique_ptr<AtlasPage>> pages;
  std::vector<std::unique_ptr<AtlasRegion>> regions;
};

enum AttachmentType : int32_t {
  ATTACHMENT_REGION = 0,
  ATTACHMENT_BOUNDING_BOX = 1,
  ATTACHMENT_MESH = 2,
  ATTACHMENT_LINKED_MESH = 3,
  ATTACHMENT_PATH = 4,
  ATTACHMENT_POINT = 5,
  ATTACHMENT_CLIPPING = 6,
};

struct Attachment {
  explicit Attachment(AttachmentType kind) : type(kind) {}
  virtual ~Attachment() = default;
  std::string name;
  AttachmentType type;
};

struct RegionAttachment : Attachment {
  RegionAttachment() : Attachment(ATTACHMENT_REGION) {}
  std::string path;
  float x = 0.0f, y = 0.0f, scale_x = 1.0f, scale_y = 1.0f, rotation = 0.0f;
  float width = 0.0f, height = 0.0f;
  Color color;
  float uvs[8] = {};
  float offset[8] = {};
  AtlasRegion* region = nullptr;
};

struct VertexAttachment : Attachment {
  using Attachment::Attachment;
  int32_t world_vertices_length = 0;  // floats: two per vertex
};

struct MeshAttachment : VertexAttachment {
  MeshAttachment() : VertexAttachment(ATTACHMENT_MESH) {}
  std::vector<float> uvs;
  std::vector<uint16_t> triangles;
  Color color;
  AtlasRegion* region = nullptr;
};

struct BoundingBoxAttachment : VertexAttachment {
  BoundingBoxAttachment() : VertexAttachment(ATTACHMENT_BOUNDING_BOX) {}
};

struct ClippingAttachment : VertexAttachment {
  ClippingAttachment() : VertexAttachment(ATTACHMENT_CLIPPING) {}
};

struct BoneData {
  std::string name;
  BoneData* parent = nullptr;
  float length = 0.0f, x = 0.0f, y = 0.0f, rotation = 0.0f, scale_x = 1.0f, scale_y = 1.0f;
};

struct SlotData {
  std::string name;
  BoneData* bone = nullptr;
  std::string attachment_name;  // empty: none in the setup pose
  int32_t blend_mode = 0;       // 0 normal, 1 additive, 2 multiply, 3 screen
  Color color;
  bool has_dark = false;
  Color dark{0.0f, 0.0f, 0.0f, 1.0f};
};

struct Skin {
  std::string name;
};

struct EventData {
  std::string name;
  int32_t int_value = 0;
  float float_value = 0.0f;
  std::string string_value;
};

struct Event {
  const EventData* data = nullptr;
  float time = 0.0f;
  int32_t int_value = 0;
  float float_value = 0.0f;
  std::string string_value;
  bool has_string = false;
};

// The timeline type whose keys are events.
constexpr int32_t TIMELINE_EVENT = 7;

struct Timeline {
  int32_t type = 0;
  std::vector<Event> events;  // an event timeline's keys, in time order
};

struct Animation {
  std::string name;
  float duration = 0.0f;
  std::vector<std::unique_ptr<Timeline>> timelines;
};

struct SkeletonData {
  std::vector<std::unique_ptr<BoneData>> bones;  // the root first
  std::vector<std::unique_ptr<SlotData>> slots;
  std::vector<std::unique_ptr<Skin>> skins;
  Skin* default_skin = nullptr;
  std::vector<std::unique_ptr<Animation>> animations;
  std::vector<std::unique_ptr<EventData>> events;
};

struct Bone {
  const BoneData* data = nullptr;
  Bone* parent = nullptr;
  float x = 0.0f, y = 0.0f, rotation = 0.0f, scale_x = 1.0f, scale_y = 1.0f;
  float applied_rotation = 0.0f;
  float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, world_x = 0.0f, world_y = 0.0f;
};

struct Slot {
  const SlotData* data = nullptr;
  Bone* bone = nullptr;
  Color color;
  bool has_dark = false;
  Color dark{0.0f, 0.0f, 0.0f, 1.0f};
  Attachment* attachment = nullptr;
};

struct Skeleton {
  const SkeletonData* data = nullptr;
  std::vector<std::unique_ptr<Bone>> bones;  // the root first
  std::vector<std::unique_ptr<Slot>> slots;
  std::vector<Slot*> draw_order;
  Skin* skin = nullptr;
  Color color;
  float x = 0.0f, y = 0.0f, scale_x = 1.0f, scale_y = 1.0f;
};

struct TrackEntry {
  Animation* animation = nullptr;
  int32_t track_index = 0;
  float track_time = 0.0f;
  float mix_duration = 0.0f;
  bool loop = false;
};

struct Mix {
  const Animation* from;
  const Animation* to;
  float duration;
};

struct AnimationStateData {
  const SkeletonData* data = nullptr;
  std::vector<Mix> mixes;
};

// The notification kinds; only events reach the engine's listener.
constexpr int32_t ANIMATION_EVENT = 5;

struct AnimationState;
using AnimationListener = void (*)(AnimationState* state, int32_t type, TrackEntry* entry,
                                   Event* event);

struct AnimationState {
  AnimationStateData* data = nullptr;
  std::vector<TrackEntry*> tracks;  // null: an empty track
  void* renderer_object = nullptr;
  AnimationListener listener = nullptr;
};

struct SkeletonBounds {
  std::vector<BoundingBoxAttachment*> boxes;
  std::vector<std::vector<float>> polygons;  // world x, y pairs, one per box
  float min_x = 0.0f, min_y = 0.0f, max_x = 0.0f, max_y = 0.0f;
};

struct SkeletonJson {
  std::string error;
};

// Clipped geometry is read back from the clipper after ClipTriangles.
struct SkeletonClipping {
  std::vector<float> clipped_vertices;
  std::vector<float> clipped_uvs;
  std::vector<uint16_t> clipped_triangles;
};

// The runtime's operations, named after its modules. A create that fails
// returns null and leaves its reason in LastError.
class Runtime {
 public:
  virtual ~Runtime() = default;
  virtual const char* LastError() const = 0;

  // Atlas: made from text, each page's texture through the engine's
  // page-texture hook; dispose calls the disposal hook per page.
  virtual Atlas* AtlasCreate(const char* text, int32_t length, const char* directory) = 0;
  virtual Atlas* AtlasCreateEmpty() = 0;
  virtual AtlasPage* AtlasPageCreate(Atlas* atlas, const char* name) = 0;
  virtual AtlasRegion* AtlasRegionCreate(Atlas* atlas, AtlasPage* page) = 0;
  virtual void AtlasDispose(Atlas* atlas) = 0;

  virtual SkeletonJson* JsonCreate(Atlas* atlas) = 0;
  virtual SkeletonData* JsonReadSkeletonData(SkeletonJson* json, const char* text) = 0;
  virtual void JsonDispose(SkeletonJson* json) = 0;
  virtual void SkeletonDataDispose(SkeletonData* data) = 0;

  virtual Skeleton* SkeletonCreate(const SkeletonData* data) = 0;
  virtual void SkeletonDispose(Skeleton* skeleton) = 0;
  // False when the skin is missing; null: no skin.
  virtual bool SkeletonSetSkinByName(Skeleton* skeleton, const char* name) = 0;
  virtual void SkeletonSetSlotsToSetupPose(Skeleton* skeleton) = 0;
  virtual void SkeletonUpdateWorldTransform(Skeleton* skeleton) = 0;
  virtual Attachment* SkinGetAttachment(const Skin* skin, int32_t slot, const char* name) = 0;

  virtual void BoneSetYDown(bool down) = 0;
  virtual float BoneWorldRotationX(const Bone* bone) = 0;
  virtual float BoneWorldRotationY(const Bone* bone) = 0;
  virtual float BoneWorldScaleX(const Bone* bone) = 0;
  virtual float BoneWorldScaleY(const Bone* bone) = 0;

  virtual AnimationStateData* StateDataCreate(const SkeletonData* data) = 0;
  virtual void StateDataSetMix(AnimationStateData* data, const char* from, const char* to,
                               float duration) = 0;
  virtual void StateDataDispose(AnimationStateData* data) = 0;
  virtual AnimationState* StateCreate(AnimationStateData* data) = 0;
  virtual void StateDispose(AnimationState* state) = 0;
  virtual TrackEntry* StateSetAnimation(AnimationState* state, int32_t track,
                                        Animation* animation, bool loop) = 0;
  virtual void StateClearTrack(AnimationState* state, int32_t track) = 0;
  virtual void StateUpdate(AnimationState* state, float delta) = 0;
  virtual void StateApply(AnimationState* state, Skeleton* skeleton) = 0;

  virtual SkeletonBounds* BoundsCreate() = 0;
  virtual void BoundsUpdate(SkeletonBounds* bounds, Skeleton* skeleton, bool box) = 0;
  virtual BoundingBoxAttachment* BoundsContainsPoint(SkeletonBounds* bounds, float x,
                                                     float y) = 0;
  virtual BoundingBoxAttachment* BoundsIntersectsSegment(SkeletonBounds* bounds, float x1,
                                                         float y1, float x2, float y2) = 0;
  virtual void BoundsDispose(SkeletonBounds* bounds) = 0;

  // Four world vertices (eight floats), stride 2.
  virtual void RegionComputeWorldVertices(RegionAttachment* region, Bone* bone,
                                          float* out) = 0;
  virtual void RegionUpdateOffset(RegionAttachment* region) = 0;
  // `count` floats of a mesh's or bounding box's world vertices, stride 2.
  virtual void VertexComputeWorldVertices(VertexAttachment* attachment, Slot* slot,
                                          int32_t count, float* out) = 0;
  // A region attachment through an attachment loader over a private atlas.
  virtual RegionAttachment* CreateRegionAttachment(Atlas* atlas, Skin* skin, const char* name,
                                                   const char* path) = 0;
  virtual void AttachmentDispose(Attachment* attachment) = 0;

  virtual SkeletonClipping* ClippingCreate() = 0;
  virtual void ClipStart(SkeletonClipping* clipper, Slot* slot, ClippingAttachment* clip) = 0;
  virtual bool IsClipping(SkeletonClipping* clipper) = 0;
  virtual void ClipTriangles(SkeletonClipping* clipper, const float* vertices,
                             int32_t vertex_floats, const uint16_t* triangles,
                             int32_t triangle_count, const float* uvs) = 0;
  virtual void ClipEndSlot(SkeletonClipping* clipper, Slot* slot) = 0;
  virtual void ClipEnd(SkeletonClipping* clipper) = 0;
  virtual void ClippingDispose(SkeletonClipping* clipper) = 0;
};

// The data's look-ups, over the public records.
Animation* FindAnimation(const SkeletonData* data, const char* name);
Bone* FindBone(const Skeleton* skeleton, const char* name);
Slot* FindSlot(const Skeleton* skeleton, const char* name);
int32_t FindSlotIndex(const Skeleton* skeleton, const char* name);
Color Clamped(Color color);

}  // namespace sk

// The runtime the skeletal sprites use; null puts the absent one back.
sk::Runtime* Skeleton_Runtime();
void Skeleton_SetRuntime(sk::Runtime* runtime);

// The engine's hooks that every back end calls: an atlas page's texture
// made and disposed (algorithm of the atlas pages), and the listener that
// animation states created by the engine carry.
void Skeleton_CreateAtlasPageTexture(sk::AtlasPage* page, const char* path);
void Skeleton_DisposeAtlasPageTexture(sk::AtlasPage* page);
