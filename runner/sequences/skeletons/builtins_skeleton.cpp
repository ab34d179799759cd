// The skeleton builtins: animations, skins, attachments, bones, slots and
// bounding boxes of the calling instance's skeleton state; the name lists
// of a skeletal sprite; drawing skeletons outside an instance's own draw.
// A builtin of the instance's state sets its default and stops when there
// is no state (no instance, or its sprite has no loaded skeleton).
#include "runner/sequences/skeletons/builtins_skeleton.h"

#include <cstdint>
#include <vector>

#include "runner/base/console.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/rvalue_results.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/ds/ds_table.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/sequences/skeletons/skeleton_sprite.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_table.h"

namespace {

// The colour used when an attachment is made without one, always paired with alpha 1.
constexpr uint32_t kWhite = 0xFFFFFFFFu;

void Real(RValue& result, double value) {
  RValue_Free(&result);
  RValue_SetReal(&result, value);
}

void Text(RValue& result, const char* text) { RValue_SetString(&result, text); }

// Asking may create the instance's state, so the first skeleton builtin an instance calls can
// allocate it.
CSkeletonInstance* State(CInstance* self) {
  return self != nullptr ? Skeleton_InstanceState(self) : nullptr;
}

const char* S(RValue* args, int32_t i) { return Arg_GetString(args, i); }
float F(RValue* args, int32_t i) { return Arg_GetFloat(args, i); }
int32_t I(RValue* args, int32_t i) { return Arg_GetInt32(args, i); }
// The int32 argument is reinterpreted bit for bit as a colour: -1 becomes 0xFFFFFFFF.
uint32_t C(RValue* args, int32_t i) { return uint32_t(Arg_GetInt32(args, i)); }

// The list check of the builtins that fill a list: reports a handle that
// names no list.
bool ListArg(RValue* args, int32_t i) { return DsList_Get(I(args, i)) != nullptr; }

// A state in the instance's sprite with zero-length animation: the image
// index and the frame of track 0 start again.
void RestartTrackZero(CInstance* self, CSkeletonInstance* state) {
  // Both the image index and track 0's frame go back to 0, keeping the two positions in step.
  self->SetImageIndex(0.0f);
  state->SetAnimationFrame(0, 0.0f);
}

void F_AnimationSet(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  // The result is 0 without a state and 1 with one, whether or not the selection reported success.
  Real(result, 0.0);
  CSkeletonInstance* state = State(self);
  if (state == nullptr) return;
  // A false from SelectAnimation restarts track 0 and the image index.
  if (!state->SelectAnimation(S(args, 0))) RestartTrackZero(self, state);
  Real(result, 1.0);
}

void F_AnimationSetExt(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  // Without a state the extended setter answers -1, unlike the plain setter's 0.
  Real(result, -1.0);
  CSkeletonInstance* state = State(self);
  if (state == nullptr) return;
  const char* name = S(args, 0);
  const int32_t track = I(args, 1);
  // Only track 0 is tied to the image index, so a failed set on any other track restarts nothing.
  if (!state->SetAnimationOnTrack(name, track) && track == 0) RestartTrackZero(self, state);
  Real(result, 1.0);
}

// Also skeleton_animation_get_ext: the track only when one argument came.
void F_AnimationGet(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  // The string builtins start from a null text as their answer when there is no state.
  Text(result, nullptr);
  CSkeletonInstance* state = State(self);
  if (state == nullptr) return;
  // With argc 1 the track is argument 0; a call with no arguments asks for track 0.
  Text(result, state->GetAnimationName(argc == 1 ? I(args, 0) : 0));
}

void F_AnimationMix(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  // SetMix gets two animation names and the mix duration. Once a state exists the answer is 1,
  // whatever the names.
  Real(result, -1.0);
  CSkeletonInstance* state = State(self);
  if (state == nullptr) return;
  state->SetMix(S(args, 0), S(args, 1), F(args, 2));
  Real(result, 1.0);
}

void F_AnimationClear(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  // The answer is 0 whether or not a track was cleared.
  Real(result, 0.0);
  if (CSkeletonInstance* state = State(self)) state->ClearTrack(I(args, 0));
}

void F_AnimationGetDuration(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  // Duration and frame count answer 0 without a state, while the current frame below answers -1.
  Real(result, 0.0);
  if (CSkeletonInstance* state = State(self)) Real(result, state->GetAnimationDuration(S(args, 0)));
}

void F_AnimationGetFrames(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  Real(result, 0.0);
  if (CSkeletonInstance* state = State(self)) Real(result, state->GetAnimationFrames(S(args, 0)));
}

void F_AnimationGetFrame(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  Real(result, -1.0);
  if (CSkeletonInstance* state = State(self)) Real(result, state->GetAnimationFrame(I(args, 0)));
}

void F_AnimationSetFrame(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  Real(result, 0.0);
  if (CSkeletonInstance* state = State(self)) state->SetAnimationFrame(I(args, 0), F(args, 1));
}

void F_AnimationGetEventFrames(RValue& result, CInstance* self, CInstance*, int32_t,
                               RValue* args) {
  // Each float event frame is widened to a double. With no state or no event frames, the array
  // holds the single value -1, so the result is never an empty array.
  std::vector<double> frames;
  if (CSkeletonInstance* state = State(self)) {
    for (float f : state->GetEventFrames(S(args, 0), S(args, 1))) frames.push_back(f);
  }
  if (frames.empty()) frames.push_back(-1.0);
  RValue_SetRealArray(&result, int32_t(frames.size()), frames.data());
}

void F_SkinSet(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  // The answer is -1 without a state and 1 after SetSkin, whatever the skin name.
  Real(result, -1.0);
  CSkeletonInstance* state = State(self);
  if (state == nullptr) return;
  state->SetSkin(S(args, 0));
  Real(result, 1.0);
}

void F_SkinGet(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  Text(result, nullptr);
  if (CSkeletonInstance* state = State(self)) Text(result, state->GetSkinName());
}

void F_AttachmentGet(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  Text(result, nullptr);
  if (CSkeletonInstance* state = State(self)) Text(result, state->GetSlotAttachment(S(args, 0)));
}

// A string names the attachment; a number names a sprite, whose name is the
// attachment's, made from the sprite the first time the slot meets it.
void F_AttachmentSet(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  Real(result, -1.0);
  CSkeletonInstance* state = State(self);
  if (state == nullptr) return;
  const char* slot = S(args, 0);
  const char* name = nullptr;
  // A string argument is the attachment name as given; any other value is read as a sprite index.
  if (RValue_Kind(&args[1]) == KIND_STRING) {
    name = S(args, 1);
  } else if (CSprite* sprite = Sprite_Get(I(args, 1))) {
    // A sprite without a name uses the empty string as its attachment name.
    name = sprite->name != nullptr ? sprite->name : "";
    // The sprite's attachment is made only when the slot finds none by that name. It is made from
    // image 0 at the sprite's origin, with scale 1, no rotation, white and alpha 1.
    if (state->FindAttachment(slot, name) == nullptr) {
      Skeleton_CreateAttachmentFromSprite(state, name, sprite, 0, float(sprite->x_origin),
                                          float(sprite->y_origin), 1.0f, 1.0f, 0.0f, kWhite, 1.0f);
    }
  }
  // When the second argument is neither a string nor a sprite index that names a sprite, name is
  // still null here and is passed as is.
  state->SetAttachment(slot, name, false);
  Real(result, 1.0);
}

// The colour variant reads its colour and alpha after the other checks.
void CreateAttachment(RValue& result, CInstance* self, RValue* args, bool with_colour) {
  // Checks run in order: a state, then a sprite and a non-negative image, then a bitmap sprite.
  // Only after all of them are the colour and alpha read.
  Real(result, -1.0);
  CSkeletonInstance* state = State(self);
  if (state == nullptr) return;
  CSprite* sprite = Sprite_Get(I(args, 1));
  const int32_t image = I(args, 2);
  // A missing sprite or a negative image leaves -1 without a message; only a sprite that is not a
  // bitmap prints one.
  if (sprite == nullptr || image < 0) return;
  if (sprite->kind != SPRITE_KIND_BITMAP) {
    DebugOutputConsole->Output(
        "ERROR: Sprite '%s' is not valid for use as an attachment (must be a bitmap)\n",
        sprite->name != nullptr ? sprite->name : "");
    return;
  }
  const uint32_t colour = with_colour ? C(args, 8) : kWhite;
  const float alpha = with_colour ? F(args, 9) : 1.0f;
  // Arguments 3 to 7 pass straight through after the name, sprite and image. The result turns 1
  // only when creation reports success.
  if (Skeleton_CreateAttachmentFromSprite(state, S(args, 0), sprite, image, F(args, 3),
                                          F(args, 4), F(args, 5), F(args, 6), F(args, 7), colour,
                                          alpha)) {
    Real(result, 1.0);
  }
}

void F_AttachmentCreate(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  // Reads arguments 0 to 7 only; the colour and alpha default to white and 1.
  CreateAttachment(result, self, args, false);
}

void F_AttachmentCreateColour(RValue& result, CInstance* self, CInstance*, int32_t,
                              RValue* args) {
  // Also reads argument 8 as the colour and argument 9 as the alpha.
  CreateAttachment(result, self, args, true);
}

void F_CollisionDrawSet(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  Real(result, -1.0);
  CSkeletonInstance* state = State(self);
  if (state == nullptr) return;
  // The flag is stored on the state. The result is 1 whenever a state exists.
  state->draw_collision = Arg_GetBool(args, 0);
  Real(result, 1.0);
}

// The bone builtins: 1 or 0 from the service, which treats a map handle
// naming no map (also one outside the map table) as missing.
#define BONE_BUILTIN(NAME, CALL)                                                        \
  void NAME(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {       \
    Real(result, -1.0);                                                                 \
    CSkeletonInstance* state = State(self);                                             \
    if (state == nullptr) return;                                                       \
    Real(result, state->CALL(S(args, 0), I(args, 1)) ? 1.0 : 0.0);                      \
  }
// Each generated builtin passes the bone name and the map handle. The answer is -1 for no state,
// otherwise 1 or 0 from the service.
BONE_BUILTIN(F_BoneDataGet, GetBoneData)
BONE_BUILTIN(F_BoneDataSet, SetBoneData)
BONE_BUILTIN(F_BoneStateGet, GetBoneState)
BONE_BUILTIN(F_BoneStateSet, SetBoneState)
#undef BONE_BUILTIN

void F_SlotColourSet(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  Real(result, -1.0);
  CSkeletonInstance* state = State(self);
  if (state == nullptr) return;
  const char* slot = S(args, 0);
  // Colour and alpha are set by two calls, colour first. The result is 1 once a state exists,
  // whatever the slot.
  state->SetSlotColour(slot, C(args, 1));
  state->SetSlotAlpha(slot, F(args, 2));
  Real(result, 1.0);
}

// An unknown slot answers -1: a slot's colour read unsigned could be the
// same bits.
void F_SlotColourGet(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  Real(result, -1.0);
  CSkeletonInstance* state = State(self);
  if (state == nullptr) return;
  const char* slot = S(args, 0);
  // The slot is looked up in the skeleton first, so a slot the skeleton lacks answers -1.
  if (sk::FindSlot(state->skeleton, slot) == nullptr) return;
  Real(result, double(state->GetSlotColour(slot)));
}

void F_SlotAlphaGet(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  Real(result, -1.0);
  // This builtin has no slot check: for an unknown slot it answers whatever GetSlotAlpha returns.
  if (CSkeletonInstance* state = State(self)) Real(result, state->GetSlotAlpha(S(args, 0)));
}

void F_SlotDataInstance(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  Real(result, -1.0);
  CSkeletonInstance* state = State(self);
  // Both a state and a list handle are required; the list is filled and the result turns 1.
  if (state == nullptr || !ListArg(args, 0)) return;
  state->ListSlots(I(args, 0));
  Real(result, 1.0);
}

// The list carries the answer; the result stays -1.
void F_FindSlot(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  Real(result, -1.0);
  CSkeletonInstance* state = State(self);
  if (state == nullptr || !ListArg(args, 2)) return;
  // The sprite is the instance's current one. A sprite without a skeleton stops here.
  CSprite* sprite = Sprite_Get(self->sprite_index);
  if (sprite == nullptr || sprite->skeleton == nullptr) return;
  // The image index wraps into track 0's frame count: 12.5 with 10 frames gives 2.5.
  const float frame =
      Math_FModPositive(self->image_index, state->GetAnimationFrameCount(sprite, 0));
  // The instance's position, scales and angle place the skeleton. Arguments 0 and 1 are the point
  // tested and argument 2 is the list filled.
  sprite->skeleton->FindSlotsAtPoint(self, nullptr, nullptr, frame, self->x, self->y,
                                     self->image_xscale, self->image_yscale, self->image_angle,
                                     F(args, 0), F(args, 1), I(args, 2));
}

void F_GetNumBounds(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  Real(result, 0.0);
  // The answer is 0 without a state.
  if (CSkeletonInstance* state = State(self)) Real(result, state->GetBoundsCount());
}

void F_GetMinMax(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  // Four zeros are the answer when there is no state or GetMinMax fails. Otherwise the four box
  // values are widened to doubles in the order GetMinMax fills them.
  double values[4] = {0.0, 0.0, 0.0, 0.0};
  float box[4];
  CSkeletonInstance* state = State(self);
  if (state != nullptr && state->GetMinMax(box)) {
    for (int32_t i = 0; i < 4; ++i) values[i] = box[i];
  }
  RValue_SetRealArray(&result, 4, values);
}

void F_GetBounds(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSkeletonInstance* state = State(self);
  const char* name = nullptr;
  int32_t points = 0;
  std::vector<float> coordinates;
  // On failure the result has two elements, the real 0 and the empty string, in the same layout as
  // a successful answer.
  if (state == nullptr || !state->GetBoundsPolygon(I(args, 0), &name, &points, &coordinates)) {
    const double reals[2] = {0.0, 0.0};
    const char* const texts[2] = {nullptr, ""};
    RValue_SetMixedArray(&result, 2, reals, texts);
    return;
  }
  // Element 0 holds the point count, element 1 the name, and the rest the coordinate pairs: 3
  // points make 8 elements.
  std::vector<double> reals(2 + 2 * size_t(points), 0.0);
  std::vector<const char*> texts(reals.size(), nullptr);
  reals[0] = points;
  texts[1] = name != nullptr ? name : "";
  // The copy also stops at the vector's end. A coordinate list shorter than 2 * points leaves
  // zeros in the remaining elements.
  for (size_t i = 0; i < 2 * size_t(points) && i < coordinates.size(); ++i) {
    reals[2 + i] = coordinates[i];
  }
  RValue_SetMixedArray(&result, int32_t(reals.size()), reals.data(), texts.data());
}

// The skeleton of a sprite-data builtin's sprite, or null (nothing to list)
// after the refusal or the list check raised its error. A skeletal sprite
// whose skeleton did not load passes both checks and lists nothing.
const CSkeletonSprite* SpriteDataArgs(RValue* args, const char* refusal) {
  const CSprite* sprite = Sprite_Get(I(args, 0));
  // The sprite must exist and be of the skeleton kind; otherwise the refusal text becomes a
  // runtime error.
  if (sprite == nullptr || sprite->kind != SPRITE_KIND_SKELETON) {
    VM_ReportError("%s", refusal);
    return nullptr;
  }
  // A handle that names no list returns null here, with no report made by this function.
  if (!ListArg(args, 1)) return nullptr;
  return sprite->skeleton;
}

// Success and failure alike answer -1; only the list's contents tell them apart.
#define SPRITE_LIST(NAME, REFUSAL, CALL)                                          \
  void NAME(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {      \
    Real(result, -1.0);                                                           \
    if (const CSkeletonSprite* skeleton = SpriteDataArgs(args, REFUSAL)) {        \
      skeleton->CALL(I(args, 1));                                                 \
    }                                                                             \
  }
SPRITE_LIST(F_AnimationList, "skeleton_animation_list: Sprite is not a Skeleton", ListAnimations)
SPRITE_LIST(F_SkinList, "skeleton_skin_list: Sprite is not a Skeleton", ListSkins)
SPRITE_LIST(F_BoneList, "skeleton_bone_list: Sprite is not a Skeleton", ListBones)
SPRITE_LIST(F_SlotList, "skeleton_slot_list: Sprite is not a Skeleton", ListSlotNames)
#undef SPRITE_LIST

void F_SlotData(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Unlike the list builtins, this one answers 1 once it has filled the list.
  Real(result, -1.0);
  const CSkeletonSprite* skeleton =
      SpriteDataArgs(args, "skeleton_slot_map: Sprite is not a Skeleton");
  if (skeleton == nullptr) return;
  skeleton->ListSlotData(I(args, 1));
  Real(result, 1.0);
}

// The skeleton of a drawing builtin's sprite: null (nothing drawn, nothing
// said) for a missing sprite or one without a loaded skeleton.
CSkeletonSprite* DrawnSkeleton(int32_t index) {
  CSprite* sprite = Sprite_Get(index);
  // The sprite's skeleton can itself be null, so a skeleton-kind sprite whose skeleton did not
  // load is also skipped.
  return sprite != nullptr && sprite->kind == SPRITE_KIND_SKELETON ? sprite->skeleton : nullptr;
}

void F_DrawSkeleton(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  // The drawing builtins answer -1 whether or not they drew.
  Real(result, -1.0);
  const int32_t index = I(args, 0);
  CSkeletonSprite* skeleton = DrawnSkeleton(index);
  if (skeleton == nullptr) return;
  // The instance's own state when the sprite is its own, made if need be.
  CInstance* owner = self != nullptr && self->sprite_index == index && State(self) != nullptr
                         ? self
                         : nullptr;
  // The frame argument is read as an integer and converted to float, so the frame drawn is always
  // whole. Arguments 4 to 8 and 10 are floats, and 9 is the colour.
  skeleton->DrawSkeleton(S(args, 1), S(args, 2), float(I(args, 3)), F(args, 4), F(args, 5),
                         F(args, 6), F(args, 7), F(args, 8), C(args, 9), F(args, 10), owner);
}

void F_DrawSkeletonTime(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Real(result, -1.0);
  CSkeletonSprite* skeleton = DrawnSkeleton(I(args, 0));
  if (skeleton == nullptr) return;
  // No instance state is read or created here; the skeleton is drawn from its sprite alone.
  skeleton->DrawAtTime(S(args, 1), S(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                       F(args, 7), F(args, 8), C(args, 9), F(args, 10));
}

// Its row records 4 arguments but it reads 11: a shorter call is refused
// before anything past the given ones is read.
void F_DrawSkeletonInstance(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (argc < 11) {
    VM_ReportError("%s() - wrong number of arguments", "draw_skeleton_instance");
    return;
  }
  const int32_t id = I(args, 0);
  // The instance is found by id. A missing instance, or one with no state, prints to the console
  // instead of raising a runtime error.
  CInstance* instance = Instance_FindByID(id);
  if (instance == nullptr) {
    DebugOutputConsole->Output("skeleton_draw_instance: could not find specified instance %d\n",
                               id);
    return;
  }
  CSkeletonInstance* state = State(instance);
  if (state == nullptr) {
    DebugOutputConsole->Output(
        "skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
    return;
  }
  // The instance's sprite must also be of the skeleton kind with a loaded skeleton; otherwise
  // nothing is drawn and nothing is printed.
  CSkeletonSprite* skeleton = DrawnSkeleton(instance->sprite_index);
  if (skeleton == nullptr) return;
  skeleton->DrawInstance(state, S(args, 1), S(args, 2), F(args, 3), F(args, 4), F(args, 5),
                         F(args, 6), F(args, 7), F(args, 8), C(args, 9), F(args, 10));
}

// The colour argument is read and not used: the boxes take the draw colour.
void F_DrawSkeletonCollision(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Real(result, -1.0);
  const int32_t index = I(args, 0);
  CSkeletonSprite* skeleton = DrawnSkeleton(index);
  if (skeleton == nullptr) return;
  // Arguments 2 to 7 are forwarded along with the sprite itself; argument 8 is not read here.
  skeleton->DrawCollision(S(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                          F(args, 7), Sprite_Get(index));
}

}  // namespace

void Skeleton_RegisterFunctions() {
  // Each row gives the script name, the handler and the recorded argument count.
  // skeleton_animation_get and its _ext form share one handler, which tells them apart by argc.
  static constexpr BuiltinRow kRows[] = {
      {"skeleton_animation_set", F_AnimationSet, 1},
      {"skeleton_animation_set_ext", F_AnimationSetExt, 2},
      {"skeleton_animation_get", F_AnimationGet, 0},
      {"skeleton_animation_get_ext", F_AnimationGet, 1},
      {"skeleton_animation_mix", F_AnimationMix, 3},
      {"skeleton_animation_clear", F_AnimationClear, 1},
      {"skeleton_animation_get_duration", F_AnimationGetDuration, 1},
      {"skeleton_animation_get_frames", F_AnimationGetFrames, 1},
      {"skeleton_animation_get_frame", F_AnimationGetFrame, 1},
      {"skeleton_animation_set_frame", F_AnimationSetFrame, 2},
      {"skeleton_animation_get_event_frames", F_AnimationGetEventFrames, 2},
      {"skeleton_skin_set", F_SkinSet, 2},
      {"skeleton_skin_get", F_SkinGet, 2},
      {"skeleton_attachment_get", F_AttachmentGet, 2},
      {"skeleton_attachment_set", F_AttachmentSet, 2},
      {"skeleton_attachment_create", F_AttachmentCreate, 8},
      {"skeleton_attachment_create_colour", F_AttachmentCreateColour, 10},
      {"skeleton_collision_draw_set", F_CollisionDrawSet, 1},
      {"skeleton_bone_data_get", F_BoneDataGet, 2},
      {"skeleton_bone_data_set", F_BoneDataSet, 2},
      {"skeleton_bone_state_get", F_BoneStateGet, 2},
      {"skeleton_bone_state_set", F_BoneStateSet, 2},
      {"skeleton_slot_colour_set", F_SlotColourSet, 3},
      {"skeleton_slot_colour_get", F_SlotColourGet, 1},
      {"skeleton_slot_alpha_get", F_SlotAlphaGet, 1},
      {"skeleton_slot_data_instance", F_SlotDataInstance, 1},
      {"skeleton_find_slot", F_FindSlot, 3},
      {"skeleton_get_num_bounds", F_GetNumBounds, 0},
      {"skeleton_get_minmax", F_GetMinMax, 0},
      {"skeleton_get_bounds", F_GetBounds, 1},
      {"skeleton_animation_list", F_AnimationList, 2},
      {"skeleton_skin_list", F_SkinList, 2},
      {"skeleton_bone_list", F_BoneList, 2},
      {"skeleton_slot_list", F_SlotList, 2},
      {"skeleton_slot_data", F_SlotData, 2},
      {"draw_skeleton", F_DrawSkeleton, 11},
      {"draw_skeleton_time", F_DrawSkeletonTime, 11},
      {"draw_skeleton_instance", F_DrawSkeletonInstance, 4},
      {"draw_skeleton_collision", F_DrawSkeletonCollision, 9},
  };
  BuiltinRows_Register(kRows);
}
