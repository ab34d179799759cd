// The background element builtins: making, finding and destroying
// background elements and their properties.
#include <cstdint>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/views/screen/builtins_layer.h"
#include "runner/views/screen/layer_builtin_args.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/layer_pools.h"
#include "runner/world/rooms/room.h"

namespace {

// Every builtin in this file writes its real result through this wrapper, so a change to how
// results are stored is made in one place.
void Real(RValue& result, double value) { LayerBuiltin_SetReal(result, value); }

// The data of the background element of argument 0, after the result's
// start and the count check; null when missing or of another kind.
LayerBackgroundData* BackgroundArg(RValue& result, double start, int32_t argc, RValue* args,
                                   int32_t count, const char* name) {
  // The result is -1 before the count check, so a wrong argument count returns -1 rather than the
  // getter's missing value.
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, count, name)) return nullptr;
  // Once the count passes, a missing element yields `start`; for example,
  // layer_background_get_visible on an unknown id returns 1 and layer_background_get_sprite
  // returns -1.
  Real(result, start);
  // The element is looked up in the room LayerManager_GetTargetRoom names, which is not always
  // g_CurrentRoom, and only background-kind elements are accepted.
  CLayerElement* element =
      LayerBuiltin_GetElement(LayerManager_GetTargetRoom(), args, 0, LAYER_ELEMENT_BACKGROUND);
  // The cast relies on the kind filter passed above; the properties live in the separate `data`
  // block, not on the element itself.
  return element != nullptr ? static_cast<CLayerBackgroundElement*>(element)->data : nullptr;
}

// Each use makes a one-argument getter and a two-argument setter. A setter's result starts at -1
// and is never changed afterwards, so setters return -1 whether or not the element was found.
#define BACKGROUND_PROPERTY(GETTER, SETTER, FIELD, READ, MISSING, GETTER_NAME, SETTER_NAME) \
  void GETTER(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {         \
    if (LayerBackgroundData* d = BackgroundArg(result, MISSING, argc, args, 1, GETTER_NAME)) \
      Real(result, double(d->FIELD));                                                       \
  }                                                                                         \
  void SETTER(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {         \
    if (LayerBackgroundData* d = BackgroundArg(result, -1.0, argc, args, 2, SETTER_NAME))   \
      d->FIELD = READ(args, 1);                                                             \
  }
// Columns are field, argument reader, and the getter's value when the element is missing; for
// example, xscale reads a float and gives 1 when missing, and blend reads an int32 and gives 0.
BACKGROUND_PROPERTY(F_GetVisible, F_Visible, visible, Arg_GetBool, 1.0,
                    "layer_background_get_visible", "layer_background_visible")
BACKGROUND_PROPERTY(F_GetSprite, F_Sprite, sprite_index, Arg_GetInt32, -1.0,
                    "layer_background_get_sprite", "layer_background_sprite")
BACKGROUND_PROPERTY(F_GetHTiled, F_HTiled, htiled, Arg_GetBool, 0.0,
                    "layer_background_get_htiled", "layer_background_htiled")
BACKGROUND_PROPERTY(F_GetVTiled, F_VTiled, vtiled, Arg_GetBool, 0.0,
                    "layer_background_get_vtiled", "layer_background_vtiled")
BACKGROUND_PROPERTY(F_GetXScale, F_XScale, xscale, Arg_GetFloat, 1.0,
                    "layer_background_get_xscale", "layer_background_xscale")
BACKGROUND_PROPERTY(F_GetYScale, F_YScale, yscale, Arg_GetFloat, 1.0,
                    "layer_background_get_yscale", "layer_background_yscale")
BACKGROUND_PROPERTY(F_GetStretch, F_Stretch, stretch, Arg_GetBool, 0.0,
                    "layer_background_get_stretch", "layer_background_stretch")
BACKGROUND_PROPERTY(F_GetBlend, F_Blend, blend, Arg_GetInt32, 0.0,
                    "layer_background_get_blend", "layer_background_blend")
BACKGROUND_PROPERTY(F_GetAlpha, F_Alpha, alpha, Arg_GetFloat, 0.0,
                    "layer_background_get_alpha", "layer_background_alpha")
BACKGROUND_PROPERTY(F_GetIndex, F_Index, image_index, Arg_GetFloat, -1.0,
                    "layer_background_get_index", "layer_background_index")
BACKGROUND_PROPERTY(F_GetSpeed, F_Speed, image_speed, Arg_GetFloat, 0.0,
                    "layer_background_get_speed", "layer_background_speed")
#undef BACKGROUND_PROPERTY

void F_Create(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The result stays -1 on a wrong count or a missing layer; a new element is made only after both
  // checks pass.
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 2, "layer_background_create")) return;
  // Comparing the target room with g_CurrentRoom tells LayerManager_AddElement whether the element
  // goes into the running room.
  CRoom* room = LayerManager_GetTargetRoom();
  CLayer* layer = LayerBuiltin_GetLayer(room, args, 0);
  if (layer == nullptr) {
    // A missing layer is raised as a runtime error, and nothing is allocated.
    VM_ReportError("layer_background_create() - could not find specified layer in current room");
    return;
  }
  const int32_t sprite = Arg_GetInt32(args, 1);
  // The background properties are not on the element but in a block allocated with MM_Alloc and
  // hung on `data`.
  auto* element =
      static_cast<CLayerBackgroundElement*>(LayerManager_NewElement(LAYER_ELEMENT_BACKGROUND));
  // The brace list fills LayerBackgroundData in its declaration order, so reordering that struct's
  // fields moves these values; the sprite from argument 1 is the third entry.
  auto* d = static_cast<LayerBackgroundData*>(MM_Alloc(sizeof(LayerBackgroundData)));
  *d = {true, false, sprite, false, false, 1.0f, 1.0f, false, -1, 1.0f, 0.0f, 1.0f, 0};
  element->data = d;
  // The result is whatever LayerManager_AddElement returns, stored as a real.
  Real(result, LayerManager_AddElement(room, layer, element, room == g_CurrentRoom));
}

// The id goes to LayerBuiltin_DestroyElement unchanged, and the result stays -1 in every case.
void F_Destroy(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_background_destroy")) return;
  LayerBuiltin_DestroyElement(LayerManager_GetTargetRoom(), Arg_GetInt32(args, 0));
}

// The result is 1 only when the layer in argument 0 exists and holds a background element with the
// id in argument 1; otherwise it is 0.
void F_Exists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, 0.0);
  if (!LayerBuiltin_CheckCount(argc, 2, "layer_background_exists")) return;
  const CLayer* layer = LayerBuiltin_GetLayer(LayerManager_GetTargetRoom(), args, 0);
  if (layer == nullptr) return;
  if (LayerBuiltin_LayerHoldsElement(layer, Arg_GetInt32(args, 1), LAYER_ELEMENT_BACKGROUND)) {
    Real(result, 1.0);
  }
}

// Only the layer is given; the result is what LayerBuiltin_NamedElementId returns for the
// background kind, or -1 when the layer is missing.
void F_GetId(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_background_get_id")) return;
  CLayer* layer = LayerBuiltin_GetLayer(LayerManager_GetTargetRoom(), args, 0);
  if (layer != nullptr) Real(result, LayerBuiltin_NamedElementId(layer, LAYER_ELEMENT_BACKGROUND));
}

}  // namespace

// Each row gives the script name, the function and its argument count. The counts match the ones
// the functions check. layer_background_change and layer_background_sprite share F_Sprite, so both
// set sprite_index.
void LayerBackground_RegisterFunctions() {
  static constexpr BuiltinRow kRows[] = {
      {"layer_background_get_id", F_GetId, 1},
      {"layer_background_exists", F_Exists, 2},
      {"layer_background_create", F_Create, 2},
      {"layer_background_destroy", F_Destroy, 1},
      {"layer_background_visible", F_Visible, 2},
      {"layer_background_htiled", F_HTiled, 2},
      {"layer_background_vtiled", F_VTiled, 2},
      {"layer_background_xscale", F_XScale, 2},
      {"layer_background_yscale", F_YScale, 2},
      {"layer_background_stretch", F_Stretch, 2},
      {"layer_background_blend", F_Blend, 2},
      {"layer_background_alpha", F_Alpha, 2},
      {"layer_background_index", F_Index, 2},
      {"layer_background_speed", F_Speed, 2},
      {"layer_background_sprite", F_Sprite, 2},
      {"layer_background_change", F_Sprite, 2},
      {"layer_background_get_visible", F_GetVisible, 1},
      {"layer_background_get_sprite", F_GetSprite, 1},
      {"layer_background_get_htiled", F_GetHTiled, 1},
      {"layer_background_get_vtiled", F_GetVTiled, 1},
      {"layer_background_get_xscale", F_GetXScale, 1},
      {"layer_background_get_yscale", F_GetYScale, 1},
      {"layer_background_get_stretch", F_GetStretch, 1},
      {"layer_background_get_blend", F_GetBlend, 1},
      {"layer_background_get_alpha", F_GetAlpha, 1},
      {"layer_background_get_index", F_GetIndex, 1},
      {"layer_background_get_speed", F_GetSpeed, 1},
  };
  // The whole table is registered in a single call.
  BuiltinRows_Register(kRows);
}
