// The tilemap and tile-word builtins: tilemap elements, their cells by
// cell or by room position, masks, tile words taken apart and put
// together, and single tiles and whole maps drawn outside the layer pass.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "runner/base/console.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/graphics/sprites/background.h"
#include "runner/graphics/sprites/background_table.h"
#include "runner/render/view_projection.h"
#include "runner/views/screen/builtins_layer.h"
#include "runner/views/screen/draw_tilemap.h"
#include "runner/views/screen/layer_builtin_args.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/layer_pools.h"
#include "runner/world/rooms/layer_tiles.h"
#include "runner/world/rooms/room.h"

namespace {

// The top 13 bits of a tile word; tile_set_empty and tile_set_index keep only these bits of the
// incoming word and drop the low 19.
constexpr uint32_t kWordFlagBits = 0xFFF80000u;

void Real(RValue& result, double value) { LayerBuiltin_SetReal(result, value); }

// Frees the result's previous contents before storing the bool; the set builtins use this for
// their true or false result.
void Bool(RValue& result, bool value) {
  RValue_Free(&result);
  RValue_SetBool(&result, value);
}

// Cell words and masks read back unsigned.
double Word(uint32_t word) { return double(word); }

// Resolves argument 0 in the room LayerManager_GetTargetRoom returns, asking for a tilemap
// element; callers treat null as not found.
CLayerTilemapElement* TilemapElement(const RValue* args) {
  return static_cast<CLayerTilemapElement*>(
      LayerBuiltin_GetElement(LayerManager_GetTargetRoom(), args, 0, LAYER_ELEMENT_TILEMAP));
}

// Shared prologue of the simple property builtins: presets -1, checks the argument count and
// resolves the element. It adds no message of its own when the element is missing, so those
// builtins just return -1.
CLayerTilemapElement* TilemapArg(RValue& result, int32_t argc, RValue* args, int32_t count,
                                 const char* name) {
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, count, name)) return nullptr;
  return TilemapElement(args);
}

// Missing cell storage is raised through VM_ReportError, while a missing tilemap below only goes
// to the debug console.
void Corrupted(const char* name) { VM_ReportError("%s() - tilemap element corrupted", name); }
void NotFound(const char* name) {
  DebugOutputConsole->Output("%s() - couldn't find specified tilemap\n", name);
}

// The tile index left after the element mask, the global mask and TILE_INDEX_MASK; the set
// builtins compare it with the tileset's tile count, while the word they store keeps all its bits.
// A mask of 0 makes every index 0, so any word passes that check.
uint32_t Masked(const CLayerTilemapElement* e, uint32_t word) {
  return word & e->mask & g_LayerSystem.tilemap_global_mask & TILE_INDEX_MASK;
}

// The cell under a room position, all in single precision. False outside
// the map; a position that is not a number is outside too.
bool PixelToCell(const CLayerTilemapElement* e, const CBackground* t, float ax, float ay,
                 int32_t* cx, int32_t* cy) {
  // Positions are taken relative to the element plus its layer's offset; an element without a
  // layer uses its own position alone.
  const float ox = e->x + (e->layer != nullptr ? e->layer->x_offset : 0.0f);
  const float oy = e->y + (e->layer != nullptr ? e->layer->y_offset : 0.0f);
  // The pixel size is multiplied in 64 bits before going to float, so a wide map cannot overflow
  // int32 on the way.
  const auto w = float(int64_t(t->tile_width) * e->width);
  const auto h = float(int64_t(e->height) * t->tile_height);
  const float px = ax - ox;
  const float py = ay - oy;
  // Written as a negated conjunction so a NaN coordinate, which fails every comparison, lands
  // outside. Example: tile width 16, map x 100 and no layer offset, ax 133 gives px 33 and column
  // floor(33 * 0.0625) = 2.
  if (!(px >= 0.0f && px < w && py >= 0.0f && py < h)) return false;
  *cx = int32_t(std::floor(px * (1.0f / float(t->tile_width))));
  *cy = int32_t(std::floor(py * (1.0f / float(t->tile_height))));
  // cx and cy are written only on this path; on false they keep the caller's values.
  return true;
}

// The word index of a position's cell, clamped into the map (the product
// can round up to the far edge).
int64_t CellAt(const CLayerTilemapElement* e, int32_t cx, int32_t cy) {
  // Example: width 10 and height 5, cell 3,2 gives index 3 + 2 * 10 = 23; a column of 10 produced
  // by rounding becomes 9.
  cx = std::clamp(cx, 0, e->width - 1);
  cy = std::clamp(cy, 0, e->height - 1);
  return int64_t(cx) + int64_t(cy) * e->width;
}

// Unlike CellAt this rejects rather than clamps, so the cell builtins ignore out-of-map
// coordinates and keep their preset result.
bool InMap(const CLayerTilemapElement* e, int32_t cx, int32_t cy) {
  return cx >= 0 && cx < e->width && cy >= 0 && cy < e->height;
}

// Depth for the drawing builtins; called without an instance they draw at depth 0.
double SelfDepth(const CInstance* self) { return self != nullptr ? self->depth : 0.0; }

// The currently visible bounds from g_ViewState, passed to the draw helpers.
DrawRect CurrentView() {
  const ViewState& v = g_ViewState;
  return {v.visible_left, v.visible_top, v.visible_right, v.visible_bottom};
}

// --- Tilemap elements -----------------------------------------------------

void F_Create(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Arguments: layer, x, y, tileset, width, height. The result stays -1 on every failure.
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 6, "layer_tilemap_create")) return;
  CRoom* room = LayerManager_GetTargetRoom();
  CLayer* layer = LayerBuiltin_GetLayer(room, args, 0);
  if (layer == nullptr) {
    VM_ReportError("layer_tilemap_create() - could not find specified layer in current room\n");
    return;
  }
  // The new element is configured fully before it is attached to the layer.
  auto* e = static_cast<CLayerTilemapElement*>(LayerManager_NewElement(LAYER_ELEMENT_TILEMAP));
  e->tileset_index = Arg_GetInt32(args, 3);
  e->x = Arg_GetFloat(args, 1);
  e->y = Arg_GetFloat(args, 2);
  // Sizes below 1 become 1 as a resize makes them, so the block always
  // holds width x height words.
  const int32_t width = std::max(Arg_GetInt32(args, 4), 1);
  const int32_t height = std::max(Arg_GetInt32(args, 5), 1);
  // On a failed resize the element is freed here, as it has not been added to the layer yet.
  if (!LayerTilemap_Resize(e, width, height)) {
    LayerManager_FreeElement(e);
    VM_ReportError("layer_tilemap_create() - tilemap too large");
    return;
  }
  // The last argument tells AddElement whether the target room is the current room; the script
  // gets whatever AddElement returns.
  Real(result, LayerManager_AddElement(room, layer, e, room == g_CurrentRoom));
}

void F_Destroy(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_tilemap_destroy")) return;
  // The result stays -1 whatever the destroy does.
  LayerBuiltin_DestroyElement(LayerManager_GetTargetRoom(), Arg_GetInt32(args, 0));
}

void F_Exists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The result is 0 unless the layer in argument 0 holds a tilemap element with the id in argument
  // 1; a missing layer is only logged.
  Real(result, 0.0);
  if (!LayerBuiltin_CheckCount(argc, 2, "layer_tilemap_exists")) return;
  const CLayer* layer = LayerBuiltin_GetLayer(LayerManager_GetTargetRoom(), args, 0);
  if (layer == nullptr) {
    DebugOutputConsole->Output("layer_tilemap_exists() - specified tilemap not found\n");
    return;
  }
  if (LayerBuiltin_LayerHoldsElement(layer, Arg_GetInt32(args, 1), LAYER_ELEMENT_TILEMAP)) {
    Real(result, 1.0);
  }
}

void F_GetId(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_tilemap_get_id")) return;
  CLayer* layer = LayerBuiltin_GetLayer(LayerManager_GetTargetRoom(), args, 0);
  if (layer == nullptr) {
    DebugOutputConsole->Output("layer_tilemap_get_id() - specified tilemap not found\n");
    return;
  }
  Real(result, LayerBuiltin_NamedElementId(layer, LAYER_ELEMENT_TILEMAP));
}

// --- Properties -----------------------------------------------------------

void F_SetTileset(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (auto* e = TilemapArg(result, argc, args, 2, "tilemap_tileset")) {
    // Only the index is stored and no tileset is looked up, so an unknown index shows only later,
    // when the tile size or pixel builtins fail to find it.
    e->tileset_index = Arg_GetInt32(args, 1);
  }
}

void F_GetTileset(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (auto* e = TilemapArg(result, argc, args, 1, "tilemap_get_tileset")) {
    Real(result, e->tileset_index);
  }
}

void F_SetX(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (auto* e = TilemapArg(result, argc, args, 2, "tilemap_x")) e->x = Arg_GetFloat(args, 1);
}

void F_SetY(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (auto* e = TilemapArg(result, argc, args, 2, "tilemap_y")) e->y = Arg_GetFloat(args, 1);
}

void F_GetX(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (auto* e = TilemapArg(result, argc, args, 1, "tilemap_get_x")) Real(result, e->x);
}

void F_GetY(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (auto* e = TilemapArg(result, argc, args, 1, "tilemap_get_y")) Real(result, e->y);
}

void F_GetWidth(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (auto* e = TilemapArg(result, argc, args, 1, "tilemap_get_width")) Real(result, e->width);
}

void F_GetHeight(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (auto* e = TilemapArg(result, argc, args, 1, "tilemap_get_height")) Real(result, e->height);
}

void F_SetWidth(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (auto* e = TilemapArg(result, argc, args, 2, "tilemap_set_width")) {
    // Only the width changes; the resize outcome is not passed on, the script gets the preset -1.
    LayerTilemap_Resize(e, Arg_GetInt32(args, 1), e->height);
  }
}

void F_SetHeight(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (auto* e = TilemapArg(result, argc, args, 2, "tilemap_set_height")) {
    // As for the width, with the height changed and the width kept.
    LayerTilemap_Resize(e, e->width, Arg_GetInt32(args, 1));
  }
}

void F_GetTileWidth(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (auto* e = TilemapArg(result, argc, args, 1, "tilemap_get_tile_width")) {
    // The tileset is looked up by index on each call; a missing one is reported and the preset -1
    // is returned.
    const CBackground* t = Background_Get(e->tileset_index);
    if (t == nullptr) {
      VM_ReportError("tilemap_get_tile_width() - could not find tileset for this map");
      return;
    }
    Real(result, t->tile_width);
  }
}

void F_GetTileHeight(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (auto* e = TilemapArg(result, argc, args, 1, "tilemap_get_tile_height")) {
    const CBackground* t = Background_Get(e->tileset_index);
    if (t == nullptr) {
      VM_ReportError("tilemap_get_tile_height() - could not find tileset for this map");
      return;
    }
    Real(result, t->tile_height);
  }
}

// Unlike the TilemapArg builtins, this and the mask builtins log a missing tilemap to the debug
// console.
void F_GetFrame(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "tilemap_get_frame")) return;
  const CLayerTilemapElement* e = TilemapElement(args);
  if (e == nullptr) {
    NotFound("tilemap_get_frame");
    return;
  }
  Real(result, e->frame);
}

void F_GetMask(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "tilemap_get_mask")) return;
  const CLayerTilemapElement* e = TilemapElement(args);
  if (e == nullptr) {
    NotFound("tilemap_get_mask");
    return;
  }
  // The mask goes through Word, so a mask with the top bit set reads back as a large positive
  // number.
  Real(result, Word(e->mask));
}

void F_SetMask(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 2, "tilemap_set_mask")) return;
  CLayerTilemapElement* e = TilemapElement(args);
  if (e == nullptr) {
    NotFound("tilemap_set_mask");
    return;
  }
  // Read as unsigned so all 32 mask bits are kept.
  e->mask = Arg_GetUint32(args, 1);
}

// No count check: it reads only the global mask.
void F_GetGlobalMask(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  Real(result, Word(g_LayerSystem.tilemap_global_mask));
}

void F_SetGlobalMask(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "tilemap_set_global_mask")) return;
  // Masked combines this with each element's own mask when the set builtins check tile indices.
  g_LayerSystem.tilemap_global_mask = Arg_GetUint32(args, 0);
}

// --- Cells ------------------------------------------------------------------

void F_Get(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Arguments: element, column, row. A cell outside the map leaves -1, which no stored word reads
  // back as because Word is unsigned.
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 3, "tilemap_get")) return;
  const CLayerTilemapElement* e = TilemapElement(args);
  if (e == nullptr) {
    NotFound("tilemap_get");
    return;
  }
  if (e->cells == nullptr) {
    Corrupted("tilemap_get");
    return;
  }
  const int32_t cx = Arg_GetInt32(args, 1);
  const int32_t cy = Arg_GetInt32(args, 2);
  // The index is formed in 64 bits so the row times the width cannot overflow int32.
  if (InMap(e, cx, cy)) Real(result, Word(e->cells[int64_t(cx) + int64_t(cy) * e->width]));
}

void F_Set(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Bool(result, false);
  // Arguments: element, word, column, row; the count is checked directly here rather than through
  // LayerBuiltin_CheckCount.
  if (argc != 4) {
    VM_ReportError("tilemap_set() - wrong number of arguments\n");
    return;
  }
  CLayerTilemapElement* e = TilemapElement(args);
  if (e == nullptr) {
    NotFound("tilemap_set");
    return;
  }
  if (e->cells == nullptr) {
    DebugOutputConsole->Output("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
    return;
  }
  const int32_t cx = Arg_GetInt32(args, 2);
  const int32_t cy = Arg_GetInt32(args, 3);
  // Out-of-map cells return false without a message.
  if (!InMap(e, cx, cy)) return;
  const CBackground* t = Background_Get(e->tileset_index);
  // Read through Arg_GetInt32 and cast, so a negative argument keeps its bit pattern as an
  // unsigned word.
  const auto word = uint32_t(Arg_GetInt32(args, 1));
  // Without a tileset the index cannot be checked and the word is stored anyway; with one, the
  // masked index must be below tile_count.
  if (t != nullptr && int64_t(Masked(e, word)) >= t->tile_count) {
    DebugOutputConsole->Output("tilemap_set() - tile index outside tile set size\n");
    return;
  }
  // The full word, flag bits included, is stored.
  e->cells[int64_t(cx) + int64_t(cy) * e->width] = word;
  Bool(result, true);
}

// The tilemap, its tileset and the cell under arguments 2 and 3 (1 and 2
// when at is 1) for the pixel builtins; false once reported or outside.
bool PixelCell(const RValue* args, int32_t at, const char* name, CLayerTilemapElement** out,
               const CBackground** tileset, int64_t* cell, int32_t* cx, int32_t* cy,
               const char* corrupted, const char* no_tileset) {
  // Outputs are written only when every step succeeds; on false the caller's locals keep their
  // initial values.
  CLayerTilemapElement* e = TilemapElement(args);
  if (e == nullptr) {
    NotFound(name);
    return false;
  }
  if (e->cells == nullptr) {
    VM_ReportError("%s", corrupted);
    return false;
  }
  const CBackground* t = Background_Get(e->tileset_index);
  if (t == nullptr) {
    VM_ReportError("%s", no_tileset);
    return false;
  }
  // at is the argument index of the x position, and y follows it.
  if (!PixelToCell(e, t, Arg_GetFloat(args, at), Arg_GetFloat(args, at + 1), cx, cy)) {
    return false;
  }
  *out = e;
  *tileset = t;
  *cell = CellAt(e, *cx, *cy);
  return true;
}

// Declares e, t, cell, cx and cy in the calling builtin and returns from it on failure; both
// messages are built by string-literal concatenation, END adding a trailing newline for the set
// variant.
#define PIXEL_ARGS(NAME, AT, END)                                                        \
  CLayerTilemapElement* e = nullptr;                                                     \
  const CBackground* t = nullptr;                                                        \
  int64_t cell = 0;                                                                      \
  int32_t cx = 0, cy = 0;                                                                \
  if (!PixelCell(args, AT, NAME, &e, &t, &cell, &cx, &cy,                                \
                 NAME "() - tilemap element corrupted" END,                              \
                 NAME "() - could not find tileset for this map" END)) {                 \
    return;                                                                              \
  }

void F_GetAtPixel(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 3, "tilemap_get_at_pixel")) return;
  // A position outside the map returns the preset -1 without a message.
  PIXEL_ARGS("tilemap_get_at_pixel", 1, "")
  Real(result, Word(e->cells[cell]));
}

void F_SetAtPixel(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Bool(result, false);
  if (!LayerBuiltin_CheckCount(argc, 4, "tilemap_set_at_pixel")) return;
  // Arguments: element, word, x, y, so the position starts at index 2.
  PIXEL_ARGS("tilemap_set_at_pixel", 2, "\n")
  const auto word = uint32_t(Arg_GetInt32(args, 1));
  // PixelCell succeeds only with a tileset, so unlike tilemap_set this check always runs.
  if (int64_t(Masked(e, word)) >= t->tile_count) {
    DebugOutputConsole->Output("tilemap_set_at_pixel() - tile index outside tile set count\n");
    return;
  }
  e->cells[cell] = word;
  Bool(result, true);
}

void F_GetCellXAtPixel(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 3, "tilemap_get_cell_x_at_pixel")) return;
  // The column as PixelToCell computed it, not the clamped value CellAt used for the cell index.
  PIXEL_ARGS("tilemap_get_cell_x_at_pixel", 1, "")
  Real(result, cx);
}

void F_GetCellYAtPixel(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 3, "tilemap_get_cell_y_at_pixel")) return;
  PIXEL_ARGS("tilemap_get_cell_y_at_pixel", 1, "")
  Real(result, cy);
}
#undef PIXEL_ARGS

void F_Clear(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Arguments: element and the word to write into every cell; the result stays -1.
  CLayerTilemapElement* e = TilemapArg(result, argc, args, 2, "tilemap_clear");
  if (e == nullptr) return;
  if (e->cells == nullptr) {
    Corrupted("tilemap_clear");
    return;
  }
  const auto word = uint32_t(Arg_GetInt32(args, 1));
  // Each of the width times height words gets the same raw word, with no tileset check; the count
  // is taken in 64 bits.
  std::fill_n(e->cells, int64_t(e->width) * e->height, word);
}

// --- Tile words -------------------------------------------------------------

// The word of argument 0 after the count check; false when reported.
bool WordArg(RValue& result, int32_t argc, RValue* args, int32_t count, const char* name,
             uint32_t* word) {
  // Presets -1 so a count failure returns it.
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, count, name)) return false;
  *word = uint32_t(Arg_GetInt32(args, 0));
  return true;
}

// Reinterprets the word as signed, so a word with the top bit set comes back negative, e.g.
// 0x80000000 gives -2147483648, while cell reads through Word give the same word as a positive
// number.
void WordResult(RValue& result, uint32_t word) { Real(result, int32_t(word)); }

// Example: WithBit(0x5, 0x4, false) gives 0x1, and WithBit(0x1, 0x4, true) gives 0x5.
uint32_t WithBit(uint32_t word, uint32_t bit, bool on) { return on ? word | bit : word & ~bit; }

void F_TileSetEmpty(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  uint32_t w = 0;
  // Keeps only the flag bits, giving a word whose index part is zero.
  if (WordArg(result, argc, args, 1, "tile_set_empty", &w)) WordResult(result, w & kWordFlagBits);
}

void F_TileSetIndex(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  uint32_t w = 0;
  if (!WordArg(result, argc, args, 2, "tile_set_index", &w)) return;
  // Unmasked: an index beyond 19 bits reaches the flag bits.
  WordResult(result, (w & kWordFlagBits) | uint32_t(Arg_GetInt32(args, 1)));
}

// Argument 1 above 0.5 sets the bit and anything else clears it: 1 sets, 0 or 0.5 clear.
#define TILE_SET_BIT(FN, BIT, NAME)                                               \
  void FN(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {  \
    uint32_t w = 0;                                                               \
    if (!WordArg(result, argc, args, 2, NAME, &w)) return;                        \
    WordResult(result, WithBit(w, BIT, Arg_GetFloat(args, 1) > 0.5f));            \
  }
TILE_SET_BIT(F_TileSetMirror, TILE_MIRROR, "tile_set_mirror")
TILE_SET_BIT(F_TileSetFlip, TILE_FLIP, "tile_set_flip")
TILE_SET_BIT(F_TileSetRotate, TILE_ROTATE, "tile_set_rotate")
#undef TILE_SET_BIT

#define TILE_GET(FN, VALUE, NAME)                                                 \
  void FN(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {  \
    uint32_t w = 0;                                                               \
    if (WordArg(result, argc, args, 1, NAME, &w)) WordResult(result, VALUE);      \
  }
TILE_GET(F_TileGetEmpty, (w & TILE_INDEX_MASK) == 0 ? 1u : 0u, "tilemap_tile_get_empty")
TILE_GET(F_TileGetIndex, w & TILE_INDEX_MASK, "tilemap_tile_get_index")
TILE_GET(F_TileGetMirror, (w & TILE_MIRROR) != 0 ? 1u : 0u, "tilemap_tile_get_mirror")
TILE_GET(F_TileGetFlip, (w & TILE_FLIP) != 0 ? 1u : 0u, "tilemap_tile_get_flip")
TILE_GET(F_TileGetRotate, (w & TILE_ROTATE) != 0 ? 1u : 0u, "tilemap_tile_get_rotate")
#undef TILE_GET

// --- Drawing ----------------------------------------------------------------

void F_DrawTile(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  // Arguments: tileset, tile word, frame, x, y; the tile is drawn at once with the current view
  // bounds, outside the layer pass.
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 5, "draw_tile")) return;
  const int32_t index = Arg_GetInt32(args, 0);
  const CBackground* t = Background_Get(index);
  if (t == nullptr) {
    DebugOutputConsole->Output("draw_tile() - couldn't find specified tilemap\n");
    return;
  }
  const auto word = uint32_t(Arg_GetInt32(args, 1));
  // Only TILE_INDEX_MASK applies here; element and global masks play no part since no tilemap
  // element is involved.
  if (int64_t(word & TILE_INDEX_MASK) >= t->tile_count) {
    DebugOutputConsole->Output("draw_tile() - tile index outside tile set count\n");
    return;
  }
  const int32_t frame = Arg_GetInt32(args, 2);
  const float x = Arg_GetFloat(args, 3);
  const float y = Arg_GetFloat(args, 4);
  const DrawRect rect = CurrentView();
  View_DrawTile(&rect, index, word, frame, x, y, float(SelfDepth(self)));
}

void F_DrawTilemap(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 3, "draw_tilemap")) return;
  const CLayerTilemapElement* e = TilemapElement(args);
  if (e == nullptr) {
    NotFound("draw_tilemap");
    return;
  }
  if (e->cells == nullptr) {
    Corrupted("draw_tilemap");
    return;
  }
  // Draws the element's own cell words at the position given in arguments 1 and 2, at the calling
  // instance's depth.
  View_DrawTilemap(CurrentView(), nullptr, e, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                   float(SelfDepth(self)));
}

}  // namespace

// Each row pairs a script name with its handler and a number; all rows go to BuiltinRows_Register
// together.
void Tilemap_RegisterFunctions() {
  static constexpr BuiltinRow kRows[] = {
      {"layer_tilemap_get_id", F_GetId, 1},
      {"layer_tilemap_exists", F_Exists, 2},
      {"layer_tilemap_create", F_Create, 6},
      {"layer_tilemap_destroy", F_Destroy, 1},
      {"tilemap_tileset", F_SetTileset, 2},
      {"tilemap_x", F_SetX, 2},
      {"tilemap_y", F_SetY, 2},
      {"tilemap_set", F_Set, 4},
      {"tilemap_set_at_pixel", F_SetAtPixel, 4},
      {"tilemap_get_tileset", F_GetTileset, 1},
      {"tilemap_get_tile_width", F_GetTileWidth, 1},
      {"tilemap_get_tile_height", F_GetTileHeight, 1},
      {"tilemap_get_width", F_GetWidth, 1},
      {"tilemap_get_height", F_GetHeight, 1},
      {"tilemap_set_width", F_SetWidth, 2},
      {"tilemap_set_height", F_SetHeight, 2},
      {"tilemap_get_x", F_GetX, 1},
      {"tilemap_get_y", F_GetY, 1},
      {"tilemap_get", F_Get, 3},
      {"tilemap_get_at_pixel", F_GetAtPixel, 3},
      {"tilemap_get_cell_x_at_pixel", F_GetCellXAtPixel, 3},
      {"tilemap_get_cell_y_at_pixel", F_GetCellYAtPixel, 3},
      {"tilemap_clear", F_Clear, 2},
      {"draw_tilemap", F_DrawTilemap, 3},
      {"draw_tile", F_DrawTile, 5},
      {"tilemap_set_global_mask", F_SetGlobalMask, 1},
      {"tilemap_get_global_mask", F_GetGlobalMask, 0},
      {"tilemap_set_mask", F_SetMask, 2},
      {"tilemap_get_mask", F_GetMask, 1},
      {"tilemap_get_frame", F_GetFrame, 1},
      {"tile_set_empty", F_TileSetEmpty, 1},
      {"tile_set_index", F_TileSetIndex, 2},
      {"tile_set_flip", F_TileSetFlip, 2},
      {"tile_set_mirror", F_TileSetMirror, 2},
      {"tile_set_rotate", F_TileSetRotate, 2},
      {"tile_get_empty", F_TileGetEmpty, 1},
      {"tile_get_index", F_TileGetIndex, 1},
      {"tile_get_flip", F_TileGetFlip, 1},
      {"tile_get_mirror", F_TileGetMirror, 1},
      {"tile_get_rotate", F_TileGetRotate, 1},
  };
  BuiltinRows_Register(kRows);
}
