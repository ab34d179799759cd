// The surface stack: what surface_set_target saves (viewport, view region
// or camera state, the culling switch, the targets) and surface_reset_target
// restores, over the back end's render-target stack.
#include <cstring>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"
#include "runner/render/matrix.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"
#include "runner/render/view_projection.h"
#include "runner/views/screen/camera.h"
#include "runner/views/screen/camera_manager.h"
#include "runner/views/screen/draw_frame.h"
#include "runner/views/screen/surface.h"

namespace {

// Target slot 0 drives the stack, and slots 1 to 3 hold extra bound targets.
constexpr int32_t kTargets = 4;

// An entry holds the state before one surface_set_target on slot 0: the viewport, the view region,
// and (with a camera) its matrices, along with the culling switch and all four targets.
struct SurfaceStackEntry {
  int32_t viewport[4];
  float view_x, view_y, view_width, view_height, view_angle;
  Matrix view;
  Matrix projection;
  bool culling_off;
  int32_t targets[kTargets];
};

SurfaceStackEntry g_stack[SURFACE_STACK_SIZE];
int32_t g_depth = 0;
// -1 in a slot means no surface is bound there.
int32_t g_targets[kTargets] = {-1, -1, -1, -1};

// Cameras are used only under the newer runtime; otherwise the view state's region is saved and
// restored.
CCamera* NewerActiveCamera() {
  return g_GameHeaderFlags.newer_runtime ? g_CameraManager.GetActiveCamera() : nullptr;
}

void PushEntry() {
  // Callers check that the depth is below SURFACE_STACK_SIZE before pushing.
  SurfaceStackEntry& e = g_stack[g_depth++];
  const ViewState& state = g_ViewState;
  e.viewport[0] = state.area_x;
  e.viewport[1] = state.area_y;
  e.viewport[2] = state.area_width;
  e.viewport[3] = state.area_height;
  if (const CCamera* camera = NewerActiveCamera()) {
    e.view_x = camera->x;
    e.view_y = camera->y;
    e.view_width = camera->width;
    e.view_height = camera->height;
    e.view_angle = camera->angle;
    e.view = camera->view;
    e.projection = camera->projection;
  } else {
    e.view_x = state.region_x;
    e.view_y = state.region_y;
    e.view_width = state.region_width;
    e.view_height = state.region_height;
    e.view_angle = state.region_angle;
  }
  e.culling_off = ViewCullingOff;
  std::memcpy(e.targets, g_targets, sizeof g_targets);
}

void RestoreView(const SurfaceStackEntry& e) {
  GR_D3D_SetViewArea(e.viewport[0], e.viewport[1], e.viewport[2], e.viewport[3]);
  if (!g_GameHeaderFlags.newer_runtime) {
    GR_D3D_SetViewProjection(e.view_x, e.view_y, e.view_width, e.view_height, e.view_angle);
    return;
  }
  CCamera* camera = g_CameraManager.GetActiveCamera();
  if (camera == nullptr) return;
  camera->SetViewRegion(e.view_x, e.view_y, e.view_width, e.view_height, e.view_angle);
  camera->SetViewMat(e.view);
  camera->SetProjMat(e.projection);
  camera->Apply();
}

}  // namespace

bool Surface_SetTarget(int32_t index, int32_t id) {
  // The unsigned compare rejects both negative indexes and indexes of 4 or more.
  if (uint32_t(index) >= uint32_t(kTargets)) return false;
  // Setting the target already in the slot needs neither a device nor a flush.
  const bool same = id == g_targets[index];
  if (!same) {
    if (g_D3DDisplay.device == nullptr) return false;
    GR_D3D_FlushVerts();
  }
  const CSurface* surface = Surface_Find(id);
  if (surface == nullptr) {
    VM_ReportError("Trying to set a surface target that does not exist.");
    return false;
  }
  D3DTexture* texture = GR_Texture_GetD3DTexture(surface->texture);
  if (texture == nullptr) return false;
  // A full stack is refused even for slots 1 to 3, which do not push.
  if (g_depth >= SURFACE_STACK_SIZE) {
    VM_ReportError(
        "Surface stack is full - ensure surface_reset_target() is called for each "
        "surface_set_target().");
    return false;
  }
  // Extra slots bind directly and save nothing, so resetting restores them only from an entry
  // pushed by a slot-0 set.
  if (index != 0) {
    if (same) return true;
    g_targets[index] = id;
    return GR_D3D_SetRenderTarget(index, texture);
  }
  // Slot 0 always pushes, even for the same surface, so every set has a reset to match it.
  PushEntry();
  if (same) return true;
  if (!GR_D3D_PushRenderTargets()) {
    VM_ReportError(
        "surface stack is full - ensure surface_reset_target() is called for each "
        "surface_set_target().");
    return false;
  }
  if (!GR_D3D_SetRenderTarget(0, texture)) return false;
  // The view area and the view region cover the whole surface, so drawing uses its pixel
  // coordinates.
  GR_D3D_SetViewArea(0, 0, surface->width, surface->height);
  if (g_GameHeaderFlags.newer_runtime) {
    View_SetDefaultCameraRegion(0.0f, 0.0f, float(surface->width), float(surface->height), 0.0f);
  } else {
    GR_D3D_SetViewProjection(0.0f, 0.0f, float(surface->width), float(surface->height), 0.0f);
  }
  g_targets[0] = id;
  GR_D3D_InvalidateViewBounds();
  return true;
}

bool Surface_ResetTarget() {
  if (g_depth == 0) {
    VM_ReportError("Unbalanced surface stack. you are trying to pop a surface that has not been set.");
    return false;
  }
  const SurfaceStackEntry& e = g_stack[g_depth - 1];
  bool changed = false;
  // The back end's targets are popped only if some slot differs from the saved entry; otherwise
  // nothing was rebound.
  for (int32_t k = kTargets - 1; k >= 0; --k) changed |= e.targets[k] != g_targets[k];
  if (changed) {
    // Without a device the reset fails and leaves the stack as it was.
    if (g_D3DDisplay.device == nullptr) return false;
    GR_D3D_FlushVerts();
    GR_D3D_PopRenderTargets();
  }
  --g_depth;
  std::memcpy(g_targets, e.targets, sizeof g_targets);
  ViewCullingOff = e.culling_off;
  // At the bottom of the stack during the GUI pass, the GUI projection is applied instead of the
  // saved view.
  if (g_FramePass.gui_pass && g_depth == 0) {
    View_ApplyGUIProjection();
  } else if (changed) {
    RestoreView(e);
  }
  if (changed) GR_D3D_InvalidateViewBounds();
  return true;
}

bool Surface_IsCurrentTarget(int32_t id) {
  for (int32_t target : g_targets) {
    if (target == id) return true;
  }
  return false;
}

// The saved entries are searched as well as the current slots, so a surface that was pushed under
// another still counts as in use.
bool Surface_IsOnStack(int32_t id) {
  for (int32_t d = 0; d < g_depth; ++d) {
    for (int32_t target : g_stack[d].targets) {
      if (target == id) return true;
    }
  }
  return Surface_IsCurrentTarget(id);
}

int32_t Surface_GetTarget() { return g_targets[0]; }

int32_t Surface_GetTargetExt(int32_t index) {
  return uint32_t(index) < uint32_t(kTargets) ? g_targets[index] : -1;
}

int32_t Surface_StackDepth() { return g_depth; }

// This clears only this layer's depth and slots; the back end's render-target stack is not popped.
void SurfaceStack_Reset() {
  g_depth = 0;
  for (int32_t& target : g_targets) target = -1;
}
