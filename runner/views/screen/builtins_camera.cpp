// The camera and view builtins: thin shells over the camera manager and the
// current room's views. An unknown camera leaves the result at its start
// (-1 unless stated).
#include "runner/views/screen/builtins_camera.h"

#include <cmath>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/render/view_projection.h"
#include "runner/views/screen/camera.h"
#include "runner/views/screen/camera_manager.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/rooms/room.h"

namespace {

// Frees whatever the result held before making it a real.
void Real(RValue& result, double x) {
  RValue_Free(&result);
  RValue_SetReal(&result, x);
}

// Shared wording for every wrong-count error below.
void ReportCount(const char* name) { VM_ReportError("%s() - wrong number of arguments", name); }

// The camera of argument 0 when the count is right; reports a wrong count.
CCamera* CameraArg(RValue& result, int32_t argc, RValue* args, int32_t expected,
                   const char* name) {
  Real(result, -1.0);
  if (argc != expected) {
    ReportCount(name);
    return nullptr;
  }
  return g_CameraManager.GetCamera(Arg_GetInt32(args, 0));
}

// Returns the new camera's id. Passing any argument is an error and leaves -1.
void F_CameraCreate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*) {
  Real(result, -1.0);
  if (argc != 0) {
    VM_ReportError("camera_create() - doesn't take any arguments");
    return;
  }
  Real(result, g_CameraManager.CreateCamera()->id);
}

// Takes x, y, width and height, then up to six optional values. With only four, the angle is 0,
// the target -1, both speeds -1 and both borders 0.
void F_CameraCreateView(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (argc < 4) {
    VM_ReportError("camera_create_view() - must have at least 4 arguments");
    return;
  }
  CCamera* camera = g_CameraManager.CreateCamera();
  camera->x = Arg_GetFloat(args, 0);
  camera->y = Arg_GetFloat(args, 1);
  camera->width = Arg_GetFloat(args, 2);
  camera->height = Arg_GetFloat(args, 3);
  camera->angle = argc > 4 ? Arg_GetFloat(args, 4) : 0.0f;
  camera->target = argc > 5 ? Arg_GetInt32(args, 5) : -1;
  camera->speed_x = argc > 6 ? Arg_GetFloat(args, 6) : -1.0f;
  camera->speed_y = argc > 7 ? Arg_GetFloat(args, 7) : -1.0f;
  camera->border_x = argc > 8 ? Arg_GetFloat(args, 8) : 0.0f;
  camera->border_y = argc > 9 ? Arg_GetFloat(args, 9) : 0.0f;
  // The ortho matrices are built around the view centre: x 100, y 50, width 320 and height 240
  // give (260, 170).
  camera->BuildOrthoMatrices(camera->x + camera->width * 0.5f, camera->y + camera->height * 0.5f);
  Real(result, camera->id);
}

// The result stays -1 whether or not a camera had the id.
void F_CameraDestroy(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (argc != 1) {
    ReportCount("camera_destroy");
    return;
  }
  g_CameraManager.DestroyCamera(Arg_GetInt32(args, 0));
}

void F_CameraApply(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The result stays -1 even when the camera is applied.
  if (CCamera* camera = CameraArg(result, argc, args, 1, "camera_apply")) camera->Apply();
}

// Has no count check; returns -1 when there is no active camera.
void F_CameraGetActive(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  const CCamera* camera = g_CameraManager.GetActiveCamera();
  Real(result, camera != nullptr ? camera->id : -1);
}

// The default id is returned only while a camera with that id still exists.
void F_CameraGetDefault(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  Real(result, g_CameraManager.GetCamera(g_DefaultCameraId) != nullptr ? g_DefaultCameraId : -1);
}

// Reads argument 0 without a count check. An id naming no camera leaves the default unchanged, and
// the result is always -1.
void F_CameraSetDefault(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Real(result, -1.0);
  const int32_t id = Arg_GetInt32(args, 0);
  if (g_CameraManager.GetCamera(id) != nullptr) g_DefaultCameraId = id;
}

// 16 entries of an array argument as a matrix; reports what is wrong.
bool MatrixArg(RValue* args, const char* name, Matrix* out) {
  // Reads args[1] only; the caller has already checked the count and the camera.
  if (RValue_Kind(&args[1]) != KIND_ARRAY || args[1].arr == nullptr) {
    VM_ReportError("%s() - array invalid (has it been created properly?)", name);
    return false;
  }
  const RefDynamicArrayOfRValue* array = args[1].arr;
  // Only exactly sixteen entries are taken; fifteen or seventeen are both refused.
  if (array->length != 16) {
    VM_ReportError("%s() - must be 16 entries in array", name);
    return false;
  }
  for (int32_t k = 0; k < 16; ++k) out->m[k] = Arg_GetFloat(array->items, k);
  return true;
}

void F_CameraSetViewMat(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  CCamera* camera = CameraArg(result, argc, args, 2, "camera_set_view_mat");
  Matrix m;
  if (camera == nullptr || !MatrixArg(args, "camera_set_view_mat", &m)) return;
  // Pending position, size or angle changes are rebuilt into the matrices before the given matrix
  // is set.
  if (camera->dirty) camera->RebuildMatrices();
  camera->SetViewMat(m);
}

void F_CameraSetProjMat(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  CCamera* camera = CameraArg(result, argc, args, 2, "camera_set_proj_mat");
  Matrix m;
  if (camera == nullptr || !MatrixArg(args, "camera_set_proj_mat", &m)) return;
  // Same order as for the view matrix: rebuild a dirty camera first, then set the projection.
  if (camera->dirty) camera->RebuildMatrices();
  camera->SetProjMat(m);
}

// Checks the count and the camera, then lets Graphics_CheckScriptRef vet argument 1 before the
// member setter stores it.
template <void (CCamera::*Set)(const RValue*)>
void SetScript(RValue& result, int32_t argc, RValue* args, const char* name) {
  CCamera* camera = CameraArg(result, argc, args, 2, name);
  if (camera == nullptr) return;
  if (!Graphics_CheckScriptRef(&args[1], name)) return;
  (camera->*Set)(&args[1]);
}

void F_CameraSetUpdateScript(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetScript<&CCamera::SetUpdateScript>(result, argc, args, "camera_set_update_script");
}
void F_CameraSetBeginScript(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetScript<&CCamera::SetBeginScript>(result, argc, args, "camera_set_begin_script");
}
void F_CameraSetEndScript(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetScript<&CCamera::SetEndScript>(result, argc, args, "camera_set_end_script");
}

// The position, size and angle setters mark the camera dirty, so the matrix getters and setters
// rebuild before use. The speed, border and target setters leave the flag alone.
void F_CameraSetViewPos(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (CCamera* c = CameraArg(result, argc, args, 3, "camera_set_view_pos")) {
    c->x = Arg_GetFloat(args, 1);
    c->y = Arg_GetFloat(args, 2);
    c->dirty = true;
  }
}

void F_CameraSetViewSize(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (CCamera* c = CameraArg(result, argc, args, 3, "camera_set_view_size")) {
    c->width = Arg_GetFloat(args, 1);
    c->height = Arg_GetFloat(args, 2);
    c->dirty = true;
  }
}

// Speeds are stored as given, with no range check.
void F_CameraSetViewSpeed(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (CCamera* c = CameraArg(result, argc, args, 3, "camera_set_view_speed")) {
    c->speed_x = Arg_GetFloat(args, 1);
    c->speed_y = Arg_GetFloat(args, 2);
  }
}

void F_CameraSetViewBorder(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (CCamera* c = CameraArg(result, argc, args, 3, "camera_set_view_border")) {
    c->border_x = Arg_GetFloat(args, 1);
    c->border_y = Arg_GetFloat(args, 2);
  }
}

void F_CameraSetViewAngle(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (CCamera* c = CameraArg(result, argc, args, 2, "camera_set_view_angle")) {
    c->angle = Arg_GetFloat(args, 1);
    c->dirty = true;
  }
}

void F_CameraSetViewTarget(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (CCamera* c = CameraArg(result, argc, args, 2, "camera_set_view_target")) {
    c->target = Arg_GetInt32(args, 1);
  }
}

// Replaces the result with a new array of the matrix's 16 reals, filled from index 15 down to 0 so
// that entry k holds m[k].
void MatrixResult(RValue& result, const Matrix& m) {
  RValue_Free(&result);
  result.arr = Array_New();
  result.flags = 0;
  result.kind = KIND_ARRAY;
  for (int32_t k = 15; k >= 0; --k) {
    RValue item;
    RValue_SetReal(&item, m.m[k]);
    Array_SetElement(&result, &item, nullptr, k);
  }
}

void F_CameraGetViewMat(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (CCamera* c = CameraArg(result, argc, args, 1, "camera_get_view_mat")) {
    // A dirty camera is rebuilt first, so the copied matrix reflects its latest position, size and
    // angle.
    if (c->dirty) c->RebuildMatrices();
    MatrixResult(result, c->view);
  }
}

void F_CameraGetProjMat(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (CCamera* c = CameraArg(result, argc, args, 1, "camera_get_proj_mat")) {
    if (c->dirty) c->RebuildMatrices();
    MatrixResult(result, c->projection);
  }
}

// Copies the stored script value into the result.
template <RValue CCamera::*Slot>
void GetScript(RValue& result, int32_t argc, RValue* args, const char* name) {
  if (const CCamera* c = CameraArg(result, argc, args, 1, name)) RValue_Copy(&result, &(c->*Slot));
}

void F_CameraGetUpdateScript(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GetScript<&CCamera::update_script>(result, argc, args, "camera_get_update_script");
}
void F_CameraGetBeginScript(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GetScript<&CCamera::begin_script>(result, argc, args, "camera_get_begin_script");
}
void F_CameraGetEndScript(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GetScript<&CCamera::end_script>(result, argc, args, "camera_get_end_script");
}

// Turns a float member of the camera into a real result. The macro below makes one builtin per
// field, each needing exactly one argument.
template <float CCamera::*Field>
void GetField(RValue& result, int32_t argc, RValue* args, const char* name) {
  if (const CCamera* c = CameraArg(result, argc, args, 1, name)) Real(result, c->*Field);
}

#define CAMERA_GETTER(F_NAME, FIELD, NAME)                                              \
  void F_NAME(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {   \
    GetField<&CCamera::FIELD>(result, argc, args, NAME);                               \
  }
CAMERA_GETTER(F_CameraGetViewX, x, "camera_get_view_x")
CAMERA_GETTER(F_CameraGetViewY, y, "camera_get_view_y")
CAMERA_GETTER(F_CameraGetViewWidth, width, "camera_get_view_width")
CAMERA_GETTER(F_CameraGetViewHeight, height, "camera_get_view_height")
CAMERA_GETTER(F_CameraGetViewSpeedX, speed_x, "camera_get_view_speed_x")
CAMERA_GETTER(F_CameraGetViewSpeedY, speed_y, "camera_get_view_speed_y")
CAMERA_GETTER(F_CameraGetViewBorderX, border_x, "camera_get_view_border_x")
CAMERA_GETTER(F_CameraGetViewBorderY, border_y, "camera_get_view_border_y")
CAMERA_GETTER(F_CameraGetViewAngle, angle, "camera_get_view_angle")
#undef CAMERA_GETTER

void F_CameraGetViewTarget(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (const CCamera* c = CameraArg(result, argc, args, 1, "camera_get_view_target")) {
    // The target id is returned as a real, with no check that it names anything.
    Real(result, c->target);
  }
}

// Views by index taken as unsigned: 8 and up, and negatives, address view 0.
RoomView* ViewArg(RValue* args) {
  // Returns null when there is no current room, which leaves view results at -1. For example,
  // index -1 becomes 0xFFFFFFFF and index 9 stays 9; both are past the slots, so both read view 0.
  if (g_CurrentRoom == nullptr) return nullptr;
  const uint32_t index = uint32_t(Arg_GetInt32(args, 0));
  return &g_CurrentRoom->views[index < uint32_t(ROOM_SLOT_COUNT) ? index : 0];
}

// Reals rounded half to even, pinned into int32.
int32_t Rounded(double value) {
  // Traced cases: NaN fails the first test and gives 0; -3e9 or minus infinity gives INT32_MIN;
  // 1e10 gives INT32_MAX; 2.5 gives 2 and 3.5 gives 4.
  const double r = std::nearbyint(value);
  if (!(r > -2147483648.0)) return r < 0.0 ? INT32_MIN : 0;
  return r >= 2147483647.0 ? INT32_MAX : int32_t(r);
}

// View getters do no count check and return -1 when there is no current room.
#define VIEW_GETTER(F_NAME, EXPRESSION)                                                 \
  void F_NAME(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {        \
    Real(result, -1.0);                                                                \
    if (const RoomView* v = ViewArg(args)) Real(result, EXPRESSION);                  \
  }
VIEW_GETTER(F_ViewGetCamera, v->camera)
VIEW_GETTER(F_ViewGetVisible, v->visible ? 1.0 : 0.0)
VIEW_GETTER(F_ViewGetXPort, v->xport)
VIEW_GETTER(F_ViewGetYPort, v->yport)
VIEW_GETTER(F_ViewGetWPort, v->wport)
VIEW_GETTER(F_ViewGetHPort, v->hport)
VIEW_GETTER(F_ViewGetSurfaceId, v->surface_id)
#undef VIEW_GETTER

void F_ViewSetCamera(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Real(result, -1.0);
  // The camera id is stored as a rounded integer, with no check that such a camera exists.
  if (RoomView* v = ViewArg(args)) v->camera = Rounded(Arg_GetReal(args, 1));
}

void F_ViewSetVisible(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Real(result, -1.0);
  // The view is visible only when the rounded value is at least 1: 0.5 rounds to 0 and hides the
  // view, while 0.6 rounds to 1 and shows it.
  if (RoomView* v = ViewArg(args)) v->visible = Rounded(Arg_GetReal(args, 1)) > 0.5;
}

void F_ViewSetSurfaceId(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Real(result, -1.0);
  // Stored as a rounded integer, like the camera id.
  if (RoomView* v = ViewArg(args)) v->surface_id = Rounded(Arg_GetReal(args, 1));
}

// Port changes invalidate the cached view bounds; camera, visibility and surface changes do not.
#define VIEW_PORT_SETTER(F_NAME, FIELD)                                                 \
  void F_NAME(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {        \
    Real(result, -1.0);                                                                \
    if (RoomView* v = ViewArg(args)) {                                                 \
      v->FIELD = Rounded(Arg_GetReal(args, 1));                                        \
      GR_D3D_InvalidateViewBounds();                                                   \
    }                                                                                  \
  }
VIEW_PORT_SETTER(F_ViewSetXPort, xport)
VIEW_PORT_SETTER(F_ViewSetYPort, yport)
VIEW_PORT_SETTER(F_ViewSetWPort, wport)
VIEW_PORT_SETTER(F_ViewSetHPort, hport)
#undef VIEW_PORT_SETTER

}  // namespace

// The third column is the argument count each name is registered with. camera_create_view is
// listed with 4, though it reads up to ten.
void Camera_RegisterFunctions() {
  static constexpr BuiltinRow kRows[] = {
      {"camera_create", F_CameraCreate, 0},
      {"camera_create_view", F_CameraCreateView, 4},
      {"camera_destroy", F_CameraDestroy, 1},
      {"camera_apply", F_CameraApply, 1},
      {"camera_get_active", F_CameraGetActive, 0},
      {"camera_get_default", F_CameraGetDefault, 0},
      {"camera_set_default", F_CameraSetDefault, 1},
      {"camera_set_view_mat", F_CameraSetViewMat, 2},
      {"camera_set_proj_mat", F_CameraSetProjMat, 2},
      {"camera_set_update_script", F_CameraSetUpdateScript, 2},
      {"camera_set_begin_script", F_CameraSetBeginScript, 2},
      {"camera_set_end_script", F_CameraSetEndScript, 2},
      {"camera_set_view_pos", F_CameraSetViewPos, 3},
      {"camera_set_view_size", F_CameraSetViewSize, 3},
      {"camera_set_view_speed", F_CameraSetViewSpeed, 3},
      {"camera_set_view_border", F_CameraSetViewBorder, 3},
      {"camera_set_view_angle", F_CameraSetViewAngle, 2},
      {"camera_set_view_target", F_CameraSetViewTarget, 2},
      {"camera_get_view_mat", F_CameraGetViewMat, 1},
      {"camera_get_proj_mat", F_CameraGetProjMat, 1},
      {"camera_get_update_script", F_CameraGetUpdateScript, 1},
      {"camera_get_begin_script", F_CameraGetBeginScript, 1},
      {"camera_get_end_script", F_CameraGetEndScript, 1},
      {"camera_get_view_x", F_CameraGetViewX, 1},
      {"camera_get_view_y", F_CameraGetViewY, 1},
      {"camera_get_view_width", F_CameraGetViewWidth, 1},
      {"camera_get_view_height", F_CameraGetViewHeight, 1},
      {"camera_get_view_speed_x", F_CameraGetViewSpeedX, 1},
      {"camera_get_view_speed_y", F_CameraGetViewSpeedY, 1},
      {"camera_get_view_border_x", F_CameraGetViewBorderX, 1},
      {"camera_get_view_border_y", F_CameraGetViewBorderY, 1},
      {"camera_get_view_angle", F_CameraGetViewAngle, 1},
      {"camera_get_view_target", F_CameraGetViewTarget, 1},
      {"view_get_camera", F_ViewGetCamera, 1},
      {"view_get_visible", F_ViewGetVisible, 1},
      {"view_get_xport", F_ViewGetXPort, 1},
      {"view_get_yport", F_ViewGetYPort, 1},
      {"view_get_wport", F_ViewGetWPort, 1},
      {"view_get_hport", F_ViewGetHPort, 1},
      {"view_get_surface_id", F_ViewGetSurfaceId, 1},
      {"view_set_camera", F_ViewSetCamera, 2},
      {"view_set_visible", F_ViewSetVisible, 2},
      {"view_set_xport", F_ViewSetXPort, 2},
      {"view_set_yport", F_ViewSetYPort, 2},
      {"view_set_wport", F_ViewSetWPort, 2},
      {"view_set_hport", F_ViewSetHPort, 2},
      {"view_set_surface_id", F_ViewSetSurfaceId, 2},
  };
  BuiltinRows_Register(kRows);
}
