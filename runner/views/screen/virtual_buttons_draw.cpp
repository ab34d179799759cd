// The visible virtual buttons as white rectangles over the frame, placed
// through the GUI size onto the application surface's letterboxed
// rectangle; drawn by the main loop after the frame step.
#include "runner/views/screen/virtual_buttons_draw.h"

#include "runner/debugger/debug_overlay_draw.h"
#include "runner/input/devices/virtual_buttons.h"
#include "runner/input/devices/window_convert.h"
#include "runner/render/display.h"
#include "runner/render/vertex_batch.h"
#include "runner/views/screen/draw_frame.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr float kDepth = 0.5f;

}  // namespace

void IO_DrawVirtualButtons() {
  // Most frames show none: the flags ORed together, eight at a time, show
  // that without a branch per record.
  static_assert(IO_VIRTUAL_BUTTON_COUNT % 8 == 0);
  int32_t flags = 0;
  for (int32_t i = 0; i < IO_VIRTUAL_BUTTON_COUNT; i += 8) {
    const IO_VirtualButton* b = g_IOVirtualButtons + i;
    flags |= b[0].flags | b[1].flags | b[2].flags | b[3].flags | b[4].flags | b[5].flags |
             b[6].flags | b[7].flags;
  }
  if ((flags & IO_VIRTUAL_BUTTON_VISIBLE) == 0) return;
  int32_t visible = 0;
  for (const IO_VirtualButton& b : g_IOVirtualButtons) {
    if ((b.flags & IO_VIRTUAL_BUTTON_VISIBLE) != 0) ++visible;
  }
  if (visible == 0) return;
  const int32_t window_width = g_D3DDisplay.current_width;
  const int32_t window_height = g_D3DDisplay.current_height;
  const float reference_width =
      float(g_FramePass.gui_width != -1 ? g_FramePass.gui_width : window_width);
  const float reference_height =
      float(g_FramePass.gui_height != -1 ? g_FramePass.gui_height : window_height);
  DebugOverlay_SaveRenderState();
  auto* v = static_cast<Vertex24*>(
      GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, nullptr, 24, visible * 6));
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  Window_GetAppSurfaceRect(&left, &top, &right, &bottom);
  const float ox = float(left);
  const float oy = float(top);
  const float span_x = float(window_width) - 2 * ox;
  const float span_y = float(window_height) - 2 * oy;
  for (const IO_VirtualButton& b : g_IOVirtualButtons) {
    if ((b.flags & IO_VIRTUAL_BUTTON_VISIBLE) == 0) continue;
    const float x0 = float(b.x) / reference_width * span_x + ox;
    const float x1 = float(b.right) / reference_width * span_x + ox;
    const float y0 = float(b.y) / reference_height * span_y + oy;
    const float y1 = float(b.bottom) / reference_height * span_y + oy;
    v[0] = {0, 0, kWhite, x0, y0, kDepth};
    v[1] = {0, 0, kWhite, x1, y0, kDepth};
    v[2] = {0, 0, kWhite, x1, y1, kDepth};
    v[3] = {0, 0, kWhite, x1, y1, kDepth};
    v[4] = {0, 0, kWhite, x0, y1, kDepth};
    v[5] = {0, 0, kWhite, x0, y0, kDepth};
    v += 6;
  }
  DebugOverlay_RestoreRenderState();
}
