// The game object instance: the script object (kind 1) that event code runs
// as self: fields and their defaults, the shared "[[Instance]]" prototype,
// native accessor members for the struct runtime, collector operations and
// destruction; binding to its object class, copying, and the setters that
// keep its flags right.
#pragma once

#include <cstdint>

#include "runner/core/foundation/kk_object.h"

class CObjectClass;
struct ObjectInstanceNode;
class CPhysicsObject;
class CRoom;
struct InstanceSprite;
struct MaskQuad;
class CSkeletonInstance;
class CCode;
class IBuffer;

// Instance flag word.
constexpr uint32_t INSTANCE_FLAG_DELETED = 0x1;
constexpr uint32_t INSTANCE_FLAG_DEACTIVATED = 0x2;
constexpr uint32_t INSTANCE_FLAG_CREATE_DONE = 0x4;
constexpr uint32_t INSTANCE_FLAG_BBOX_DIRTY = 0x8;
constexpr uint32_t INSTANCE_FLAG_VISIBLE = 0x10;
constexpr uint32_t INSTANCE_FLAG_SOLID = 0x20;
constexpr uint32_t INSTANCE_FLAG_PERSISTENT = 0x40;
// Its Destroy event has begun.
constexpr uint32_t INSTANCE_FLAG_DESTROYING = 0x80;
// Carried into the room, or took a carried instance's state: room start
// skips its creation events once.
constexpr uint32_t INSTANCE_FLAG_CARRIED = 0x100;
// The box came from a precise mask or a posed skeleton.
constexpr uint32_t INSTANCE_FLAG_PRECISE_BOX = 0x200;
constexpr uint32_t INSTANCE_FLAG_ON_LAYER = 0x400;
constexpr uint32_t INSTANCE_FLAG_TIMELINE_RUNNING = 0x800;
constexpr uint32_t INSTANCE_FLAG_TIMELINE_LOOP = 0x1000;
// Found outside the room by the last boundary stage.
constexpr uint32_t INSTANCE_FLAG_OUTSIDE_ROOM = 0x2000;
// Both scales 1, angle 0, blend white, alpha 1.
constexpr uint32_t INSTANCE_FLAG_SIMPLE_DRAW = 0x4000;
// Has an entry in the collision tree.
constexpr uint32_t INSTANCE_FLAG_IN_COLLISION_TREE = 0x8000;
// Made by a sequence's instance track, and driven by a sequence.
constexpr uint32_t INSTANCE_FLAG_CREATED_BY_SEQUENCE = 0x10000;
constexpr uint32_t INSTANCE_FLAG_IN_SEQUENCE = 0x20000;
// Listed in the pending object-change list.
constexpr uint32_t INSTANCE_FLAG_OBJECT_CHANGE_PENDING = 0x40000;
// Linked into the room's deactivated list rather than its active list.
constexpr uint32_t INSTANCE_FLAG_IN_DEACTIVATED_LIST = 0x80000;
// Listed in the pending depth-change list.
constexpr uint32_t INSTANCE_FLAG_DEPTH_CHANGE_PENDING = 0x100000;

constexpr int32_t INSTANCE_ALARM_COUNT = 12;

// Path-following and timeline state, made on first use.
struct PathTimelineState {
  float path_position = 0.0f;
  float path_position_previous = 0.0f;
  float path_speed = 0.0f;
  float path_scale = 0.0f;
  float path_orientation = 0.0f;
  // Where the path's first point is placed.
  float path_start_x = 0.0f;
  float path_start_y = 0.0f;
  float timeline_position = 0.0f;
  float timeline_position_previous = 0.0f;
  float timeline_speed = 1.0f;
  int32_t path_index = -1;
  int32_t path_end_action = 0;
  int32_t timeline_index = -1;
};

// A link of one of the collision tree's instance queues. Each link of an
// instance belongs to one queue only, so a link is queued when next is set.
struct InstanceQueueLink {
  InstanceQueueLink* next = nullptr;
  InstanceQueueLink* previous = nullptr;
  CInstance* instance = nullptr;
};

// What an instance does at the end of its path.
constexpr int32_t PATH_END_STOP = 0;
constexpr int32_t PATH_END_RESTART = 1;
constexpr int32_t PATH_END_CONTINUE = 2;
constexpr int32_t PATH_END_REVERSE = 3;

class CInstance : public KKObjectBase {
 public:
  // Binds the instance to the class of object_index (entering the class's
  // instance lists when add_to_class is set) and takes the class defaults.
  CInstance(float x, float y, int32_t id, int32_t object_index, bool add_to_class);
  ~CInstance() override;

  bool Mark(uint32_t* bits, int32_t bit_count) override;
  void Free(bool keep_map) override;
  void FreeWithContext(bool keep_map, GCFreeContext* context) override;
  void DetachWeakRefs() override;
  void PrefetchForFreeing(bool links) const override;

  // Stores the index (-1 becomes 0), leaves the previous class, and binds
  // the class of that index: mask, depth, sprite and the solid, visible and
  // persistent bits. An index without class leaves the instance classless.
  void SetObjectIndex(int32_t index, bool add_to_class);
  // Takes the class of the index as SetObjectIndex does (the depth only in
  // the older runtime, which also lists a depth change), but stays in the
  // old class's lists until the deferred step relinks it.
  void ChangeObject(int32_t index);
  // The deferred step of an object change: from the old class's lists to
  // the new one's, and back into the room's active list by depth.
  void RelinkToObject();
  // Takes another instance's state: id, image, position, motion, box,
  // class, alarms, a copy of its members, flags, path and timeline state,
  // creation codes and layer. Not the physics body, sequence or room links.
  void CopyFrom(const CInstance* other, bool add_to_class);
  // Out of the deferred lists and its class's lists (the old class's too
  // while an object change waits); no class afterwards.
  void Detach();
  // Out of the instance-id map: the first node of its id that holds it.
  void RemoveFromIDMap();
  // The instance record of saved games (its box brought up to date first).
  void Serialise(IBuffer* stream);
  // Reads an instance record into this new instance; with link it joins
  // its class's lists unless it is saved deactivated. False when the
  // stream ends first.
  bool Deserialise(IBuffer* stream, bool link);

  // Setters that mark the bounding box out of date when they change it.
  void SetPosition(float new_x, float new_y);
  void SetImageAngle(float angle);
  void SetImageXScale(float scale);
  void SetImageYScale(float scale);
  void SetSpriteIndex(int32_t sprite);
  // A sprite with a frames sequence also takes its head to the index.
  void SetImageIndex(float index);
  void SetMaskIndex(int32_t sprite);
  void UpdateSimpleDrawFlag();
  // Its skeleton state, made on first use when its sprite is a skeletal
  // sprite whose skeleton loaded; null otherwise.
  CSkeletonInstance* GetSkeletonInstance();
  // `image_index` as scripts read it: with a skeleton state whose
  // animation length changed since the last read, first scaled to the new
  // length.
  float GetImageIndex();
  // The frames of its sprite (`image_number`): for a skeletal sprite those
  // of the current animation of its state; 0 when the sprite does not
  // exist.
  float GetSpriteFrameCount() const;
  // Alarms 0..11; other indices read -1 and are not stored.
  int32_t GetAlarm(int32_t index) const;
  void SetAlarm(int32_t index, int32_t value);
  // The flag only: the room moves the instance at the deferred step.
  void SetDeactivated(bool deactivated);
  // Once only: the Destroy and Clean-up events, then marked deleted and
  // counted for the room's purge, which removes it.
  void Destroy();

  // Motion: writing direction and speed derives hspeed and vspeed and the
  // other way round, values within 0.0001 of a whole number snapping to it.
  void UpdateDirectionSpeed();
  void UpdateHVSpeed();
  void SetDirection(float d);
  void SetSpeed(float s);
  void SetHSpeed(float h);
  void SetVSpeed(float v);
  // Adds a push of `amount` in direction `dir`.
  void AddMotion(float dir, float amount);
  // The motion stage's first step: friction, then gravity.
  void ApplyFrictionGravity();
  // The motion stage's second step: one step along the path; the
  // instance is placed on it with no speed left. True when the path ended.
  bool FollowPath();
  // Starts the path (a negative one ends following); a missing path, one
  // of no length or a negative scale ends following too. Relative: the
  // path's first point lies at the instance; absolute: the instance moves
  // onto the path.
  void StartPath(int32_t path, float speed, float scale, float orientation, bool relative,
                 int32_t end_action);

  // The path and timeline record's setters, each making the record first.
  // Both path positions are clamped to 0..1.
  void SetPathIndex(int32_t index);
  void SetPathPosition(float position);
  void SetPathPositionPrevious(float position);
  void SetPathSpeed(float speed);
  void SetPathScale(float scale);
  void SetPathOrientation(float degrees);
  void SetPathEndAction(int32_t action);
  void SetPathStartX(float x);
  void SetPathStartY(float y);
  void SetTimelineIndex(int32_t index);
  void SetTimelinePosition(float position);
  void SetTimelinePreviousPosition(float position);
  void SetTimelineSpeed(float speed);

  // Recomputes the box and clears its out-of-date mark; with update_tree
  // the collision-tree entry follows the new box.
  void ComputeBoundingBox(bool update_tree);
  // With a skeleton state: poses it for the instance and, when its bounds
  // hold polygons, takes their box (marked precise, up to date). False
  // without a state or when the bounds gave no box.
  bool TakeSkeletonBox();
  // The mask sprite: mask_index when it is 0 or more, else sprite_index.
  int32_t MaskSpriteIndex() const { return mask_index >= 0 ? mask_index : sprite_index; }
  // False when the mask sprite does not exist.
  bool GetMaskSprite(InstanceSprite* out) const;
  // Whether the collision shape holds the point, meets the rectangle, the
  // segment or the ellipse inscribed in the rectangle: the box first, then
  // the rotated mask rectangle for sprites of that kind, then, with
  // precise, the masks of a precise sprite. A deleted instance, or one
  // whose mask sprite is missing or has no frames, meets nothing.
  bool CollisionPoint(float px, float py, bool precise);
  bool CollisionRectangle(float x1, float y1, float x2, float y2, bool precise);
  bool CollisionLine(float x1, float y1, float x2, float y2, bool precise);
  bool CollisionEllipse(float x1, float y1, float x2, float y2, bool precise);
  // The boxes meet and, with precise, the masks; refresh recomputes
  // boxes that are out of date first.
  bool CollisionInstance(CInstance* other, bool precise, bool refresh);
  // A skeleton (a, without a mask of its own) against b: both posed, their
  // boxes, then with precise b's skeleton or b's mask sprite's masks.
  static bool CollisionSkeleton(CInstance* a, CInstance* b, bool precise);
  // The mask sprite's box after scale and rotation (all corners 0 without
  // a mask sprite), and the rotated-rectangle tests over it.
  MaskQuad GetMaskQuad() const;
  bool QuadOverlapsInstance(const CInstance* other) const;
  bool QuadOverlapsRectangle(float x1, float y1, float x2, float y2) const;
  bool QuadOverlapsEllipse(float x1, float y1, float x2, float y2) const;
  bool QuadOverlapsLine(float x1, float y1, float x2, float y2) const;
  bool QuadContainsPoint(float px, float py) const;
  // For instances that can collide or stay in the collision tree: the box
  // and the entry are brought up to date before the next search, and the
  // instance is checked in the next collision pass.
  void QueueBBoxUpdate();
  // The body of an instance of a physics object in the room's world, and
  // its rebuilding; defined by the physics layer, reached from below
  // through g_PhysicsServices.
  void CreatePhysicsBody(CRoom* room);
  void RecreatePhysicsBody(CRoom* room);
  void QueueCollisionCheck();

  // Neither marked for destruction nor deactivated.
  bool IsActive() const {
    return (instance_flags & (INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED)) == 0;
  }
  bool IsDeactivated() const { return (instance_flags & INSTANCE_FLAG_DEACTIVATED) != 0; }

  // What walks over a room's instances and an instance's removal read lies
  // together after the object header: a large room no longer fits the
  // caches, and each further line per instance is one more wait on memory
  // per step. A walk over the room list or an event list reads one line,
  // from object_class to physics_body; a removal reads that line, the one
  // before it, the first word of the second queue link and class_nodes.
  //
  // The class before a pending object change.
  CObjectClass* old_class = nullptr;
  int32_t object_index;
  int32_t sprite_index = -1;
  InstanceQueueLink bbox_queue_link;
  CObjectClass* object_class = nullptr;
  // The room's list of active instances:
  CInstance* room_next = nullptr;
  CInstance* room_previous = nullptr;
  // The class whose instance lists hold it, if any. A kept room's instances
  // leave the lists but keep their class.
  CObjectClass* listed_class = nullptr;
  uint32_t instance_flags = 0;
  int32_t id;
  int32_t layer = -1;
  // The collision pass that last checked the instance.
  int32_t collision_pass = -1;
  // The creation-stamp counter when the instance was made: a stage that
  // took a lower stamp passes the instance over.
  int64_t stage_stamp = 0;
  CPhysicsObject* physics_body = nullptr;
  InstanceQueueLink check_queue_link;
  CSkeletonInstance* skeleton = nullptr;
  KKObjectBase* sequence_instance = nullptr;
  // The head in the sprite's own sequence, where its last move started, and
  // the direction the image advance moves it in.
  float sequence_head = 0.0f;
  float sequence_head_previous = 0.0f;
  float sequence_head_direction = 1.0f;
  float image_index = 0.0f;
  float image_speed = 1.0f;
  float image_xscale = 1.0f;
  float image_yscale = 1.0f;
  float image_angle = 0.0f;
  float image_alpha = 1.0f;
  uint32_t image_blend = 0xFFFFFF;
  float x, y;
  float xstart, ystart;
  float xprevious, yprevious;
  float direction = 0.0f;
  float speed = 0.0f;
  float friction = 0.0f;
  float gravity_direction = 270.0f;
  float gravity = 0.0f;
  float hspeed = 0.0f;
  float vspeed = 0.0f;
  int32_t bbox_left = 0;
  int32_t bbox_top = 0;
  int32_t bbox_right = 0;
  int32_t bbox_bottom = 0;
  int32_t alarm[INSTANCE_ALARM_COUNT];
  PathTimelineState* path_timeline = nullptr;
  // Its first node in the class lists that hold it, the rest chained from
  // there; beside path_timeline, which the destructor reads too.
  ObjectInstanceNode* class_nodes = nullptr;
  CCode* creation_code = nullptr;
  CCode* precreate_code = nullptr;
  int32_t mask_index = -1;
  float depth = 0.0f;
  // The depth under which the instance was placed in the room list.
  float list_depth = 0.0f;
  // The sprite's frame count when the image index was last scaled.
  float last_frame_count = -1.0f;
  // The pointer's relation at the last enter/leave test: bits 0 and 1 over
  // (1) or not (2), bits 2 and 3 which of them changed then.
  uint16_t mouse_over = 2;

 private:
  void MarkBoundingBoxDirty() {
    instance_flags |= INSTANCE_FLAG_BBOX_DIRTY;
    QueueBBoxUpdate();
  }
  PathTimelineState& PathTimeline();
};
// The memory manager's largest pool holds cells of 512 bytes: a larger
// instance would be a tracked block from the system allocator, taken and
// given back under the global lock, and rooms make and free them by the
// thousand.
static_assert(sizeof(CInstance) <= 512, "instances must fit the largest pool's cells");

// Every flag any instance has held in this run. Each write that can set the
// persistent or deactivated flag notes the instance's flags after it, so a
// walk looking for instances with one of those flags finds none while the
// bit is clear here.
extern uint32_t g_InstanceFlagsHeld;
inline void Instance_NoteFlags(const CInstance* instance) {
  g_InstanceFlagsHeld |= instance->instance_flags;
}

// Asks for every line of the instance: a walk over a large room's list, whose
// instances lie anywhere, then waits for one line per step instead of each.
inline void Instance_Prefetch(const CInstance* instance) {
  const auto* bytes = reinterpret_cast<const char*>(instance);
  for (uint32_t at = 0; at < sizeof(CInstance); at += 64) __builtin_prefetch(bytes + at, 1);
}

// The prototype of every instance: a permanent struct of class
// "[[Instance]]", made by the first instance.
extern KKObjectBase* g_InstancePrototype;
