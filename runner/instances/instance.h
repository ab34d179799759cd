// The game object instance: the script object (kind 1) that event code runs
// as self. This is its object-model side: fields and their defaults, the
// shared "[[Instance]]" prototype, native accessor members for the struct
// runtime, collector operations and destruction.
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
constexpr uint32_t INSTANCE_FLAG_BBOX_DIRTY = 0x8;
constexpr uint32_t INSTANCE_FLAG_VISIBLE = 0x10;
constexpr uint32_t INSTANCE_FLAG_SOLID = 0x20;
constexpr uint32_t INSTANCE_FLAG_PERSISTENT = 0x40;

constexpr int32_t INSTANCE_ALARM_COUNT = 12;

// Path-following and timeline state, made on first use.
struct PathTimelineState {
  float path_position = 0.0f;
  float path_position_previous = 0.0f;
  float path_speed = 0.0f;
  float path_scale = 0.0f;
  float path_orientation = 0.0f;
  float timeline_position = 0.0f;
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

  // Neither marked for destruction nor deactivated.
  bool IsActive() const {
    return (instance_flags & (INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED)) == 0;
  }
  bool IsDeactivated() const { return (instance_flags & INSTANCE_FLAG_DEACTIVATED) != 0; }

  // The motion-step counter when the instance was made.
  int64_t motion_stamp = 0;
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
  // Takes the instance out of the lists that name it: the pending lists of
  // the frame step and its class's instance lists.
  void Unlink();
};

// The prototype of every instance: a permanent struct of class
// "[[Instance]]", made by the first instance.
extern KKObjectBase* g_InstancePrototype;
