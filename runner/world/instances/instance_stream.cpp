// An instance in saved games: its fields, alarms, path and timeline state,
// layer and variables as one record.
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/member_map.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/save_stream.h"

namespace {

// Bits that say which runtime lists and tables hold the instance: a saved
// stream is outside input, so they keep the new instance's values.
constexpr uint32_t kBookkeepingFlags =
    INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_IN_COLLISION_TREE | INSTANCE_FLAG_IN_SEQUENCE |
    INSTANCE_FLAG_OBJECT_CHANGE_PENDING | INSTANCE_FLAG_IN_DEACTIVATED_LIST |
    INSTANCE_FLAG_DEPTH_CHANGE_PENDING | INSTANCE_FLAG_CARRIED | INSTANCE_FLAG_DESTROYING;

// Occupied entries of the member map, in slot order.
template <typename Visit>
void ForEachMember(const MemberMap* map, Visit visit) {
  if (map == nullptr) return;
  for (int32_t k = 0; k < map->capacity; ++k) {
    const MemberMapEntry& e = map->entries[k];
    // A zero hash marks an empty slot. Entries are visited in table order, and their number must
    // equal the count written before them.
    if (e.hash != 0) visit(e.key, e.slot);
  }
}

}  // namespace

void CInstance::Serialise(IBuffer* stream) {
  // The box is recomputed first, so the four bbox fields written below are current.
  if ((instance_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) ComputeBoundingBox(true);
  SaveWriter out(stream);
  // Deserialise reads every field back in exactly this order, so any change here must be made
  // there too.
  out.S32(id);
  out.U32(instance_flags);
  out.S32(object_index);
  out.S32(sprite_index);
  for (float v : {image_index, image_speed, image_xscale, image_yscale, image_angle, image_alpha}) {
    out.F32(v);
  }
  out.U32(image_blend);
  out.S32(mask_index);
  for (float v : {depth, x, y, xstart, ystart, xprevious, yprevious, direction, speed, friction,
                  gravity_direction, gravity, hspeed, vspeed}) {
    out.F32(v);
  }
  for (int32_t v : {bbox_left, bbox_right, bbox_top, bbox_bottom}) out.S32(v);
  out.Flag((instance_flags & INSTANCE_FLAG_PERSISTENT) != 0);
  for (int32_t a : alarm) out.S32(a);
  // The flag comes before the block. The reader reads the block only when the flag is set, so an
  // instance without the record does not get one.
  out.Flag(path_timeline != nullptr);
  if (const PathTimelineState* p = path_timeline) {
    out.S32(p->path_index);
    for (float v : {p->path_position, p->path_position_previous, p->path_speed, p->path_scale,
                    p->path_orientation}) {
      out.F32(v);
    }
    out.S32(p->path_end_action);
    out.F32(p->path_start_x);
    out.F32(p->path_start_y);
    out.S32(p->timeline_index);
    out.F32(p->timeline_position_previous);
    out.F32(p->timeline_position);
    out.F32(p->timeline_speed);
  }
  out.S32(layer);
  out.S32(member_map != nullptr ? member_map->count : 0);
  ForEachMember(member_map, [&](int32_t key, const RValue* slot) {
    out.S32(key);
    RValue_WriteToBuffer(slot, stream);
  });
}

bool CInstance::Deserialise(IBuffer* stream, bool link) {
  SaveReader in(stream);
  id = in.S32();
  const uint32_t flags = in.U32();
  // The bits for lists and tables come from this instance and all other bits from the stream. A
  // stream with INSTANCE_FLAG_ON_LAYER set, read into an instance not on a layer, leaves that bit
  // clear.
  instance_flags = (flags & ~kBookkeepingFlags) | (instance_flags & kBookkeepingFlags);
  Instance_NoteFlags(this);
  const int32_t index = in.S32();
  // Only the first three reads are checked before SetObjectIndex; later failures surface through
  // the result at the end.
  if (!in.ok()) return false;
  // The instance is linked only when asked to and when the saved flags say it was not deactivated.
  SetObjectIndex(index, link && (flags & INSTANCE_FLAG_DEACTIVATED) == 0);
  // The sprite is assigned directly, not through SetSpriteIndex, and -1 keeps GetImageIndex from
  // rescaling against an older frame count.
  last_frame_count = -1.0f;
  sprite_index = in.S32();
  for (float* v : {&image_index, &image_speed, &image_xscale, &image_yscale, &image_angle,
                   &image_alpha}) {
    *v = in.F32();
  }
  image_blend = in.U32();
  mask_index = in.S32();
  for (float* v : {&depth, &x, &y, &xstart, &ystart, &xprevious, &yprevious, &direction, &speed,
                   &friction, &gravity_direction, &gravity, &hspeed, &vspeed}) {
    *v = in.F32();
  }
  for (int32_t* v : {&bbox_left, &bbox_right, &bbox_top, &bbox_bottom}) *v = in.S32();
  if (in.Flag()) {
    instance_flags |= INSTANCE_FLAG_PERSISTENT;
    Instance_NoteFlags(this);
  } else {
    instance_flags &= ~INSTANCE_FLAG_PERSISTENT;
  }
  for (int32_t& a : alarm) a = in.S32();
  if (in.Flag()) {
    // Going through the setters creates the record when needed and clamps both path positions to
    // [0, 1].
    SetPathIndex(in.S32());
    SetPathPosition(in.F32());
    SetPathPositionPrevious(in.F32());
    SetPathSpeed(in.F32());
    SetPathScale(in.F32());
    SetPathOrientation(in.F32());
    SetPathEndAction(in.S32());
    SetPathStartX(in.F32());
    SetPathStartY(in.F32());
    SetTimelineIndex(in.S32());
    SetTimelinePreviousPosition(in.F32());
    SetTimelinePosition(in.F32());
    SetTimelineSpeed(in.F32());
  }
  layer = in.S32();
  const int32_t count = in.S32();
  GCOwnerScope owner(this);
  // The saved count bounds the loop, and the first failed read ends it.
  for (int32_t k = 0; k < count && in.ok(); ++k) {
    const int32_t key = in.S32();
    if (!in.ok()) break;
    RValue* slot = GetOrCreateSlot(key);
    // The old value is freed and the slot set undefined before the read writes into it.
    RValue_Free(slot);
    RValue_SetUndefined(slot);
    RValue_ReadFromBuffer(slot, stream);
  }
  // On false, the fields read before the failure keep their new values.
  return in.ok();
}
