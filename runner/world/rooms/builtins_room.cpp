// Room rows. They change the room table's template rooms: a change shows
// in room copies made afterwards, not in the room that is running.
#include "runner/world/rooms/builtins_room.h"

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_table.h"

namespace {

// Argument 0 is the room index for every room row. Room_Get may give null, and each caller checks
// for it before writing.
CRoom* RoomArg(const RValue* args) { return Room_Get(Arg_GetInt32(args, 0)); }

// View slot `at` of the room, or null outside 0..7.
RoomView* ViewArg(CRoom* room, const RValue* args, int32_t at) {
  // A null room also gives null, so callers can pass RoomArg straight in and check one pointer.
  const int32_t view = Arg_GetInt32(args, at);
  if (room == nullptr || view < 0 || view >= ROOM_SLOT_COUNT) return nullptr;
  return &room->views[view];
}

void F_RoomExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The answer is a real, 1 or 0.
  RValue_SetReal(&result, Room_Exists(Arg_GetInt32(args, 0)) ? 1 : 0);
}

void F_RoomGetName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetString(&result, Room_GetName(Arg_GetInt32(args, 0)));
}

void F_RoomSetWidth(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  if (CRoom* room = RoomArg(args)) room->width = Arg_GetInt32(args, 1);
}

void F_RoomSetHeight(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  if (CRoom* room = RoomArg(args)) room->height = Arg_GetInt32(args, 1);
}

void F_RoomSetCaption(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  CRoom* room = RoomArg(args);
  if (room == nullptr) return;
  const char* caption = Arg_GetString(args, 1);
  // The old caption is freed before the copy takes its place. A missing string argument becomes an
  // empty caption, so this row never leaves the caption null.
  MM_Free(room->caption);
  room->caption = String_Duplicate(caption != nullptr ? caption : "");
}

void F_RoomSetPersistent(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  if (CRoom* room = RoomArg(args)) room->persistent = Arg_GetBool(args, 1);
}

void F_RoomSetBackgroundColour(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  CRoom* room = RoomArg(args);
  if (room == nullptr) return;
  // The colour is the integer argument taken as unsigned bits; argument 2 says whether the colour
  // is shown.
  room->background_colour = uint32_t(Arg_GetInt32(args, 1));
  room->show_background_colour = Arg_GetBool(args, 2);
}

void F_RoomSetViewport(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // The arguments are room, view, visible, then the port's x, y, width and height.
  RoomView* view = ViewArg(RoomArg(args), args, 1);
  if (view == nullptr) return;
  view->visible = Arg_GetBool(args, 2);
  view->xport = Arg_GetInt32(args, 3);
  view->yport = Arg_GetInt32(args, 4);
  view->wport = Arg_GetInt32(args, 5);
  view->hport = Arg_GetInt32(args, 6);
}

void F_RoomGetViewport(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const RoomView* view = ViewArg(RoomArg(args), args, 1);
  // The values are, in order, visible, xport, yport, wport and hport. A missing room or a view
  // outside 0..7 gives all zeros and no error, so room_get_viewport(r, 9) returns [0,0,0,0,0].
  const double values[5] = {
      view != nullptr && view->visible ? 1.0 : 0.0, view != nullptr ? double(view->xport) : 0.0,
      view != nullptr ? double(view->yport) : 0.0, view != nullptr ? double(view->wport) : 0.0,
      view != nullptr ? double(view->hport) : 0.0};
  // The previous result is released before it becomes a fresh array with cleared flags.
  RValue_Free(&result);
  result.arr = Array_New();
  result.flags = 0;
  result.kind = KIND_ARRAY;
  // Element k receives values[k], so the array's indices 0..4 follow the order above. The elements
  // are written from the last index down to 0.
  for (int32_t k = 4; k >= 0; --k) {
    RValue item;
    RValue_SetReal(&item, values[k]);
    Array_SetElement(&result, &item, nullptr, k);
  }
}

void F_RoomSetViewEnabled(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  if (CRoom* room = RoomArg(args)) room->views_enabled = Arg_GetBool(args, 1);
}

void F_RoomAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, Room_Add());
}

// The copy's view slots keep cameras of their own (none), so no camera of
// the source goes with it.
void F_RoomDuplicate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The result is the new room's index as a real.
  RValue_SetReal(&result, Room_Duplicate(Arg_GetInt32(args, 0)));
}

void F_RoomAssign(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // A failed assignment is reported as a runtime error, and the row returns no value.
  if (!Room_Assign(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1))) {
    VM_ReportErrorText("Error assigning a room.");
  }
}

void F_RoomInstanceAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  CRoom* room = RoomArg(args);
  // The arguments are room, x, y and object. The result is whatever AddInstanceRecord returns, or
  // -1 when the room does not exist.
  RValue_SetReal(&result, room != nullptr ? room->AddInstanceRecord(Arg_GetFloat(args, 1),
                                                                    Arg_GetFloat(args, 2),
                                                                    Arg_GetInt32(args, 3))
                                          : -1);
}

// The room's instance records go: a cleared room starts without them.
void F_RoomInstanceClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  if (CRoom* room = RoomArg(args)) room->ClearInstanceRecords();
}

void F_RoomGetCamera(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const RoomView* view = ViewArg(RoomArg(args), args, 1);
  // The result is -1 when the room is missing or the view is outside 0..7.
  RValue_SetReal(&result, view != nullptr ? view->camera : -1);
}

void F_RoomSetCamera(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  if (RoomView* view = ViewArg(RoomArg(args), args, 1)) view->camera = Arg_GetInt32(args, 2);
}

}  // namespace

void Function_Room_Register() {
  // The runtime flag is read once. The viewport and camera rows are registered only for the newer
  // runtime, so older games never get those names from here.
  const bool newer = g_GameHeaderFlags.newer_runtime;
  // Both spellings of the background colour row use the same handler.
  static constexpr BuiltinRow kRows[] = {
      {"room_exists", F_RoomExists, 1},
      {"room_get_name", F_RoomGetName, 1},
      {"room_set_width", F_RoomSetWidth, 2},
      {"room_set_height", F_RoomSetHeight, 2},
      {"room_set_caption", F_RoomSetCaption, 2},
      {"room_set_persistent", F_RoomSetPersistent, 2},
      {"room_set_background_color", F_RoomSetBackgroundColour, 3, kRowAsSpelt},
      {"room_set_background_colour", F_RoomSetBackgroundColour, 3, kRowAsSpelt},
  };
  BuiltinRows_Register(kRows);
  if (newer) {
    static constexpr BuiltinRow kRows2[] = {
        {"room_set_viewport", F_RoomSetViewport, 7},
        {"room_get_viewport", F_RoomGetViewport, 2},
    };
    BuiltinRows_Register(kRows2);
  }
  static constexpr BuiltinRow kRows3[] = {
      {"room_set_view_enabled", F_RoomSetViewEnabled, 2},
      {"room_add", F_RoomAdd, 0},
      {"room_duplicate", F_RoomDuplicate, 1},
      {"room_assign", F_RoomAssign, 2},
      {"room_instance_add", F_RoomInstanceAdd, 4},
      {"room_instance_clear", F_RoomInstanceClear, 1},
  };
  BuiltinRows_Register(kRows3);
  if (newer) {
    static constexpr BuiltinRow kRows4[] = {
        {"room_get_camera", F_RoomGetCamera, 2},
        {"room_set_camera", F_RoomSetCamera, 3},
    };
    BuiltinRows_Register(kRows4);
  }
}
