// Binding an instance to its object class, changing and relinking its
// class, copying another instance into it and detaching it.
#include <algorithm>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/world/instances/collision_tree.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/instances/physics_services.h"
#include "runner/world/instances/skeleton_services.h"

namespace {

// Bits that say which lists hold the instance, not what it is: a copy keeps
// its own.
constexpr uint32_t kMembershipFlags =
    INSTANCE_FLAG_IN_COLLISION_TREE | INSTANCE_FLAG_OBJECT_CHANGE_PENDING |
    INSTANCE_FLAG_DEPTH_CHANGE_PENDING | INSTANCE_FLAG_IN_DEACTIVATED_LIST;

// Sets bit in *flags when on, else clears it.
void SetFlag(uint32_t* flags, uint32_t bit, bool on) { *flags = on ? *flags | bit : *flags & ~bit; }

float Clamp01(float f) { return std::clamp(f, 0.0f, 1.0f); }

}  // namespace

// The old class's lists are left before the lookup, even when the new index has no class.
void CInstance::SetObjectIndex(int32_t index, bool add_to_class) {
  object_index = index;
  if (object_class != nullptr) {
    object_class->RemoveInstance(this);
    object_class = nullptr;
  }
  // -1 is stored as 0, but the lookup still uses -1: such an instance has
  // no class.
  if (object_index == -1) object_index = 0;
  CObjectClass* c = Object_FindByIndex(index);
  // A missing class returns here, leaving mask, depth, sprite and the solid, visible and
  // persistent bits as they were.
  if (c == nullptr) return;
  object_class = c;
  if (add_to_class) c->AddInstance(this);
  mask_index = c->mask_index;
  depth = float(c->depth);
  SetFlag(&instance_flags, INSTANCE_FLAG_SOLID, (c->flags & OBJECT_CLASS_SOLID) != 0);
  SetFlag(&instance_flags, INSTANCE_FLAG_VISIBLE, (c->flags & OBJECT_CLASS_VISIBLE) != 0);
  SetFlag(&instance_flags, INSTANCE_FLAG_PERSISTENT, (c->flags & OBJECT_CLASS_PERSISTENT) != 0);
  // The persistent bit may just have been set; noting the flags keeps walks for persistent
  // instances from skipping this one.
  Instance_NoteFlags(this);
  SetSpriteIndex(c->sprite_index);
  MarkBoundingBoxDirty();
}

// Listed for the deferred relink first; old_class is taken only on the first change, so A to B to
// C before the relink still leaves A in old_class.
void CInstance::ChangeObject(int32_t index) {
  DeferredInstanceList_AppendObjectChange(this);
  if (old_class == nullptr) old_class = object_class;
  object_index = index;
  object_class = Object_FindByIndex(index);
  // With no class the instance keeps its old mask, sprite and flags, but old_class still lets the
  // relink drop it from A's lists.
  if (object_class == nullptr) return;
  const CObjectClass* c = object_class;
  mask_index = c->mask_index;
  const bool newer = g_GameHeaderFlags.newer_runtime;
  if (!newer) depth = float(c->depth);
  SetFlag(&instance_flags, INSTANCE_FLAG_SOLID, (c->flags & OBJECT_CLASS_SOLID) != 0);
  SetFlag(&instance_flags, INSTANCE_FLAG_VISIBLE, (c->flags & OBJECT_CLASS_VISIBLE) != 0);
  SetFlag(&instance_flags, INSTANCE_FLAG_PERSISTENT, (c->flags & OBJECT_CLASS_PERSISTENT) != 0);
  Instance_NoteFlags(this);
  SetSpriteIndex(c->sprite_index);
  // Only the older runtime takes the class depth, so only it lists a depth change.
  if (!newer) DeferredInstanceList_AppendDepthChange(this);
  // The body is rebuilt for the new class only while a room is current.
  if (g_CurrentRoom != nullptr) g_PhysicsServices.recreate_body(this, g_CurrentRoom);
  MarkBoundingBoxDirty();
}

void CInstance::RelinkToObject() {
  if (old_class != nullptr) old_class->RemoveInstance(this);
  old_class = nullptr;
  if (object_class != nullptr) object_class->AddInstance(this);
  // Its place in the active list follows the depth the new class gave it.
  const uint32_t elsewhere = INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_IN_DEACTIVATED_LIST;
  InstanceRoom* room = g_CurrentRoom.instance_room();
  // Only an instance in the active list (the unlink succeeded) and neither deactivated nor in the
  // deactivated list is reinserted by its depth.
  if ((instance_flags & elsewhere) == 0 && room != nullptr &&
      InstanceList_Unlink(&room->active, this)) {
    InstanceDepthList_Insert(&room->active, this);
  }
}

void CInstance::CopyFrom(const CInstance* other, bool add_to_class) {
  if (object_class != nullptr) {
    object_class->RemoveInstance(this);
    object_class = nullptr;
  }
  // Forgets the frame count of the last image-index scaling, which belonged to this instance's
  // previous sprite.
  last_frame_count = -1.0f;

  id = other->id;
  sprite_index = other->sprite_index;
  sequence_head = other->sequence_head;
  sequence_head_previous = other->sequence_head_previous;
  sequence_head_direction = other->sequence_head_direction;
  image_index = other->image_index;
  image_speed = other->image_speed;
  image_xscale = other->image_xscale;
  image_yscale = other->image_yscale;
  image_angle = other->image_angle;
  image_alpha = other->image_alpha;
  image_blend = other->image_blend;
  mask_index = other->mask_index;
  depth = other->depth;
  x = other->x;
  y = other->y;
  xstart = other->xstart;
  ystart = other->ystart;
  xprevious = other->xprevious;
  yprevious = other->yprevious;
  direction = other->direction;
  speed = other->speed;
  friction = other->friction;
  gravity_direction = other->gravity_direction;
  gravity = other->gravity;
  hspeed = other->hspeed;
  vspeed = other->vspeed;

  // The dirty bit travels with the copied box, so a copied box that was out of date is still
  // recomputed.
  SetFlag(&instance_flags, INSTANCE_FLAG_BBOX_DIRTY,
          (other->instance_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0);
  bbox_left = other->bbox_left;
  bbox_top = other->bbox_top;
  bbox_right = other->bbox_right;
  bbox_bottom = other->bbox_bottom;

  object_index = other->object_index;
  object_class = other->object_class;
  if (add_to_class && object_class != nullptr) object_class->AddInstance(this);
  std::copy(other->alarm, other->alarm + INSTANCE_ALARM_COUNT, alarm);
  CopyMembersFrom(other);
  // Membership bits stay this instance's own: if other is in the collision tree and this is not,
  // IN_COLLISION_TREE stays clear here.
  instance_flags = (other->instance_flags & ~kMembershipFlags) | (instance_flags & kMembershipFlags);
  Instance_NoteFlags(this);

  // Without a source record this instance keeps its own; path_start_x and path_start_y are never
  // copied, and timeline positions are not clamped.
  if (const PathTimelineState* from = other->path_timeline) {
    if (path_timeline == nullptr) path_timeline = new PathTimelineState;
    PathTimelineState& to = *path_timeline;
    to.path_index = from->path_index;
    to.path_position = Clamp01(from->path_position);
    to.path_speed = from->path_speed;
    to.path_scale = from->path_scale;
    to.path_orientation = from->path_orientation;
    to.path_end_action = from->path_end_action;
    to.path_position_previous = Clamp01(from->path_position_previous);
    to.timeline_index = from->timeline_index;
    to.timeline_position_previous = from->timeline_position_previous;
    to.timeline_position = from->timeline_position;
    to.timeline_speed = from->timeline_speed;
  }
  creation_code = other->creation_code;
  precreate_code = other->precreate_code;
  // Goes through the skeleton services; with the defaults nothing is copied.
  if (other->skeleton != nullptr) g_InstanceSkeletonServices.copy(this, other);
  layer = other->layer;
}

// Order: pending lists, collision tree, then the listed class; class pointers are cleared last.
void CInstance::Detach() {
  RemoveFromPendingLists(this);
  CollisionTree_RemoveInstance(this);
  // Only the lists that hold it are touched: the collector may free an
  // instance after every class is gone.
  if (listed_class != nullptr) listed_class->RemoveInstance(this);
  // Both pointers go, so a later RelinkToObject or SetObjectIndex removes it from no class.
  old_class = nullptr;
  object_class = nullptr;
}
