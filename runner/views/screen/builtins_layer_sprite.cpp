// The sprite element builtins: sprites placed on layers without an
// instance, made, found, changed, read back and destroyed.
#include <cstdint>

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/views/screen/builtins_layer.h"
#include "runner/views/screen/layer_builtin_args.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/layer_pools.h"
#include "runner/world/rooms/layer_tiles.h"
#include "runner/world/rooms/room.h"

namespace {

// All results in this file go through this wrapper.
void Real(RValue& result, double value) { LayerBuiltin_SetReal(result, value); }

// Unlike the background case, sprite properties sit on the element itself, so the element is
// returned. The result is -1 on a wrong count, then `start` when the element is missing or not a
// sprite.
CLayerSpriteElement* SpriteArg(RValue& result, double start, int32_t argc, RValue* args,
                               int32_t count, const char* name) {
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, count, name)) return nullptr;
  Real(result, start);
  return static_cast<CLayerSpriteElement*>(
      LayerBuiltin_GetElement(LayerManager_GetTargetRoom(), args, 0, LAYER_ELEMENT_SPRITE));
}

// Plain passes values through unchanged, so every property can fill the macro's OUT column.
double Plain(double x) { return x; }
// The colour reads back unsigned: no tint (-1) is 4294967295.
double Unsigned(int32_t colour) { return double(uint32_t(colour)); }

// OUT turns the stored field into the getter's real. The setter writes READ of argument 1 straight
// into the field and leaves the result at -1.
#define SPRITE_PROPERTY(GETTER, SETTER, FIELD, READ, OUT, MISSING, GETTER_NAME, SETTER_NAME) \
  void GETTER(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {          \
    if (CLayerSpriteElement* s = SpriteArg(result, MISSING, argc, args, 1, GETTER_NAME))     \
      Real(result, OUT(s->FIELD));                                                           \
  }                                                                                          \
  void SETTER(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {          \
    if (CLayerSpriteElement* s = SpriteArg(result, -1.0, argc, args, 2, SETTER_NAME))        \
      s->FIELD = READ(args, 1);                                                              \
  }
// layer_sprite_change is the setter for sprite_index. Blend is the only property read back through
// Unsigned.
SPRITE_PROPERTY(F_GetSprite, F_Change, sprite_index, Arg_GetInt32, Plain, -1.0,
                "layer_sprite_get_sprite", "layer_sprite_change")
SPRITE_PROPERTY(F_GetSpeed, F_Speed, image_speed, Arg_GetFloat, Plain, 0.0,
                "layer_sprite_get_speed", "layer_sprite_speed")
SPRITE_PROPERTY(F_GetXScale, F_XScale, xscale, Arg_GetFloat, Plain, 1.0,
                "layer_sprite_get_xscale", "layer_sprite_xscale")
SPRITE_PROPERTY(F_GetYScale, F_YScale, yscale, Arg_GetFloat, Plain, 1.0,
                "layer_sprite_get_yscale", "layer_sprite_yscale")
SPRITE_PROPERTY(F_GetAngle, F_Angle, angle, Arg_GetFloat, Plain, 0.0,
                "layer_sprite_get_angle", "layer_sprite_angle")
SPRITE_PROPERTY(F_GetBlend, F_Blend, blend, Arg_GetInt32, Unsigned, 0.0,
                "layer_sprite_get_blend", "layer_sprite_blend")
SPRITE_PROPERTY(F_GetAlpha, F_Alpha, alpha, Arg_GetFloat, Plain, 0.0,
                "layer_sprite_get_alpha", "layer_sprite_alpha")
SPRITE_PROPERTY(F_GetX, F_X, x, Arg_GetFloat, Plain, 0.0, "layer_sprite_get_x", "layer_sprite_x")
SPRITE_PROPERTY(F_GetY, F_Y, y, Arg_GetFloat, Plain, 0.0, "layer_sprite_get_y", "layer_sprite_y")
#undef SPRITE_PROPERTY

void F_GetIndex(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Written out by hand because its setter is not a plain field store. When the sprite is missing,
  // the result is -1.
  if (CLayerSpriteElement* s = SpriteArg(result, -1.0, argc, args, 1, "layer_sprite_get_index")) {
    Real(result, s->image_index);
  }
}

// Unlike the other setters, this result is 0 in every case, a wrong count included.
void F_Index(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, 0.0);
  if (!LayerBuiltin_CheckCount(argc, 2, "layer_sprite_index")) return;
  // The new frame goes through LayerSprite_SetImageIndex instead of being written to image_index
  // directly.
  auto* s = static_cast<CLayerSpriteElement*>(
      LayerBuiltin_GetElement(LayerManager_GetTargetRoom(), args, 0, LAYER_ELEMENT_SPRITE));
  if (s != nullptr) LayerSprite_SetImageIndex(s, Arg_GetFloat(args, 1));
}

void F_Create(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  // Arguments are layer, x, y and sprite, in that order, so the sprite is read from index 3.
  if (!LayerBuiltin_CheckCount(argc, 4, "layer_sprite_create")) return;
  CRoom* room = LayerManager_GetTargetRoom();
  CLayer* layer = LayerBuiltin_GetLayer(room, args, 0);
  if (layer == nullptr) {
    VM_ReportError("layer_sprite_create() - could not find specified layer in current room\n");
    return;
  }
  auto* s = static_cast<CLayerSpriteElement*>(LayerManager_NewElement(LAYER_ELEMENT_SPRITE));
  // Only sprite_index, x and y are set here; every other field keeps the value
  // LayerManager_NewElement gave it.
  s->sprite_index = Arg_GetInt32(args, 3);
  s->x = Arg_GetFloat(args, 1);
  s->y = Arg_GetFloat(args, 2);
  // The flag is true when the target room is the running room.
  Real(result, LayerManager_AddElement(room, layer, s, room == g_CurrentRoom));
}

void F_Destroy(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_sprite_destroy")) return;
  // The id is passed on unchanged, and the result stays -1.
  LayerBuiltin_DestroyElement(LayerManager_GetTargetRoom(), Arg_GetInt32(args, 0));
}

void F_Exists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, 0.0);
  if (!LayerBuiltin_CheckCount(argc, 2, "layer_sprite_exists")) return;
  const CLayer* layer = LayerBuiltin_GetLayer(LayerManager_GetTargetRoom(), args, 0);
  if (layer == nullptr) return;
  // The result becomes 1 only when the element with this id on this layer is a sprite.
  if (LayerBuiltin_LayerHoldsElement(layer, Arg_GetInt32(args, 1), LAYER_ELEMENT_SPRITE)) {
    Real(result, 1.0);
  }
}

void F_GetId(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  // This builtin takes two arguments, a layer and an element name, whereas layer_background_get_id
  // takes only a layer.
  if (!LayerBuiltin_CheckCount(argc, 2, "layer_sprite_get_id")) return;
  CLayer* layer = LayerBuiltin_GetLayer(LayerManager_GetTargetRoom(), args, 0);
  if (layer == nullptr) return;
  const CLayerElement* e = LayerManager_FindElementByName(layer, Arg_GetString(args, 1));
  // A name that belongs to an element of another kind leaves the result at -1.
  if (e != nullptr && e->kind == LAYER_ELEMENT_SPRITE) Real(result, e->id);
}

}  // namespace

// The argument counts in these rows equal the counts each function checks.
void LayerSprite_RegisterFunctions() {
  static constexpr BuiltinRow kRows[] = {
      {"layer_sprite_get_id", F_GetId, 2},
      {"layer_sprite_exists", F_Exists, 2},
      {"layer_sprite_create", F_Create, 4},
      {"layer_sprite_destroy", F_Destroy, 1},
      {"layer_sprite_change", F_Change, 2},
      {"layer_sprite_index", F_Index, 2},
      {"layer_sprite_speed", F_Speed, 2},
      {"layer_sprite_xscale", F_XScale, 2},
      {"layer_sprite_yscale", F_YScale, 2},
      {"layer_sprite_angle", F_Angle, 2},
      {"layer_sprite_blend", F_Blend, 2},
      {"layer_sprite_alpha", F_Alpha, 2},
      {"layer_sprite_x", F_X, 2},
      {"layer_sprite_y", F_Y, 2},
      {"layer_sprite_get_sprite", F_GetSprite, 1},
      {"layer_sprite_get_index", F_GetIndex, 1},
      {"layer_sprite_get_speed", F_GetSpeed, 1},
      {"layer_sprite_get_xscale", F_GetXScale, 1},
      {"layer_sprite_get_yscale", F_GetYScale, 1},
      {"layer_sprite_get_angle", F_GetAngle, 1},
      {"layer_sprite_get_blend", F_GetBlend, 1},
      {"layer_sprite_get_alpha", F_GetAlpha, 1},
      {"layer_sprite_get_x", F_GetX, 1},
      {"layer_sprite_get_y", F_GetY, 1},
  };
  // Registers the table in a single call.
  BuiltinRows_Register(kRows);
}
