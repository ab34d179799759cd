// The game object instance: the script object (kind 1) that event code runs
// as self: fields and their defaults, the shared "[[Instance]]" prototype,
// native accessor members for the struct runtime, collector operations and
// destruction; binding to its object class, copying, and the setters that
// keep its flags right.
#pragma once

#include <cstdint>

#include "runner/foundation/kk_object.h"

class CObjectClass;
class CPhysicsObject;
class CSkeletonInstance;
class CCode;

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
constexpr uint32_t INSTANCE_FLAG_ON_LAYER = 0x400;
constexpr uint32_t INSTANCE_FLAG_TIMELINE_RUNNING = 0x800;
// Both scales 1, angle 0, blend white, alpha 1.
constexpr uint32_t INSTANCE_FLAG_SIMPLE_DRAW = 0x4000;
// Has an entry in the collision tree.
constexpr uint32_t INSTANCE_FLAG_IN_COLLISION_TREE = 0x8000;
// Listed in the pending object-change list.
constexpr uint32_t INSTANCE_FLAG_OBJECT_CHANGE_PENDING = 0x40000;
// Linked into the room's deactivated list rather than its active list.
constexpr uint32_t INSTANCE_FLAG_IN_DEACTIVATED_LIST = 0x80000;

constexpr int32_t INSTANCE_ALARM_COUNT = 12;

// Path-following and timeline state, made on first use.
struct PathTimelineState {
  float path_position = 0.0f;
  float path_position_previous = 0.0f;
  float path_speed = 0.0f;
  float path_scale = 0.0f;
  float path_orientation = 0.0f;
  float timeline_position = 0.0f;
  float timeline_position_previous = 0.0f;
  float timeline_speed = 1.0f;
  int32_t path_index = -1;
  int32_t path_end_action = 0;
  int32_t timeline_index = -1;
};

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

  // Setters that mark the bounding box out of date when they change it.
  void SetPosition(float new_x, float new_y);
  void SetImageAngle(float angle);
  void SetImageXScale(float scale);
  void SetImageYScale(float scale);
  void SetSpriteIndex(int32_t sprite);
  void SetImageIndex(float index);
  void SetMaskIndex(int32_t sprite);
  void UpdateSimpleDrawFlag();
  // Alarms 0..11; other indices read -1 and are not stored.
  int32_t GetAlarm(int32_t index) const;
  void SetAlarm(int32_t index, int32_t value);
  // The flag only: the room moves the instance at the deferred step.
  void SetDeactivated(bool deactivated);
  // Once only: the Destroy and Clean-up events, then marked deleted and
  // counted for the room's purge, which removes it.
  void Destroy();

  // Neither marked for destruction nor deactivated.
  bool IsActive() const {
    return (instance_flags & (INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED)) == 0;
  }
  bool IsDeactivated() const { return (instance_flags & INSTANCE_FLAG_DEACTIVATED) != 0; }

  // The creation-stamp counter when the instance was made: a stage that
  // took a lower stamp passes the instance over.
  int64_t stage_stamp = 0;
  CObjectClass* object_class = nullptr;
  CPhysicsObject* physics_body = nullptr;
  CSkeletonInstance* skeleton = nullptr;
  KKObjectBase* sequence_instance = nullptr;
  uint32_t instance_flags = 0;
  int32_t id;
  int32_t object_index;
  int32_t sprite_index = -1;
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
  CCode* creation_code = nullptr;
  CCode* precreate_code = nullptr;
  // The class before a pending object change.
  CObjectClass* old_class = nullptr;
  int32_t layer = -1;
  int32_t mask_index = -1;
  // The room's list of active instances.
  CInstance* room_next = nullptr;
  CInstance* room_previous = nullptr;
  float depth = 0.0f;
  // The depth under which the instance was placed in the room list.
  float list_depth = 0.0f;
  // The sprite's frame count when the image index was last scaled.
  float last_frame_count = -1.0f;

 private:
  void MarkBoundingBoxDirty() { instance_flags |= INSTANCE_FLAG_BBOX_DIRTY; }
};

// The prototype of every instance: a permanent struct of class
// "[[Instance]]", made by the first instance.
extern KKObjectBase* g_InstancePrototype;
