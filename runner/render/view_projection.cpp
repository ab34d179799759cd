// View projection of a room region, the view area and the visible bounds
// that sprite drawing culls against; the plain 2-D view of a surface copy.
#include "runner/render/view_projection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "runner/render/display.h"
#include "runner/render/draw_states.h"
#include "runner/render/matrix.h"
#include "runner/render/transforms.h"
#include "runner/render/vertex_batch.h"

ViewState g_ViewState;
bool ViewCullingOff = false;
LayerProjection g_LayerProjection;

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// Truncation toward zero; views come from scripts, so values outside int32
// (or not numbers) are pinned instead of converted out of range.
int32_t Trunc(float value) {
  // NaN fails the first test and gives 0; anything at or below -2^31 gives INT32_MIN. Example:
  // -2.7 gives -2, and 3e9 gives INT32_MAX.
  if (!(value > -2147483648.0f)) return value != value ? 0 : INT32_MIN;
  if (value >= 2147483648.0f) return INT32_MAX;
  return int32_t(value);
}

// What the local bounds were last worked out from: a frame invalidates them
// at each view, mostly to find the same world matrix and rectangle again.
struct BoundsInputs {
  // known stays false until bounds are first worked out, so the first stale update always
  // computes.
  bool known = false;
  Matrix world;
  int32_t visible[4];
};
BoundsInputs g_bounds_inputs;

}  // namespace

// Stores the region and its visible rectangle, then looks at the region's centre with up turned by
// the negated angle.
void GR_D3D_SetViewProjection(float x, float y, float width, float height, float angle) {
  ViewState& view = g_ViewState;
  view.region_x = x;
  view.region_y = y;
  view.region_width = width;
  view.region_height = height;
  view.region_angle = angle;
  GR_D3D_ComputeViewBounds(x, y, width, height, angle);

  const float r = -angle * kDegreesToRadians;
  const float cx = x + width / 2.0f;
  const float cy = y + height / 2.0f;
  const float up[3] = {std::sin(r), std::cos(r), 0.0f};
  const float at[3] = {cx, cy, 0.0f};
  Matrix view_matrix;
  Matrix projection;
  // With depth forced and perspective allowed, the eye sits width units back with aspect height /
  // width; otherwise the projection is orthographic, its height negated unless depth is forced.
  if (g_DrawStates.force_draw_depth && g_DrawStates.perspective_allowed) {
    const float eye[3] = {cx, cy, -width};
    Matrix_BuildLookAt(&view_matrix, eye, at, up);
    Matrix_BuildPerspective(&projection, 1.0f, height / width, 1.0f, 32000.0f);
  } else {
    const float eye[3] = {cx, cy, -16000.0f};
    Matrix_BuildLookAt(&view_matrix, eye, at, up);
    Matrix_BuildOrtho(&projection, width, g_DrawStates.force_draw_depth ? height : -height, 1.0f,
                      32000.0f);
  }
  GR_D3D_SetMatrices(nullptr, &view_matrix, &projection);
}

void GR_D3D_SetViewArea(int32_t x, int32_t y, int32_t width, int32_t height) {
  // Nothing is recorded without a device; batched vertices are flushed first so they draw with the
  // old viewport.
  if (g_D3DDisplay.device == nullptr) return;
  GR_D3D_FlushVerts();
  g_ViewState.area_x = x;
  g_ViewState.area_y = y;
  g_ViewState.area_width = width;
  g_ViewState.area_height = height;
  GR_D3D_SetViewport(x, y, width, height);
}

void GR_D3D_ComputeViewBounds(float x, float y, float width, float height, float angle) {
  ViewState& view = g_ViewState;
  // Unrotated: widened by just under a pixel on each side before truncation, so x 10.5 and width
  // 100 give left 9 and right 111.
  if (std::fabs(angle) < 0.001f) {
    view.visible_left = Trunc(x - 0.999f);
    view.visible_top = Trunc(y - 0.999f);
    view.visible_right = Trunc(x + width + 0.999f);
    view.visible_bottom = Trunc(y + height + 0.999f);
    return;
  }
  // Rotated: the axis-aligned box of the rotated region about its centre. Width 100 and height 50
  // at 90 degrees give an extent of 50 by 100: left x+25, right x+75, top y-25, bottom y+75.
  const float s = std::fabs(std::sin(angle * kDegreesToRadians));
  const float c = std::fabs(std::cos(angle * kDegreesToRadians));
  const float extent_width = c * width + s * height;
  const float extent_height = s * width + c * height;
  view.visible_left = Trunc((width - extent_width) / 2.0f + x);
  view.visible_right = Trunc((extent_width + width) / 2.0f + x);
  view.visible_top = Trunc((height - extent_height) / 2.0f + y);
  view.visible_bottom = Trunc((extent_height + height) / 2.0f + y);
}

void GR_D3D_InvalidateViewBounds() { g_ViewState.bounds_stale = true; }

void GR_D3D_UpdateViewBounds() {
  ViewState& view = g_ViewState;
  // Recomputes only when stale, and then only if the world matrix or visible rectangle differ
  // bytewise from the last inputs.
  if (!view.bounds_stale) return;
  const int32_t visible[4] = {view.visible_left, view.visible_top, view.visible_right,
                              view.visible_bottom};
  BoundsInputs& last = g_bounds_inputs;
  const Matrix& world = g_Transforms[MATRIX_WORLD];
  if (last.known && std::memcmp(&last.world, &world, sizeof world) == 0 &&
      std::memcmp(last.visible, visible, sizeof visible) == 0) {
    view.bounds_stale = false;
    return;
  }
  Matrix inverse = world;
  // When inversion fails, the corners are carried through the world matrix itself.
  if (!Matrix_Inverse(&inverse)) inverse = world;
  const float* m = inverse.m;
  const float corners[4][2] = {{float(view.visible_left), float(view.visible_top)},
                               {float(view.visible_right), float(view.visible_top)},
                               {float(view.visible_right), float(view.visible_bottom)},
                               {float(view.visible_left), float(view.visible_bottom)}};
  int32_t xs[4];
  int32_t ys[4];
  // Each visible corner goes through the 2-D part of the inverse (m[0], m[4], m[12] for x; m[1],
  // m[5], m[13] for y); the local rectangle is their min/max box.
  for (int32_t i = 0; i < 4; ++i) {
    xs[i] = Trunc(m[0] * corners[i][0] + m[4] * corners[i][1] + m[12]);
    ys[i] = Trunc(m[1] * corners[i][0] + m[5] * corners[i][1] + m[13]);
  }
  view.local_left = *std::min_element(xs, xs + 4);
  view.local_right = *std::max_element(xs, xs + 4);
  view.local_top = *std::min_element(ys, ys + 4);
  view.local_bottom = *std::max_element(ys, ys + 4);
  view.bounds_stale = false;
  last.known = true;
  last.world = world;
  std::memcpy(last.visible, visible, sizeof visible);
}

// Everything returns to its defaults, so the bounds are stale and the next update computes them.
void ViewState_Reset() {
  g_ViewState = ViewState{};
  g_bounds_inputs = BoundsInputs{};
  ViewCullingOff = false;
  g_LayerProjection = LayerProjection{};
}

void GR_SetViewProjection2D(float x, float y, float width, float height, float angle) {
  const float r = -angle * kDegreesToRadians;
  const float cx = x + width * 0.5f;
  const float cy = y + height * 0.5f;
  const float eye[3] = {cx, cy, -16000.0f};
  const float at[3] = {cx, cy, 0.0f};
  const float up[3] = {std::sin(r), std::cos(r), 0.0f};
  Matrix view;
  Matrix projection;
  Matrix_BuildLookAt(&view, eye, at, up);
  GR_D3D_SetMatrix(MATRIX_VIEW, &view);
  GR_D3D_InvalidateViewBounds();
  LayerProjection& record = g_LayerProjection;
  record.orthographic = true;
  record.near_plane = 1.0f;
  record.far_plane = 32000.0f;
  // With vertical_sign 1 the height is negated, as in the room view without forced depth.
  Matrix_BuildOrtho(&projection, width, -(float(record.vertical_sign) * height), 1.0f, 32000.0f);
  GR_D3D_SetMatrix(MATRIX_PROJECTION, &projection);
  GR_D3D_InvalidateViewBounds();
  ViewCullingOff = true;
}
