// The tile element builtins: single tiles (a rectangle of a sprite) on
// layers, made, changed, read back and destroyed.
#include <cmath>
#include <cstdint>

#include "runner/base/console.h"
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

// All results in this file go through this wrapper.
void Real(RValue& result, double value) { LayerBuiltin_SetReal(result, value); }

// The property rows give their name in double quotation marks.
bool QuotedCount(int32_t argc, int32_t expected, const char* name) {
  if (argc == expected) return true;
  VM_ReportError("\"%s\"() - wrong number of arguments", name);
  return false;
}

// Returns argument 0's element in the target room when it is a tile, and null otherwise. It does
// not check the argument count.
CLayerTileElement* TileElement(const RValue* args) {
  return static_cast<CLayerTileElement*>(
      LayerBuiltin_GetElement(LayerManager_GetTargetRoom(), args, 0, LAYER_ELEMENT_TILE));
}

// The same pattern as the other families, but with the quoted count message: the result is -1 on a
// wrong count and `start` on a missing tile.
CLayerTileElement* TileArg(RValue& result, double start, int32_t argc, RValue* args,
                           int32_t count, const char* name) {
  Real(result, -1.0);
  if (!QuotedCount(argc, count, name)) return nullptr;
  Real(result, start);
  return TileElement(args);
}

// Plain, Unsigned and Truth are the getters' OUT conversions; Truth gives 1 or 0 for the stored
// bool.
double Plain(double x) { return x; }
double Unsigned(int32_t colour) { return double(uint32_t(colour)); }
double Truth(bool b) { return b ? 1.0 : 0.0; }

// Any value but 0 shows the tile, not-a-number too.
bool NotZero(const RValue* args, int32_t index) { return !(Arg_GetFloat(args, index) == 0.0f); }

// Single precision, truncated through 64 bits; values no 64-bit integer
// holds (not-a-number among them) give 0, the low half of the
// out-of-range marker.
int32_t TruncatedColour(const RValue* args, int32_t index) {
  const float f = Arg_GetFloat(args, index);
  // Any comparison with not-a-number is false, so both not-a-number and magnitudes at or above
  // about 9.2e18 take this branch.
  if (!(std::fabs(f) < 9.2e18f)) return 0;
  // For example, 16777215.0 gives 0x00FFFFFF. For -1.0, the int64 -1 becomes all ones as uint64,
  // then 0xFFFFFFFF, then int32 -1, which layer_tile_get_blend reads back as 4294967295.
  return int32_t(uint32_t(uint64_t(int64_t(f))));
}

// The getter takes one argument and the setter two. A setter's result stays -1 whatever happens.
#define TILE_PROPERTY(GETTER, SETTER, FIELD, READ, OUT, MISSING, GETTER_NAME, SETTER_NAME) \
  void GETTER(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {        \
    if (CLayerTileElement* t = TileArg(result, MISSING, argc, args, 1, GETTER_NAME))       \
      Real(result, OUT(t->FIELD));                                                         \
  }                                                                                        \
  void SETTER(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {        \
    if (CLayerTileElement* t = TileArg(result, -1.0, argc, args, 2, SETTER_NAME))          \
      t->FIELD = READ(args, 1);                                                            \
  }
// visible is set through NotZero and read back through Truth; blend is set through TruncatedColour
// and read back unsigned.
TILE_PROPERTY(F_GetVisible, F_Visible, visible, NotZero, Truth, 0.0, "layer_tile_get_visible",
              "layer_tile_visible")
TILE_PROPERTY(F_GetSprite, F_Change, sprite_index, Arg_GetInt32, Plain, -1.0,
              "layer_tile_get_sprite", "layer_tile_change")
TILE_PROPERTY(F_GetX, F_X, x, Arg_GetFloat, Plain, 0.0, "layer_tile_get_x", "layer_tile_x")
TILE_PROPERTY(F_GetY, F_Y, y, Arg_GetFloat, Plain, 0.0, "layer_tile_get_y", "layer_tile_y")
TILE_PROPERTY(F_GetXScale, F_XScale, xscale, Arg_GetFloat, Plain, 1.0, "layer_tile_get_xscale",
              "layer_tile_xscale")
TILE_PROPERTY(F_GetYScale, F_YScale, yscale, Arg_GetFloat, Plain, 1.0, "layer_tile_get_yscale",
              "layer_tile_yscale")
TILE_PROPERTY(F_GetBlend, F_Blend, blend, TruncatedColour, Unsigned, 0.0, "layer_tile_get_blend",
              "layer_tile_blend")
TILE_PROPERTY(F_GetAlpha, F_Alpha, alpha, Arg_GetFloat, Plain, 0.0, "layer_tile_get_alpha",
              "layer_tile_alpha")
#undef TILE_PROPERTY

void F_Region(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Checked with the unquoted count message. The result stays -1 even when the region is written.
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 5, "layer_tile_region")) return;
  if (CLayerTileElement* t = TileElement(args)) {
    // Arguments 1 to 4 become left, top, width and height; no range check is done here.
    t->left = Arg_GetInt32(args, 1);
    t->top = Arg_GetInt32(args, 2);
    t->width = Arg_GetInt32(args, 3);
    t->height = Arg_GetInt32(args, 4);
  }
}

void F_GetRegion(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_tile_get_region")) return;
  // When the tile is found, the result becomes an array of four reals in the order left, top,
  // width, height; otherwise it stays -1.
  if (const CLayerTileElement* t = TileElement(args)) {
    const double region[4] = {double(t->left), double(t->top), double(t->width),
                              double(t->height)};
    LayerBuiltin_SetRealArray(result, region, 4);
  }
}

void F_Create(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  // The eight arguments are layer, x, y, sprite, left, top, width and height.
  if (!LayerBuiltin_CheckCount(argc, 8, "layer_tile_create")) return;
  CRoom* room = LayerManager_GetTargetRoom();
  CLayer* layer = LayerBuiltin_GetLayer(room, args, 0);
  if (layer == nullptr) {
    // A missing layer is written to the debug console rather than raised with VM_ReportError as
    // the other create builtins do; the result stays -1.
    DebugOutputConsole->Output(
        "layer_tile_create() - could not find specified layer in current room\n");
    return;
  }
  auto* t = static_cast<CLayerTileElement*>(LayerManager_NewElement(LAYER_ELEMENT_TILE));
  t->sprite_index = Arg_GetInt32(args, 3);
  t->x = Arg_GetFloat(args, 1);
  t->y = Arg_GetFloat(args, 2);
  t->left = Arg_GetInt32(args, 4);
  t->top = Arg_GetInt32(args, 5);
  t->width = Arg_GetInt32(args, 6);
  t->height = Arg_GetInt32(args, 7);
  // visible is set explicitly here, unlike the sprite element's fields, which keep their
  // NewElement values.
  t->visible = true;
  // The flag is true when the target room is the running room.
  Real(result, LayerManager_AddElement(room, layer, t, room == g_CurrentRoom));
}

void F_Destroy(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_tile_destroy")) return;
  // The id is passed on unchanged, and the result stays -1.
  LayerBuiltin_DestroyElement(LayerManager_GetTargetRoom(), Arg_GetInt32(args, 0));
}

void F_Exists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, 0.0);
  CRoom* room = LayerManager_GetTargetRoom();
  if (argc == 1) {
    // With one argument, the id is looked up across the whole room by LayerManager_GetElementById,
    // and no tile kind check is made here.
    if (LayerManager_GetElementById(room, Arg_GetInt32(args, 0), nullptr) != nullptr) {
      Real(result, 1.0);
    }
    return;
  }
  // Any count other than one or two raises an error and leaves the result at 0.
  if (argc != 2) {
    VM_ReportError("layer_tile_exists() - takes one or two parameters");
    return;
  }
  const CLayer* layer = LayerBuiltin_GetLayer(room, args, 0);
  // With two arguments, the result is 1 only when the layer exists and holds a tile element with
  // that id.
  if (layer != nullptr &&
      LayerBuiltin_LayerHoldsElement(layer, Arg_GetInt32(args, 1), LAYER_ELEMENT_TILE)) {
    Real(result, 1.0);
  }
}

}  // namespace

// layer_tile_exists is registered with two arguments even though the function also handles one,
// and this family registers no get_id row.
void LayerTile_RegisterFunctions() {
  static constexpr BuiltinRow kRows[] = {
      {"layer_tile_exists", F_Exists, 2},
      {"layer_tile_create", F_Create, 8},
      {"layer_tile_destroy", F_Destroy, 1},
      {"layer_tile_change", F_Change, 2},
      {"layer_tile_xscale", F_XScale, 2},
      {"layer_tile_yscale", F_YScale, 2},
      {"layer_tile_blend", F_Blend, 2},
      {"layer_tile_alpha", F_Alpha, 2},
      {"layer_tile_x", F_X, 2},
      {"layer_tile_y", F_Y, 2},
      {"layer_tile_region", F_Region, 5},
      {"layer_tile_visible", F_Visible, 2},
      {"layer_tile_get_sprite", F_GetSprite, 1},
      {"layer_tile_get_xscale", F_GetXScale, 1},
      {"layer_tile_get_yscale", F_GetYScale, 1},
      {"layer_tile_get_blend", F_GetBlend, 1},
      {"layer_tile_get_alpha", F_GetAlpha, 1},
      {"layer_tile_get_x", F_GetX, 1},
      {"layer_tile_get_y", F_GetY, 1},
      {"layer_tile_get_region", F_GetRegion, 1},
      {"layer_tile_get_visible", F_GetVisible, 1},
  };
  // Registers the table in a single call.
  BuiltinRows_Register(kRows);
}
