// Camera matrices, application to the device, following a target, camera
// scripts and the cache of recent 2-D camera states.
#include "runner/views/screen/camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/function_types.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/core/script/script_table.h"
#include "runner/core/structs/js_function.h"
#include "runner/render/transforms.h"
#include "runner/render/view_projection.h"
#include "runner/views/screen/camera_gc_proxy.h"
#include "runner/views/screen/camera_manager.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/rooms/frame_step.h"
#include "runner/world/rooms/room.h"

namespace {

// These are pi/180 and 2*pi as floats.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kTwoPi = 6.2831855f;
// Follow targets at or above this value are instance ids; below it they are object indices.
constexpr int32_t kInstanceIdBase = 100000;
constexpr int32_t kCacheSize = 16;

// Each cache entry's target field holds the frame it was last used; -1 marks a free entry.
CCamera g_cache[kCacheSize];
bool g_cache_ready = false;

// On first use every entry is marked free. CameraCache_Reset zeroes the cache, which would leave
// target 0 (occupied), so it also clears the flag to force this step again.
void EnsureCache() {
  if (g_cache_ready) return;
  for (CCamera& entry : g_cache) entry.target = -1;
  g_cache_ready = true;
}

// The view-projection and its inverse start all zero rather than identity.
Matrix Zeroed() {
  Matrix m;
  std::memset(m.m, 0, sizeof m.m);
  return m;
}

Matrix Inverse(const Matrix& m) {
  Matrix inverse = m;
  Matrix_Inverse(&inverse);
  return inverse;
}

bool IsFunction(const RValue* value) {
  // A function needs a non-null object whose IsFunction is true.
  return RValue_Kind(value) == KIND_OBJECT && value->obj != nullptr && value->obj->IsFunction();
}

// A row vector (x, y, 0, 1) through m, without a perspective divide.
void Transform(const Matrix& m, float x, float y, float* ox, float* oy) {
  *ox = x * m.m[0] + y * m.m[4] + m.m[12];
  *oy = x * m.m[1] + y * m.m[5] + m.m[13];
}

}  // namespace

// Fields are set without releasing anything, so this belongs on fresh memory. On a live camera it
// would drop the proxy and script values unreleased.
void CCamera::Init() {
  proxy = nullptr;
  Matrix_SetIdentity(&projection);
  Matrix_SetIdentity(&view);
  Matrix_SetIdentity(&inverse_projection);
  Matrix_SetIdentity(&inverse_view);
  view_projection = Zeroed();
  inverse_view_projection = Zeroed();
  x = y = width = height = 0.0f;
  speed_x = speed_y = border_x = border_y = angle = 0.0f;
  target = -1;
  id = -1;
  RValue_SetReal(&begin_script, -1.0);
  RValue_SetReal(&end_script, -1.0);
  RValue_SetReal(&update_script, -1.0);
  is_2d = true;
  dirty = false;
  room_copy = false;
  keep = false;
}

void CCamera::Destroy() {
  if (proxy != nullptr) {
    Camera_GCProxy_Detach(proxy);
    proxy = nullptr;
  }
  RValue_Free(&begin_script);
  RValue_Free(&end_script);
  RValue_Free(&update_script);
}

// Both setters recompute VP = V * P, view first for row vectors, and its inverse, then re-check
// is_2d, so all six matrices stay consistent.
void CCamera::SetViewMat(const Matrix& m) {
  view = m;
  inverse_view = Inverse(m);
  Matrix_Multiply(&view_projection, &view, &projection);
  inverse_view_projection = Inverse(view_projection);
  UpdateIs2D();
}

void CCamera::SetProjMat(const Matrix& m) {
  projection = m;
  inverse_projection = Inverse(m);
  Matrix_Multiply(&view_projection, &view, &projection);
  inverse_view_projection = Inverse(view_projection);
  UpdateIs2D();
}

void CCamera::UpdateIs2D() {
  const float* p = projection.m;
  const float* v = view.m;
  is_2d = p[11] == 0.0f && p[4] == 0.0f && p[8] == 0.0f && p[1] == 0.0f && p[9] == 0.0f &&
          p[2] == 0.0f && p[6] == 0.0f && v[2] == 0.0f && v[6] == 0.0f;
}

void CCamera::BuildOrthoMatrices(float cx, float cy) {
  // The angle is negated and converted to radians; the up vector (sin a, cos a, 0) is (0, 1, 0) at
  // angle 0.
  const float a = angle * -kDegreesToRadians;
  // The eye sits at z -16000 with depth 0..32000, so room depths from -16000 to +16000 stay in
  // view.
  const float eye[3] = {cx, cy, -16000.0f};
  const float at[3] = {cx, cy, 0.0f};
  const float up[3] = {std::sin(a), std::cos(a), 0.0f};
  Matrix v;
  Matrix p;
  Matrix_BuildLookAt(&v, eye, at, up);
  Matrix_BuildOrtho(&p, width, height, 0.0f, 32000.0f);
  SetViewMat(v);
  SetProjMat(p);
  dirty = false;
}

void CCamera::BuildPerspectiveMatrices(float cx, float cy) {
  const float a = angle * -kDegreesToRadians;
  // The eye's distance from the room plane equals the view width.
  const float eye[3] = {cx, cy, -width};
  const float at[3] = {cx, cy, 0.0f};
  const float up[3] = {std::sin(a), std::cos(a), 0.0f};
  Matrix v;
  Matrix p;
  Matrix_BuildLookAt(&v, eye, at, up);
  // Field of view 1.0 and aspect -(height/width) are passed as they stand.
  Matrix_BuildPerspective(&p, 1.0f, -(height / width), 1.0f, 32000.0f);
  SetViewMat(v);
  SetProjMat(p);
  dirty = false;
}

void CCamera::RebuildMatrices() {
  const float cx = x + width * 0.5f;
  const float cy = y + height * 0.5f;
  // A nonzero P[11] marks perspective, so a rebuild keeps the camera's kind; the centre is the
  // corner plus half the size, so x 100 and width 640 give cx 420.
  if (projection.m[11] != 0.0f) {
    BuildPerspectiveMatrices(cx, cy);
  } else {
    BuildOrthoMatrices(cx, cy);
  }
}

// An orthographic camera's clip space has y growing with room y; the device
// shows clip y upwards, so its projection reaches the device mirrored in y
// and room y grows downwards on screen as with the plain view projection.
// The camera's own matrices (what scripts read, what the pointer is
// converted through) stay as built.
void CCamera::ApplyMatrices() {
  // A copy is made so the camera's own projection stays unmirrored.
  Matrix device = projection;
  if (projection.m[11] == 0.0f) {
    // Negating element 1 of each row (m[1], m[5], m[9], m[13]) flips the output y.
    for (int32_t row = 0; row < 4; ++row) device.m[row * 4 + 1] = -device.m[row * 4 + 1];
  }
  GR_D3D_SetMatrices(nullptr, &view, &device);
}

void CCamera::Apply() {
  if (dirty) RebuildMatrices();
  ViewState& state = g_ViewState;
  // A perspective camera's region is the whole room, or 1x1 with no room.
  if (projection.m[11] != 0.0f) {
    state.region_x = 0.0f;
    state.region_y = 0.0f;
    state.region_width = g_CurrentRoom != nullptr ? float(g_CurrentRoom->width) : 1.0f;
    state.region_height = g_CurrentRoom != nullptr ? float(g_CurrentRoom->height) : 1.0f;
    state.region_angle = 0.0f;
  } else {
    const Matrix& m = inverse_view_projection;
    float rx, ry, lx, ly, tx, ty, bx, by;
    // The four clip-space edge midpoints are mapped back into room space through the inverse
    // view-projection.
    Transform(m, 1.0f, 0.0f, &rx, &ry);
    Transform(m, -1.0f, 0.0f, &lx, &ly);
    Transform(m, 0.0f, 1.0f, &tx, &ty);
    Transform(m, 0.0f, -1.0f, &bx, &by);
    // Left-to-right and bottom-to-top distances give the region size; an unrotated 640x480
    // orthographic camera puts left and right 640 apart.
    const float wide = (rx - lx) * (rx - lx) + (ry - ly) * (ry - ly);
    const float high = (tx - bx) * (tx - bx) + (ty - by) * (ty - by);
    const float w = wide > 0.0f ? std::sqrt(wide) : 0.0f;
    const float h = high > 0.0f ? std::sqrt(high) : 0.0f;
    float dx = tx - bx;
    float dy = ty - by;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.0f) {
      dx /= length;
      dy /= length;
    }
    // The angle is acos of the normalised bottom-to-top direction, taken past pi when dx is
    // negative. Unrotated, dy is 1, so the angle is 0 degrees.
    float a = std::acos(std::clamp(dy, -1.0f, 1.0f));
    if (dx < 0.0f) a = kTwoPi - a;
    // The region is centred on the eye position, the translation row of the inverse view.
    state.region_x = inverse_view.m[12] - w * 0.5f;
    state.region_y = inverse_view.m[13] - h * 0.5f;
    state.region_width = w;
    state.region_height = h;
    state.region_angle = a / kTwoPi * 360.0f;
  }
  GR_D3D_ComputeViewBounds(state.region_x, state.region_y, state.region_width,
                           state.region_height, state.region_angle);
  // The region and view bounds are set before the matrices reach the device.
  ApplyMatrices();
}

void CCamera::Update() {
  // A set update script replaces following entirely.
  if (!RunScript(&update_script)) {
    CInstance* instance = Camera_FollowedInstance(target);
    if (instance != nullptr) {
      // A flagged bounding box is recomputed before the position is read.
      if ((instance->instance_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) {
        instance->ComputeBoundingBox(true);
      }
      // The target is floored so the view follows whole pixels.
      const float tx = std::floor(instance->x);
      const float ty = std::floor(instance->y);
      const bool has_room = g_CurrentRoom != nullptr;
      const float room_w = has_room ? float(g_CurrentRoom->width) : 0.0f;
      const float room_h = has_room ? float(g_CurrentRoom->height) : 0.0f;
      x = Camera_FollowAxis(x, width, border_x, tx, has_room, room_w, speed_x);
      y = Camera_FollowAxis(y, height, border_y, ty, has_room, room_h, speed_y);
      // Following always rebuilds, whether or not the camera is dirty.
      RebuildMatrices();
    }
  }
  // A dirty flag left by a script or setter causes one rebuild here.
  if (dirty) RebuildMatrices();
}

bool CCamera::RunScript(const RValue* slot) {
  CurrentEventContext& context = g_CurrentEventContext;
  // The event context's object_index is the camera id while the script runs; the Restore guard
  // puts it back on every return.
  const int32_t saved = context.object_index;
  context.object_index = id;
  struct Restore {
    int32_t* at;
    int32_t value;
    ~Restore() { *at = value; }
  } restore{&context.object_index, saved};
  // An object value is called as a method with the manager's script_self, and counts as run.
  if (RValue_Kind(slot) == KIND_OBJECT) {
    ValueGuard result;
    JS_CallMethodValue(g_CameraManager.script_self, &result.value, slot, 0, nullptr);
    return true;
  }
  // A number is a script index; -1 means none and returns false, so Update falls back to
  // following.
  const int32_t index = Arg_GetInt32(slot, 0);
  if (index == -1) return false;
  // The self depends on the object_runtime header flag. With no self the script is skipped but
  // still reported as run.
  CInstance* self = g_GameHeaderFlags.object_runtime ? JS_AsSelf(g_JSGlobalObject)
                                                     : g_CameraManager.script_self;
  if (self != nullptr) {
    ValueGuard result;
    Script_Perform(index, self, self, 0, &result.value, nullptr);
  }
  return true;
}

void CCamera::SetScript(RValue* slot, const RValue* value, const char* builtin) {
  Graphics_CheckScriptRef(value, builtin);
  // Only object values need a proxy. It is made on the first such value and kept, and the copy
  // happens under its owner scope.
  if (RValue_Kind(value) == KIND_OBJECT && proxy == nullptr) proxy = new Camera_GCProxy(this);
  if (proxy != nullptr) {
    GCOwnerScope owner(proxy);
    RValue_Copy(slot, value);
  } else {
    RValue_Copy(slot, value);
  }
}

// Scripts, target, id, proxy, speeds, borders and flags are not copied.
void CCamera::CopyViewState(const CCamera& from) {
  projection = from.projection;
  view = from.view;
  view_projection = from.view_projection;
  inverse_projection = from.inverse_projection;
  inverse_view = from.inverse_view;
  inverse_view_projection = from.inverse_view_projection;
  x = from.x;
  y = from.y;
  width = from.width;
  height = from.height;
  angle = from.angle;
}

void CCamera::SetViewRegion(float region_x, float region_y, float w, float h,
                            float region_angle) {
  // A non-2-D camera is rebuilt as a perspective look at the region. Apply sets the whole room as
  // region, so the requested region and bounds are written again afterwards.
  if (!is_2d) {
    const float a = region_angle * -kDegreesToRadians;
    const float cx = region_x + w / 2.0f;
    const float cy = region_y + h / 2.0f;
    const float eye[3] = {cx, cy, -w};
    const float at[3] = {cx, cy, 0.0f};
    const float up[3] = {std::sin(a), std::cos(a), 0.0f};
    Matrix v;
    Matrix p;
    Matrix_BuildLookAt(&v, eye, at, up);
    Matrix_BuildPerspective(&p, 1.0f, -(h / w), 1.0f, 32000.0f);
    SetViewMat(v);
    SetProjMat(p);
    Apply();
    ViewState& state = g_ViewState;
    state.region_x = region_x;
    state.region_y = region_y;
    state.region_width = w;
    state.region_height = h;
    state.region_angle = region_angle;
    GR_D3D_ComputeViewBounds(region_x, region_y, w, h, region_angle);
    return;
  }
  EnsureCache();
  // Values are compared as doubles within g_MathEpsilon.
  const auto near = [](float a, float b) { return std::fabs(double(a) - double(b)) <= g_MathEpsilon; };
  for (CCamera& entry : g_cache) {
    if (entry.target == -1) continue;
    // On a hit the entry is restamped and its matrices are reused, so nothing is rebuilt.
    if (near(entry.height, h) && near(entry.width, w) && near(entry.x, region_x) &&
        near(entry.y, region_y) && near(entry.angle, region_angle)) {
      entry.target = g_FrameCounter;
      CopyViewState(entry);
      Apply();
      return;
    }
  }
  // On a miss the region is built and applied, then stored in the cache.
  x = region_x;
  y = region_y;
  width = w;
  height = h;
  angle = region_angle;
  BuildOrthoMatrices(region_x + w / 2.0f, region_y + h / 2.0f);
  Apply();
  // A free entry is used first; otherwise the entry with the smallest frame stamp, the oldest, is
  // replaced.
  CCamera* slot = nullptr;
  for (CCamera& entry : g_cache) {
    if (entry.target == -1) {
      slot = &entry;
      break;
    }
  }
  if (slot == nullptr) {
    slot = &g_cache[0];
    for (CCamera& entry : g_cache) {
      if (entry.target < slot->target) slot = &entry;
    }
  }
  // A plain copy: the cache neither owns the scripts nor the proxy.
  std::memcpy(static_cast<void*>(slot), static_cast<const void*>(this), sizeof(CCamera));
  // The stamp is written after the copy because memcpy brought in the camera's own target.
  slot->target = g_FrameCounter;
}

// The instance a camera follows, or none.
CInstance* Camera_FollowedInstance(int32_t target) {
  if (target < 0) return nullptr;
  // An id is looked up, and an inactive instance counts as none.
  if (target >= kInstanceIdBase) {
    CInstance* instance = Instance_FindByID(target);
    return instance != nullptr && instance->IsActive() ? instance : nullptr;
  }
  CObjectClass* object = Object_FindByIndex(target);
  if (object == nullptr) return nullptr;
  // For an object index, the first active instance in its all_instances list is chosen.
  for (ObjectInstanceNode* n = object->all_instances.head; n != nullptr; n = n->next) {
    if (n->instance != nullptr && n->instance->IsActive()) return n->instance;
  }
  return nullptr;
}

float Camera_FollowAxis(float position, float size, float border, float target, bool has_room,
                 float room_size, float speed) {
  float next = position;
  // A border of half the size or more centres the view: size 640, border 320 and target 1000 give
  // 680.
  if (2.0f * border >= size) {
    next = target - size * 0.5f;
  } else if (position > target - border) {
    next = target - border;
  } else if (target + border > position + size) {
    next = target + border - size;
  }
  // The far edge is clamped last, so room 500 with size 640 gives -140.
  next = std::max(0.0f, next);
  if (has_room && size + next > room_size) next = room_size - size;
  // A speed of 4 limits a move from 0 to 60 to 4; speed 0 holds the view still; a negative speed
  // jumps straight there.
  if (speed >= 0.0f) {
    if (position > next && position - next > speed) next = position - speed;
    if (next > position && next - position > speed) next = position + speed;
  }
  return next;
}

bool Graphics_CheckScriptRef(const RValue* value, const char* name) {
  // Numeric kinds are accepted without a range check.
  switch (RValue_Kind(value)) {
    case KIND_NUMBER:
    case KIND_INT32:
    case KIND_INT64:
    case KIND_BOOL: return true;
    default:
      if (IsFunction(value)) return true;
      VM_ReportError("%s :: invalid script reference", name);
      return false;
  }
}

void CameraCache_Reset() {
  std::memset(static_cast<void*>(g_cache), 0, sizeof g_cache);
  g_cache_ready = false;
}
