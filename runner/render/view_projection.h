// View projection of a room region (x, y, width, height, angle), the view
// area (the port on the target, also the viewport) and the culling
// rectangles: the room-space rectangle the rotated region covers, and the
// same carried back through the inverse world matrix; the plain 2-D view
// of a surface copy.
#pragma once

#include <cstdint>

struct ViewState {
  float region_x, region_y, region_width, region_height, region_angle;
  int32_t area_x, area_y, area_width, area_height;
  int32_t visible_left, visible_top, visible_right, visible_bottom;
  int32_t local_left, local_top, local_right, local_bottom;
  bool bounds_stale = true;
};
extern ViewState g_ViewState;
// While set, sprites are drawn without the culling test against the visible
// rectangle (set by the drawing pass and the surface stack around drawings
// that must never be culled).
extern bool ViewCullingOff;
// The projection the plain 2-D view of a surface copy last set: orthographic,
// with its near and far planes (the room views leave it alone), and the
// sign its heights are multiplied by: 1 on this device, whose render
// targets all keep y growing downwards.
struct LayerProjection {
  bool orthographic = false;
  float near_plane = 0.0f;
  float far_plane = 0.0f;
  int32_t vertical_sign = 1;
};
extern LayerProjection g_LayerProjection;

void GR_D3D_SetViewProjection(float x, float y, float width, float height, float angle);
void GR_D3D_SetViewArea(int32_t x, int32_t y, int32_t width, int32_t height);
void GR_D3D_ComputeViewBounds(float x, float y, float width, float height, float angle);
void GR_D3D_InvalidateViewBounds();
void GR_D3D_UpdateViewBounds();
// A plain 2-D view and projection of the region (y downwards), never the
// depth-forcing variant and with no view area recorded: the visible
// rectangle out of date and sprite culling off, since the region is not
// the room view's.
void GR_SetViewProjection2D(float x, float y, float width, float height, float angle);
void ViewState_Reset();
