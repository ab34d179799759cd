// The records of instances, variable lists, call stacks and the state
// snapshots in debugger replies.
#include <cstring>
#include <initializer_list>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/member_map.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/vm.h"
#include "runner/debugger/debug_link.h"
#include "runner/debugger/debug_serialise.h"
#include "runner/ds/ds_table.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/rooms/room.h"

namespace {

// Writes the binary records that make up debugger replies: instance records, variable lists, call
// stacks, room instance lists and whole state snapshots. Each list writes a placeholder u32 count
// with CountPlace, writes its entries, then overwrites the count with PatchCount, so the count
// always matches what was written. Values go through Debug_WriteValue, which also records every
// array or object address a reply carries. Debug_WritePausedState and Debug_WriteRunningState call
// the other writers in a fixed order that the reader must follow. The output and pending-error
// writers clear the shared link text after sending it.
constexpr uint32_t kAbsent = 0xFFFFFFFFu;
// Caps how many script-call records are walked in one context, so a linked chain that never ends
// stops after 100 records.
constexpr int32_t kFramesPerContext = 100;
// Kind word written alone when a reference is null; no payload follows it.
constexpr uint32_t kUnsetKind = 0x00FFFFFFu;

// Copies the value's bytes at the reply's position and advances it; every fixed-width field in
// these records goes through here.
template <typename T>
void Raw(IBuffer* reply, T value) {
  reply->WriteBytes(BUFFER_U8, &value, sizeof value);
}
void U32(IBuffer* reply, uint32_t value) { Raw<uint32_t>(reply, value); }
void F32(IBuffer* reply, float value) { Raw<float>(reply, value); }

// Writes a u32 0 to patch once the list is complete.
int32_t CountPlace(IBuffer* reply) {
  // The position is taken before the placeholder is written, so PatchCount overwrites exactly
  // these four bytes.
  const int32_t at = reply->position;
  U32(reply, 0);
  return at;
}
void PatchCount(IBuffer* reply, int32_t at, uint32_t count) {
  // This copies into the buffer instead of writing through it, so the reply's position stays at
  // the end of the list; the offset must come from CountPlace on this same reply.
  std::memcpy(reply->data + at, &count, 4);
}

// The builtin variable of that name as the instance reports it, as a
// number; 0 when there is no such row or its value is no number.
double Builtin(CInstance* instance, const char* name) {
  const int32_t row = Variable_BuiltIn_Find(name);
  if (row < 0) return 0.0;
  RValue value;
  RValue_SetUndefined(&value);
  // A failed read returns 0 before the value is freed.
  if (!Variable_BuiltIn_Get(instance, row, WHOLE_VALUE_INDEX, &value)) return 0.0;
  double number = 0.0;
  switch (RValue_Kind(&value)) {
    case KIND_NUMBER:
    case KIND_BOOL: number = value.real; break;
    case KIND_INT32: number = value.i32; break;
    // Values beyond 2^53 lose precision in the conversion.
    case KIND_INT64: number = double(value.i64); break;
    default: break;
  }
  RValue_Free(&value);
  return number;
}

uint64_t BytecodeAddress(const CCode* code) {
  // The code's bytecode block address identifies the code in replies; 0 when there is no code or
  // bytecode.
  if (code == nullptr || code->bytecode == nullptr) return 0;
  return reinterpret_cast<uintptr_t>(code->bytecode->code);
}

// Every used entry of an object's member map, in slot order.
template <typename Visit>
void ForEachMember(const KKObjectBase* object, Visit visit) {
  // Every slot up to capacity is scanned, so entries appear in slot order, not insertion order; a
  // hash of 0 or a null slot marks an empty entry.
  if (object == nullptr || object->member_map == nullptr) return;
  const MemberMap* map = object->member_map;
  for (int32_t i = 0; i < map->capacity; ++i) {
    const MemberMapEntry& entry = map->entries[i];
    if (entry.hash != 0 && entry.slot != nullptr) visit(entry.key, entry.slot);
  }
}

// Each entry is an i32 variable id followed by its value record; with skip_unset, unset slots are
// dropped and do not count toward the patched count.
void WriteIdList(IBuffer* reply, const KKObjectBase* object, bool skip_unset) {
  const int32_t at = CountPlace(reply);
  uint32_t count = 0;
  ForEachMember(object, [&](int32_t key, const RValue* slot) {
    if (skip_unset && RValue_Kind(slot) == KIND_UNSET) return;
    Raw<int32_t>(reply, key);
    Debug_WriteValue(reply, slot);
    ++count;
  });
  PatchCount(reply, at, count);
}

// A frame: the code, the position, self, other, the arguments and locals.
void WriteFrame(IBuffer* reply, const CCode* code, int32_t offset, CInstance* self,
                CInstance* other, const RValue* args, int32_t argc, KKObjectBase* locals) {
  Raw<uint64_t>(reply, BytecodeAddress(code));
  U32(reply, uint32_t(offset));
  Debug_WriteInstanceRef(reply, reinterpret_cast<KKObjectBase*>(self));
  Debug_WriteInstanceRef(reply, reinterpret_cast<KKObjectBase*>(other));
  // A null argument block or a negative count writes zero arguments, so the reader never expects
  // values that were not written.
  if (args == nullptr || argc < 0) argc = 0;
  U32(reply, uint32_t(argc));
  for (int32_t i = 0; i < argc; ++i) Debug_WriteValue(reply, &args[i]);
  Debug_WriteLocals(reply, locals, true);
}

// The script-call records of one context, newest first; each names the
// caller it returns to.
uint32_t WriteCallRecords(IBuffer* reply, const VMContext* context) {
  uint32_t written = 0;
  // The saved argument and caller fields are byte offsets back from the top of the stack block.
  // For example, a previous_frame of 64 names the record at top - 64.
  uint8_t* top = context->stack_block + context->stack_size;
  const VMFrameRecord* frame = context->frame;
  for (int32_t n = 0; frame != nullptr && n < kFramesPerContext; ++n) {
    // A record without the frame magic, or without code, ends the walk; everything written before
    // it stays in the count.
    if (frame->magic != VM_FRAME_MAGIC || frame->saved_code == nullptr) break;
    const auto* args = reinterpret_cast<const RValue*>(top - frame->saved_args);
    WriteFrame(reply, frame->saved_code, frame->saved_pc, frame->saved_self, frame->saved_other,
               args, frame->saved_argc, frame->saved_locals);
    ++written;
    // A negative caller offset marks the oldest record in this context.
    if (frame->previous_frame < 0) break;
    frame = reinterpret_cast<const VMFrameRecord*>(top - frame->previous_frame);
  }
  return written;
}

}  // namespace

void Debug_WriteShortString(IBuffer* reply, const char* text) {
  // Texts of up to 255 bytes use the ordinary string record. A 300-byte text writes 256, its first
  // 255 bytes and a zero, which is the same layout a 255-byte text gives, so the cut is not
  // marked.
  if (text == nullptr) text = "<null>";
  const size_t length = std::strlen(text);
  if (length <= 255) {
    Debug_WriteString(reply, text);
    return;
  }
  U32(reply, 256);
  reply->WriteBytes(BUFFER_U8, text, 255);
  Raw<uint8_t>(reply, 0);
}

void Debug_WriteInstanceRef(IBuffer* reply, KKObjectBase* object) {
  // An instance is sent as its id alone; anything else is sent as 0xFFFFFFFF followed by a value
  // record.
  if (object != nullptr && object->object_kind == OBJECT_KIND_INSTANCE) {
    U32(reply, uint32_t(static_cast<CInstance*>(object)->id));
    return;
  }
  U32(reply, kAbsent);
  if (object == nullptr) {
    U32(reply, kUnsetKind);
    return;
  }
  // The object is wrapped in a temporary object value so that it gets a full record; this also
  // records its address as handed out.
  RValue value;
  RValue_SetUndefined(&value);
  value.kind = KIND_OBJECT;
  value.obj = object;
  Debug_WriteValue(reply, &value);
}

void Debug_WriteInstance(IBuffer* reply, CInstance* instance) {
  // The bounding box is recomputed first only when it is marked dirty, so the bbox edges written
  // below are current.
  if ((instance->instance_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) {
    instance->ComputeBoundingBox(true);
  }
  U32(reply, uint32_t(instance->id));
  U32(reply, uint32_t(instance->object_index));
  // Eleven floats in this fixed order; the reader depends on both the order and the count.
  for (float f : {instance->x, instance->y, instance->direction, instance->friction,
                  instance->gravity, instance->gravity_direction, instance->hspeed,
                  instance->vspeed, instance->speed, instance->xprevious, instance->yprevious}) {
    F32(reply, f);
  }
  U32(reply, uint32_t(instance->sprite_index));
  F32(reply, instance->image_alpha);
  F32(reply, instance->image_angle);
  U32(reply, instance->image_blend);
  // image_index and image_number come from the builtin getters, not from fields; image_number is
  // cut to an int32 and then sent as a u32.
  F32(reply, float(Builtin(instance, "image_index")));
  U32(reply, uint32_t(int32_t(Builtin(instance, "image_number"))));
  F32(reply, instance->image_speed);
  F32(reply, instance->image_xscale);
  F32(reply, instance->image_yscale);
  // One u32 per alarm, INSTANCE_ALARM_COUNT in all.
  for (int32_t i = 0; i < INSTANCE_ALARM_COUNT; ++i) U32(reply, uint32_t(instance->alarm[i]));
  const PathTimelineState* state = instance->path_timeline;
  // Without path and timeline state, the path index goes as -1 (0xFFFFFFFF) and the path floats as
  // 0.
  U32(reply, uint32_t(state != nullptr ? state->path_index : -1));
  F32(reply, state != nullptr ? state->path_position : 0.0f);
  F32(reply, state != nullptr ? state->path_position_previous : 0.0f);
  U32(reply, uint32_t(state != nullptr ? state->path_end_action : 0));
  F32(reply, state != nullptr ? state->path_scale : 0.0f);
  F32(reply, state != nullptr ? state->path_speed : 0.0f);
  F32(reply, state != nullptr ? state->path_orientation : 0.0f);
  F32(reply, instance->xstart);
  F32(reply, instance->ystart);
  U32(reply, (instance->instance_flags & INSTANCE_FLAG_PERSISTENT) != 0 ? 1 : 0);
  F32(reply, instance->depth);
  U32(reply, (instance->instance_flags & INSTANCE_FLAG_VISIBLE) != 0 ? 1 : 0);
  Raw<int32_t>(reply, instance->mask_index);
  U32(reply, (instance->instance_flags & INSTANCE_FLAG_SOLID) != 0 ? 1 : 0);
  for (int32_t edge : {instance->bbox_top, instance->bbox_bottom, instance->bbox_left,
                       instance->bbox_right}) {
    Raw<int32_t>(reply, edge);
  }
  // The sprite rows read as scaled by the instance, as its builtins give them.
  for (const char* name : {"sprite_width", "sprite_height", "sprite_xoffset", "sprite_yoffset"}) {
    // Without a sprite, all four are 0 instead of builtin reads.
    F32(reply, instance->sprite_index >= 0 ? float(Builtin(instance, name)) : 0.0f);
  }
  // The physics rows as the builtin variables report the body; zeros of
  // their width without one.
  const bool body = instance->physics_body != nullptr;
  auto physics_word = [&](const char* name) {
    U32(reply, body ? uint32_t(int32_t(Builtin(instance, name))) : 0u);
  };
  auto physics_float = [&](const char* name) {
    F32(reply, body ? float(Builtin(instance, name)) : 0.0f);
  };
  physics_word("phy_active");
  physics_word("phy_fixed_rotation");
  for (const char* name : {"phy_angular_velocity", "phy_linear_velocity_x", "phy_linear_velocity_y",
                           "phy_speed_x", "phy_speed_y", "phy_position_x", "phy_position_y",
                           "phy_rotation"}) {
    physics_float(name);
  }
  physics_word("phy_bullet");
  physics_float("phy_com_x");
  physics_float("phy_com_y");
  physics_word("phy_dynamic");
  physics_word("phy_kinematic");
  physics_float("phy_inertia");
  physics_float("phy_mass");
  physics_word("phy_sleeping");
  // Without path and timeline state, the timeline index is -1 and its speed and position are -1.0.
  U32(reply, uint32_t(state != nullptr ? state->timeline_index : -1));
  U32(reply, (instance->instance_flags & INSTANCE_FLAG_TIMELINE_RUNNING) != 0 ? 1 : 0);
  F32(reply, state != nullptr ? state->timeline_speed : -1.0f);
  F32(reply, state != nullptr ? state->timeline_position : -1.0f);
  U32(reply, (instance->instance_flags & INSTANCE_FLAG_TIMELINE_LOOP) != 0 ? 1 : 0);
  // The layer field is present only when newer_runtime is set, so the reader must know that same
  // flag to parse what follows.
  if (g_GameHeaderFlags.newer_runtime) F32(reply, float(instance->layer));
  Debug_WriteInstanceVariables(reply, instance, true);
}

void Debug_WriteInstanceVariables(IBuffer* reply, CInstance* instance, bool on) {
  // When off or given no instance, the record still carries a count of 0, so its shape stays the
  // same.
  if (!on || instance == nullptr) {
    U32(reply, 0);
    return;
  }
  WriteIdList(reply, instance, true);
}

void Debug_WriteLocals(IBuffer* reply, KKObjectBase* owner, bool on) {
  if (!on || owner == nullptr) {
    U32(reply, 0);
    return;
  }
  // Locals keep unset slots, unlike instance variables, which skip them.
  WriteIdList(reply, owner, false);
}

void Debug_WriteGlobals(IBuffer* reply, bool on) {
  // The placeholder is written before the on check, so a disabled list still reads as count 0.
  const int32_t at = CountPlace(reply);
  if (!on) return;
  uint32_t count = 0;
  ForEachMember(g_JSGlobalObject, [&](int32_t key, const RValue* slot) {
    // Only ids at or above VARIABLE_ID_INSTANCE_BASE are sent, as offsets from it; the id base + 5
    // goes out as 5.
    if (RValue_Kind(slot) == KIND_UNSET || key < VARIABLE_ID_INSTANCE_BASE) return;
    // Object values that are null, script references or containers are left out of the globals
    // list.
    if (RValue_Kind(slot) == KIND_OBJECT &&
        (slot->obj == nullptr || slot->obj->object_kind == OBJECT_KIND_SCRIPTREF ||
         slot->obj->object_kind == OBJECT_KIND_CONTAINER)) {
      return;
    }
    Raw<int32_t>(reply, key - VARIABLE_ID_INSTANCE_BASE);
    Debug_WriteValue(reply, slot);
    ++count;
  });
  PatchCount(reply, at, count);
}

void Debug_WriteObjectMembers(IBuffer* reply, KKObjectBase* object, bool on) {
  const int32_t at = CountPlace(reply);
  if (!on) return;
  uint32_t count = 0;
  // A prototype chain that loops is walked no further than it has objects.
  int32_t steps = 0;
  // The walk goes from the object through its prototypes, so a name shadowed by a prototype member
  // can appear twice; the instance prototype and objects of class "[[Method]]" are skipped.
  for (KKObjectBase* o = object; o != nullptr && steps < 1024; o = o->prototype, ++steps) {
    if (o == g_InstancePrototype) continue;
    if (o->class_name != nullptr && std::strcmp(o->class_name, "[[Method]]") == 0) continue;
    ForEachMember(o, [&](int32_t key, RValue* slot) {
      Debug_WriteString(reply, Code_Variable_GetName(key));
      if (RValue_Kind(slot) != KIND_ACCESSOR) {
        // A stored value reads as itself; what it holds stays reachable.
        Debug_WriteValue(reply, slot);
      } else {
        // Accessors answer with what their getter returns, which may be a
        // fresh value released here.
        RValue value;
        RValue_SetUndefined(&value);
        // The getter runs with the object whose members were asked for as self, even when the
        // accessor was found on a prototype.
        RValue_GetIndexed(&value, slot, reinterpret_cast<CInstance*>(object), WHOLE_VALUE_INDEX,
                          false, false);
        Debug_WriteTransientValue(reply, &value);
        RValue_Free(&value);
      }
      ++count;
    });
  }
  PatchCount(reply, at, count);
}

void Debug_WriteCallStack(IBuffer* reply, VMContext* current, bool on) {
  // When off, 0xFFFFFFFF alone is written, which is distinct from an empty stack.
  if (!on) {
    U32(reply, kAbsent);
    return;
  }
  const RValue* args = current != nullptr ? current->args : nullptr;
  // The argument count is used only when an argument block exists and the count is positive.
  const int32_t argc = args != nullptr && current->argc > 0 ? current->argc : 0;
  U32(reply, uint32_t(argc));
  for (int32_t i = 0; i < argc; ++i) Debug_WriteValue(reply, &args[i]);
  const int32_t at = CountPlace(reply);
  uint32_t frames = 0;
  for (VMContext* context = current; context != nullptr; context = context->outer) {
    // The current context's own position is not written here, only its call records; each outer
    // context adds its own position first. For example, current with 2 records plus one outer with
    // 1 record gives 2 + 1 + 1 = 4 frames.
    if (context != current) {
      WriteFrame(reply, context->code, context->current_offset, context->self, context->other,
                 context->args, context->argc, context->locals);
      ++frames;
    }
    frames += WriteCallRecords(reply, context);
  }
  PatchCount(reply, at, frames);
}

void Debug_WriteRoomInstances(IBuffer* reply, bool on) {
  const int32_t at = CountPlace(reply);
  if (!on || g_CurrentRoom == nullptr) return;
  uint32_t count = 0;
  // Walks the current room's active list from its head through room_next, writing an id and object
  // index pair for each instance.
  for (CInstance* instance = g_CurrentRoom->active.head; instance != nullptr;
       instance = instance->room_next) {
    U32(reply, uint32_t(instance->id));
    U32(reply, uint32_t(instance->object_index));
    ++count;
  }
  PatchCount(reply, at, count);
}

void Debug_WriteDSTableSizes(IBuffer* reply) {
  // Six u32 counts in this fixed order; a missing table counts as 0.
  for (int32_t kind : {DS_KIND_LIST, DS_KIND_STACK, DS_KIND_MAP, DS_KIND_QUEUE, DS_KIND_PRIORITY,
                       DS_KIND_GRID}) {
    const DsTable* table = DsTable_Of(kind);
    U32(reply, table != nullptr ? uint32_t(table->count) : 0u);
  }
}

void Debug_WritePendingError(IBuffer* reply) {
  Debug_WriteString(reply, g_DebugLink.pendingErrorText != nullptr ? g_DebugLink.pendingErrorText : "");
  // The pointer is cleared after writing, so each error text is sent only once.
  g_DebugLink.pendingErrorText = nullptr;
}

void Debug_WritePausedState(IBuffer* reply, uint32_t flags) {
  // With a running context, the record starts with the code address, offset, self, other, locals,
  // an optional self instance and the call stack. Without one, only ~0 is written in place of all
  // of these, so the reader tells the two cases apart by that address.
  VMContext* context = g_CurrentVMContext;
  if (context != nullptr) {
    Raw<uint64_t>(reply, BytecodeAddress(context->code));
    U32(reply, uint32_t(context->current_offset));
    for (CInstance* who : {context->self, context->other}) {
      auto* object = reinterpret_cast<KKObjectBase*>(who);
      // With object_runtime set, self and other are sent as full object value records instead of
      // instance references.
      if (g_GameHeaderFlags.object_runtime) {
        RValue value;
        RValue_SetUndefined(&value);
        value.kind = KIND_OBJECT;
        value.obj = object;
        Debug_WriteValue(reply, &value);
      } else {
        Debug_WriteInstanceRef(reply, object);
      }
    }
    Debug_WriteLocals(reply, context->locals, (flags & DEBUG_STATE_LOCALS) != 0);
    auto* self = reinterpret_cast<KKObjectBase*>(context->self);
    // A u32 1 followed by the instance record, or a lone 0, so the reader knows whether an
    // instance follows.
    if ((flags & DEBUG_STATE_SELF) != 0 && self != nullptr &&
        self->object_kind == OBJECT_KIND_INSTANCE) {
      U32(reply, 1);
      Debug_WriteInstance(reply, context->self);
    } else {
      U32(reply, 0);
    }
    Debug_WriteCallStack(reply, context, (flags & DEBUG_STATE_CALL_STACK) != 0);
  } else {
    Raw<uint64_t>(reply, ~uint64_t(0));
  }
  // This tail is written in either case; the output and pending-error writers empty their texts as
  // they go.
  Debug_WriteGlobals(reply, (flags & DEBUG_STATE_GLOBALS) != 0);
  Debug_WriteOutput(reply);
  Debug_WriteDSTableSizes(reply);
  Debug_WriteRoomInstances(reply, (flags & DEBUG_STATE_ROOM_INSTANCES) != 0);
  Debug_WriteRenderState(reply, (flags & DEBUG_STATE_RENDER) != 0);
  Debug_WriteTextureList(reply, (flags & DEBUG_STATE_TEXTURES) != 0);
  Debug_WritePendingError(reply);
}

void Debug_WriteRunningState(IBuffer* reply, uint32_t flags) {
  // The running state carries only globals, data-structure sizes and room instances, with no
  // context, output or render data.
  Debug_WriteGlobals(reply, (flags & DEBUG_STATE_GLOBALS) != 0);
  Debug_WriteDSTableSizes(reply);
  Debug_WriteRoomInstances(reply, (flags & DEBUG_STATE_ROOM_INSTANCES) != 0);
}
