// Game-level rows over the current room's eight legacy background slots and
// eight views. An index outside 0..7 (no index included) picks slot 0.
// Without a room the rows read -1 (the background sizes 0) and writes do
// nothing.
#include <cstdint>

#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/foundation/variable_convert.h"
#include "runner/render/view_projection.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/variables_game_rows.h"

namespace {

bool Real(RValue* out, double x) {
  RValue_SetReal(out, x);
  return true;
}

RoomBackground* Background(int32_t index) {
  return g_CurrentRoom != nullptr ? &g_CurrentRoom->backgrounds[Room_SlotIndex(index)] : nullptr;
}
RoomView* View(int32_t index) {
  return g_CurrentRoom != nullptr ? &g_CurrentRoom->views[Room_SlotIndex(index)] : nullptr;
}

// Each field type has its read and its assignment rule: flags switch,
// singles narrow, integers round to nearest.
double Read(bool b) { return b ? 1.0 : 0.0; }
double Read(float f) { return f; }
double Read(int32_t i) { return i; }
double Read(uint32_t u) { return u; }
void Assign(bool* field, const RValue* v) { *field = VariableValue_Switch(v); }
void Assign(float* field, const RValue* v) { *field = VariableValue_Single(v); }
void Assign(int32_t* field, const RValue* v) { *field = VariableValue_Nearest(v); }
void Assign(uint32_t* field, const RValue* v) { *field = uint32_t(VariableValue_Nearest(v)); }

template <typename T, T RoomBackground::*Field>
bool GetBackground(CInstance*, int32_t index, RValue* out) {
  const RoomBackground* slot = Background(index);
  return Real(out, slot != nullptr ? Read(slot->*Field) : -1.0);
}
template <typename T, T RoomBackground::*Field>
bool SetBackground(CInstance*, int32_t index, RValue* v) {
  if (RoomBackground* slot = Background(index)) Assign(&(slot->*Field), v);
  return true;
}

// The size of the slot's background resource lives with the background
// table, above the rooms: its layer provides these rows. Without it no
// resource exists.
bool GetNoBackgroundSize(CInstance*, int32_t, RValue* out) { return Real(out, 0.0); }

template <typename T, T RoomView::*Field>
bool GetView(CInstance*, int32_t index, RValue* out) {
  const RoomView* view = View(index);
  return Real(out, view != nullptr ? Read(view->*Field) : -1.0);
}
template <typename T, T RoomView::*Field>
bool SetView(CInstance*, int32_t index, RValue* v) {
  if (RoomView* view = View(index)) Assign(&(view->*Field), v);
  return true;
}
// The area, port and angle rows also make the cached visible rectangle
// stale, with or without a room.
template <typename T, T RoomView::*Field>
bool SetViewArea(CInstance* self, int32_t index, RValue* v) {
  SetView<T, Field>(self, index, v);
  GR_D3D_InvalidateViewBounds();
  return true;
}

#define BACKGROUND_ROW(name, type, field) \
  Variable_BuiltIn_Add(name, GetBackground<type, &RoomBackground::field>, \
                       SetBackground<type, &RoomBackground::field>, true)
#define VIEW_ROW(name, type, field, setter) \
  Variable_BuiltIn_Add(name, GetView<type, &RoomView::field>, setter<type, &RoomView::field>, true)

}  // namespace

void VariableRows_AddBackgroundSlots() {
  BACKGROUND_ROW("background_visible", bool, visible);
  BACKGROUND_ROW("background_foreground", bool, foreground);
  BACKGROUND_ROW("background_index", int32_t, index);
  BACKGROUND_ROW("background_x", float, x);
  BACKGROUND_ROW("background_y", float, y);
  Variable_BuiltIn_AddProvided("background_width", GetNoBackgroundSize, nullptr);
  Variable_BuiltIn_AddProvided("background_height", GetNoBackgroundSize, nullptr);
  BACKGROUND_ROW("background_htiled", bool, htiled);
  BACKGROUND_ROW("background_vtiled", bool, vtiled);
  BACKGROUND_ROW("background_xscale", float, xscale);
  BACKGROUND_ROW("background_yscale", float, yscale);
  BACKGROUND_ROW("background_hspeed", float, hspeed);
  BACKGROUND_ROW("background_vspeed", float, vspeed);
  BACKGROUND_ROW("background_blend", uint32_t, blend);
  BACKGROUND_ROW("background_alpha", float, alpha);
}

void VariableRows_AddViewSlots() {
  VIEW_ROW("view_visible", bool, visible, SetView);
  VIEW_ROW("view_xview", float, xview, SetViewArea);
  VIEW_ROW("view_yview", float, yview, SetViewArea);
  VIEW_ROW("view_wview", float, wview, SetViewArea);
  VIEW_ROW("view_hview", float, hview, SetViewArea);
  VIEW_ROW("view_xport", int32_t, xport, SetViewArea);
  VIEW_ROW("view_yport", int32_t, yport, SetViewArea);
  VIEW_ROW("view_wport", int32_t, wport, SetViewArea);
  VIEW_ROW("view_hport", int32_t, hport, SetViewArea);
  VIEW_ROW("view_angle", float, angle, SetViewArea);
  VIEW_ROW("view_hborder", int32_t, hborder, SetView);
  VIEW_ROW("view_vborder", int32_t, vborder, SetView);
  VIEW_ROW("view_hspeed", int32_t, hspeed, SetView);
  VIEW_ROW("view_vspeed", int32_t, vspeed, SetView);
  VIEW_ROW("view_object", int32_t, object, SetView);
  VIEW_ROW("view_surface_id", int32_t, surface_id, SetView);
  VIEW_ROW("view_camera", int32_t, camera, SetView);
}
