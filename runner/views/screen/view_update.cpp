// View updates, port records and port scales, and the render size fitted
// to the room's views.
#include "runner/views/screen/view_update.h"

#include <algorithm>
#include <cmath>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/input/devices/window_convert.h"
#include "runner/input/window/window_control.h"
#include "runner/render/display.h"
#include "runner/views/screen/camera.h"
#include "runner/views/screen/camera_manager.h"
#include "runner/views/screen/draw_frame.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/run_globals.h"

namespace {

// The fitted render size is never smaller than 8 x 8 when views are enabled.
constexpr int32_t kMinimumExtent = 8;

// The older mode's follow: the view's own rectangle, integer border and
// speed.
void FollowLegacy(const CRoom* room, RoomView* view) {
  CInstance* instance = Camera_FollowedInstance(view->object);
  if (instance == nullptr) return;
  // A dirty bounding box is recomputed before following.
  if ((instance->instance_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) {
    instance->ComputeBoundingBox(true);
  }
  // The instance's position is floored, so the view follows whole pixels, kept inside the room
  // with the view's border and speed.
  view->xview = Camera_FollowAxis(view->xview, view->wview, float(view->hborder),
                                  std::floor(instance->x), true, float(room->width),
                                  float(view->hspeed));
  view->yview = Camera_FollowAxis(view->yview, view->hview, float(view->vborder),
                                  std::floor(instance->y), true, float(room->height),
                                  float(view->vspeed));
}

}  // namespace

void View_UpdateAll() {
  CRoom* room = g_CurrentRoom;
  if (room == nullptr) return;
  if (!room->views_enabled) {
    // With views disabled, every port record is reset and no scales are computed.
    for (int32_t j = 0; j < ROOM_SLOT_COUNT; ++j) View_ResetPortRecord(j);
    return;
  }
  for (int32_t i = 0; i < ROOM_SLOT_COUNT; ++i) {
    RoomView& view = room->views[i];
    if (!view.visible) continue;
    if (g_GameHeaderFlags.newer_runtime) {
      // view_current holds the view's index while its camera updates, and is then set back to 0.
      g_RunGlobals.view_current = i;
      if (view.camera != -1) {
        if (CCamera* camera = g_CameraManager.GetCamera(view.camera)) camera->Update();
      }
      g_RunGlobals.view_current = 0;
    } else {
      FollowLegacy(room, &view);
    }
  }
  // The sentinels are overwritten by the first visible view's port.
  float left = 999999.0f;
  float top = 999999.0f;
  float right = -999999.0f;
  float bottom = -999999.0f;
  for (int32_t j = 0; j < ROOM_SLOT_COUNT; ++j) {
    View_ResetPortRecord(j);
    const RoomView& v = room->views[j];
    if (!v.visible) continue;
    View_SetPortRecord(j, float(v.xport), float(v.yport), float(v.wport), float(v.hport), v.xview,
                       v.yview, v.wview, v.hview, v.angle, v.surface_id, v.camera);
    right = std::max(right, float(v.xport) + float(v.wport));
    left = std::min(left, float(v.xport));
    bottom = std::max(bottom, float(v.yport) + float(v.hport));
    top = std::min(top, float(v.yport));
  }
  // The scale is the application size over the span of the ports. For an app width of 1024 and
  // ports spanning 0 to 512, it is 2.
  g_FramePass.port_scale_x = float(g_FramePass.app_width) / (right - left);
  g_FramePass.port_scale_y = float(g_FramePass.app_height) / (bottom - top);
}

void View_FitWindowToRoom() {
  const CRoom* room = g_CurrentRoom;
  if (room == nullptr) return;
  int32_t width = room->width;
  int32_t height = room->height;
  if (room->views_enabled) {
    int64_t w = kMinimumExtent;
    int64_t h = kMinimumExtent;
    for (const RoomView& v : room->views) {
      if (!v.visible) continue;
      // The port edges are summed in int64_t and capped to INT32_MAX below.
      w = std::max(w, int64_t(v.xport) + v.wport);
      h = std::max(h, int64_t(v.yport) + v.hport);
    }
    width = int32_t(std::min<int64_t>(w, INT32_MAX));
    height = int32_t(std::min<int64_t>(h, INT32_MAX));
  }
  // The render size never exceeds the back buffer.
  width = std::min(width, g_D3DDisplay.back_buffer_width);
  height = std::min(height, g_D3DDisplay.back_buffer_height);
  // The render size is set only when it differs from the window's base size.
  if (width != Window_GetBaseWidth() || height != Window_GetBaseHeight()) {
    GR_D3D_SetRenderSize(width, height);
  }
}
