// The sprite family: queries, setters, playback speed and nine-slice data,
// with the registrar of every sprite row in the group's order.
#include "runner/base/console.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/graphics/sprites/builtins_resource.h"
#include "runner/graphics/sprites/builtins_sprite_rows.h"
#include "runner/graphics/sprites/nine_slice.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"

namespace {

// Null for an index not in the sprite table. Every caller checks for null before touching the
// sprite.
CSprite* SpriteArg(const RValue* args) { return Sprite_Get(Arg_GetInt32(args, 0)); }

// A number field of the sprite, -1 for a missing sprite.
template <int32_t CSprite::*Field>
void F_SpriteField(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The template argument is a pointer to an int32_t member, so one function body serves every
  // numeric getter. For example, F_SpriteField<&CSprite::width> reads sprite->width.
  const CSprite* sprite = SpriteArg(args);
  RValue_SetReal(&result, sprite != nullptr ? sprite->*Field : -1);
}

// 1 when Sprite_Get finds the index, else 0. No error is reported for a missing sprite.
void F_SpriteExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, SpriteArg(args) != nullptr ? 1 : 0);
}

void F_SpriteGetName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetString(&result, Sprite_GetName(Arg_GetInt32(args, 0)));
}

// The cache-size and page-entry rows answer 0 and change nothing.
void F_Zero(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, 0);
}

// A missing sprite changes nothing and reports nothing. After the origin is stored,
// Sprite_MarkInstancesBBoxDirty is called for the same index, as it is after each box change in
// this file.
void F_SpriteSetOffset(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t index = Arg_GetInt32(args, 0);
  CSprite* sprite = Sprite_Get(index);
  if (sprite == nullptr) return;
  sprite->x_origin = Arg_GetInt32(args, 1);
  sprite->y_origin = Arg_GetInt32(args, 2);
  Sprite_MarkInstancesBBoxDirty(index);
}

// Same shape as sprite_set_offset: silent on a missing sprite, with the instances marked after the
// change.
void F_SpriteSetBBoxMode(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t index = Arg_GetInt32(args, 0);
  CSprite* sprite = Sprite_Get(index);
  if (sprite == nullptr) return;
  sprite->SetBoundingBoxMode(Arg_GetInt32(args, 1));
  Sprite_MarkInstancesBBoxDirty(index);
}

void F_SpriteSetBBox(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t index = Arg_GetInt32(args, 0);
  CSprite* sprite = Sprite_Get(index);
  if (sprite == nullptr) return;
  sprite->SetBoundingBox(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                         Arg_GetInt32(args, 4));
  Sprite_MarkInstancesBBoxDirty(index);
}

// A missing sprite, or one with no frames, returns with no report at all. Vector sprites report a
// script error instead.
void F_SpriteCollisionMask(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  CSprite* sprite = Sprite_Get(Arg_GetInt32(args, 0));
  if (sprite == nullptr || sprite->frame_count < 1) return;
  if (sprite->kind == SPRITE_KIND_VECTOR) {
    VM_ReportErrorText("sprite_collision_mask: not supported for vector sprites");
    return;
  }
  // precise is set before the masks are built. Argument 1 is reduced to a bool by testing > 0. The
  // ninth argument is shifted into the top byte, so 128 becomes 0x80000000.
  sprite->precise = true;
  // The tolerance is compared with the alpha byte in place.
  sprite->BuildCollisionMasks(Arg_GetReal(args, 1) > 0, Arg_GetInt32(args, 2),
                              Arg_GetInt32(args, 3), Arg_GetInt32(args, 4),
                              Arg_GetInt32(args, 5), Arg_GetInt32(args, 6),
                              Arg_GetInt32(args, 7), uint32_t(Arg_GetInt32(args, 8)) << 24);
}

// Prints to the debug console, not the script error path. The playback-speed and nine-slice rows
// therefore carry on after a bad index.
void ReportNotFound(int32_t index) {
  DebugOutputConsole->Output("Sprite id %d not found\n", index);
}

// For a missing sprite only the console notice is printed and nothing is stored. Otherwise both
// the speed and its kind are written.
void F_SpriteSetSpeed(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t index = Arg_GetInt32(args, 0);
  CSprite* sprite = Sprite_Get(index);
  if (sprite == nullptr) {
    ReportNotFound(index);
    return;
  }
  sprite->playback_speed = Arg_GetFloat(args, 1);
  sprite->playback_speed_kind = Arg_GetInt32(args, 2);
}

// A missing sprite prints the notice and answers -1. The script is not stopped.
void F_SpriteGetSpeedType(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t index = Arg_GetInt32(args, 0);
  const CSprite* sprite = Sprite_Get(index);
  if (sprite == nullptr) ReportNotFound(index);
  RValue_SetReal(&result, sprite != nullptr ? sprite->playback_speed_kind : -1);
}

// Same as sprite_get_speed_type, but reads playback_speed. The value -1 is ambiguous with a stored
// speed of -1.
void F_SpriteGetSpeed(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t index = Arg_GetInt32(args, 0);
  const CSprite* sprite = Sprite_Get(index);
  if (sprite == nullptr) ReportNotFound(index);
  RValue_SetReal(&result, sprite != nullptr ? sprite->playback_speed : -1);
}

// The argument count is checked explicitly, so extra arguments give a script error instead of
// being ignored.
void F_SpriteGetNineSlice(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc != 1) {
    VM_ReportErrorText("Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
    return;
  }
  const int32_t index = Arg_GetInt32(args, 0);
  CSprite* sprite = Sprite_Get(index);
  if (sprite == nullptr) {
    ReportNotFound(index);
    RValue_SetReal(&result, -1);
    return;
  }
  // A sprite with no nine-slice data gets a fresh object on first request. An existing sprite
  // therefore always answers an object, and later calls return the same one.
  if (sprite->nine_slice == nullptr) sprite->SetNineSliceData(new CNineSliceData());
  RValue_SetObject(&result, sprite->nine_slice);
}

// The result is set to -1 first and no path sets it again, success included.
void F_SpriteSetNineSlice(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (argc != 2) {
    VM_ReportErrorText(
        "Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
    return;
  }
  const int32_t index = Arg_GetInt32(args, 0);
  CSprite* sprite = Sprite_Get(index);
  if (sprite == nullptr) {
    ReportNotFound(index);
    return;
  }
  // A nineslice object is attached, and any non-object that converts to -1 detaches the data. A
  // null object, an object of another kind or any other number falls through to the console
  // message and changes nothing.
  const RValue& data = args[1];
  if (RValue_Kind(&data) == KIND_OBJECT) {
    if (data.obj != nullptr && data.obj->object_kind == OBJECT_KIND_NINESLICE) {
      sprite->SetNineSliceData(static_cast<CNineSliceData*>(data.obj));
      return;
    }
  } else if (RValue_ToReal(&data) == -1) {
    sprite->SetNineSliceData(nullptr);
    return;
  }
  DebugOutputConsole->Output(
      "Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
}

// Returns a new object on each call. It is tied to no sprite until sprite_set_nineslice attaches
// it.
void F_SpriteNineSliceCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetObject(&result, new CNineSliceData());
}

}  // namespace

// newer is read from the header flags when registration runs. The three playback-speed rows
// therefore exist only when it is set then.
void Function_Sprite_Register() {
  const bool newer = g_GameHeaderFlags.newer_runtime;
  // Each row gives the name, handler and argument count. sprite_name and sprite_get_name share a
  // handler. The cache-size rows, font_set_cache_size and sprite_get_tpe all share F_Zero.
  static constexpr BuiltinRow kRows[] = {
      {"sprite_name", F_SpriteGetName, 1},
      {"sprite_exists", F_SpriteExists, 1},
      {"sprite_get_name", F_SpriteGetName, 1},
      {"sprite_get_number", F_SpriteField<&CSprite::frame_count>, 1},
      {"sprite_get_width", F_SpriteField<&CSprite::width>, 1},
      {"sprite_get_height", F_SpriteField<&CSprite::height>, 1},
      {"sprite_get_xoffset", F_SpriteField<&CSprite::x_origin>, 1},
      {"sprite_get_yoffset", F_SpriteField<&CSprite::y_origin>, 1},
      {"sprite_get_bbox_mode", F_SpriteField<&CSprite::box_mode>, 1},
      {"sprite_get_bbox_left", F_SpriteField<&CSprite::bbox_left>, 1},
      {"sprite_get_bbox_right", F_SpriteField<&CSprite::bbox_right>, 1},
      {"sprite_get_bbox_top", F_SpriteField<&CSprite::bbox_top>, 1},
      {"sprite_get_bbox_bottom", F_SpriteField<&CSprite::bbox_bottom>, 1},
      {"sprite_collision_mask", F_SpriteCollisionMask, 9},
      {"sprite_set_cache_size", F_Zero, 2},
      {"sprite_set_cache_size_ext", F_Zero, 3},
      {"font_set_cache_size", F_Zero, 2},
      {"sprite_get_tpe", F_Zero, 2},
      {"sprite_set_offset", F_SpriteSetOffset, 3},
      {"sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2},
      {"sprite_set_bbox", F_SpriteSetBBox, 5},
      {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2},
      {"sprite_add", F_SpriteAdd, 6},
      {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9},
      {"sprite_add_from_surface", F_SpriteAddFromSurface, 8},
      {"sprite_replace", F_SpriteReplace, 7},
      {"sprite_save_strip", F_SpriteSaveStrip, 2},
      {"sprite_delete", F_SpriteDelete, 1},
      {"sprite_duplicate", F_SpriteDuplicate, 1},
      {"sprite_assign", F_SpriteAssign, 2},
      {"sprite_merge", F_SpriteMerge, 2},
      {"sprite_save", F_SpriteSave, 3},
      {"sprite_prefetch", F_SpritePrefetch, 1},
      {"sprite_prefetch_multi", F_SpritePrefetchMulti, 1},
      {"sprite_flush", F_SpriteFlush, 1},
      {"sprite_flush_multi", F_SpriteFlushMulti, 1},
  };
  BuiltinRows_Register(kRows);
  if (newer) {
    static constexpr BuiltinRow kRows2[] = {
        {"sprite_set_speed", F_SpriteSetSpeed, 3},
        {"sprite_get_speed_type", F_SpriteGetSpeedType, 1},
        {"sprite_get_speed", F_SpriteGetSpeed, 1},
    };
    BuiltinRows_Register(kRows2);
  }
  // The nine-slice rows are registered after the speed rows whatever the flag.
  static constexpr BuiltinRow kRows3[] = {
      {"sprite_get_nineslice", F_SpriteGetNineSlice, 1},
      {"sprite_set_nineslice", F_SpriteSetNineSlice, 2},
      {"sprite_nineslice_create", F_SpriteNineSliceCreate, 0},
  };
  BuiltinRows_Register(kRows3);
}
