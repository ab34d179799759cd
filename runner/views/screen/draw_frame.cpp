// The frame drawing pass.
#include "runner/views/screen/draw_frame.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "runner/base/int_arith.h"
#include "runner/base/profiler.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/code_function.h"
#include "runner/data/game_header.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/input/devices/window_convert.h"
#include "runner/input/window/window_control.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"
#include "runner/render/draw_states.h"
#include "runner/render/render_state.h"
#include "runner/render/shader_table.h"
#include "runner/render/state_manager.h"
#include "runner/render/texture_table.h"
#include "runner/render/transforms.h"
#include "runner/render/vertex_batch.h"
#include "runner/render/view_projection.h"
#include "runner/views/screen/camera.h"
#include "runner/views/screen/camera_manager.h"
#include "runner/views/screen/draw_event.h"
#include "runner/views/screen/draw_room.h"
#include "runner/views/screen/surface.h"
#include "runner/views/screen/view_update.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/rooms/layer_draw_depth.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/run_globals.h"

FramePassState g_FramePass;

namespace {

constexpr float kNotGiven = 2147483648.0f;

// Views' ports come from scripts: pinned, not converted out of range.
int32_t Trunc(float value) {
  if (!(value > -2147483648.0f)) return value != value ? 0 : INT32_MIN;
  if (value >= 2147483648.0f) return INT32_MAX;
  return int32_t(value);
}

// The window's current size as the back end keeps it: the screen's while
// full screen, where the windowed size is kept for going back.
int32_t WindowWidth() { return g_D3DDisplay.current_width; }
int32_t WindowHeight() { return g_D3DDisplay.current_height; }

void SetWindowView(bool newer) {
  const int32_t w = WindowWidth();
  const int32_t h = WindowHeight();
  GR_D3D_SetViewArea(0, 0, w, h);
  if (newer) {
    View_SetDefaultCameraRegion(0.0f, 0.0f, float(w), float(h), 0.0f);
  } else {
    GR_D3D_SetViewProjection(0.0f, 0.0f, float(w), float(h), 0.0f);
  }
}

void PrepareApplicationSurface() {
  FramePassState& pass = g_FramePass;
  if (pass.app_enabled) {
    if (!pass.app_in_use && pass.saved_width >= 0) {
      pass.app_width = pass.saved_width;
      pass.app_height = pass.saved_height;
    }
    if (pass.app_width < 0 || pass.app_height < 0) {
      pass.app_width = g_GameHeader.window_width;
      pass.app_height = g_GameHeader.window_height;
    }
    if (g_ApplicationSurface < 0 || !Surface_Exists(g_ApplicationSurface)) {
      g_ApplicationSurface = SURFACE_NONE;
      const int32_t id = Surface_Create(pass.app_width, pass.app_height, -1);
      g_ApplicationSurface = id >= 0 ? id : SURFACE_NONE;
      if (id >= 0) {
        g_ApplicationSurfaceWidth = pass.app_width;
        g_ApplicationSurfaceHeight = pass.app_height;
      }
    }
    if (pass.resize_pending) {
      pass.resize_pending = false;
      Surface_Resize(g_ApplicationSurface, pass.pending_width, pass.pending_height);
      pass.app_width = pass.pending_width;
      pass.app_height = pass.pending_height;
    }
  } else {
    pass.app_width = WindowWidth();
    pass.app_height = WindowHeight();
    if (Surface_Exists(g_ApplicationSurface)) {
      Surface_Free(g_ApplicationSurface, true);
      g_ApplicationSurface = SURFACE_NONE;
    }
  }
  // Without a device no surface can be made: the frame then goes to the
  // window as with the surface off.
  pass.app_in_use = pass.app_enabled && Surface_Exists(g_ApplicationSurface);
}

void DrawViews(CRoom* room, bool newer) {
  FramePassState& pass = g_FramePass;
  if (room->clear_window_before_views) Draw_Clear(WindowClearColour());
  for (int32_t i = 0; i < ROOM_SLOT_COUNT; ++i) {
    RoomView& view = room->views[i];
    if (!view.visible) continue;
    g_RunGlobals.view_current = i;
    const float sx = pass.port_scale_x;
    const float sy = pass.port_scale_y;
    pass.view_surface_texture = nullptr;
    int32_t port[4];
    const CSurface* surface = view.surface_id != -1 ? Surface_Find(view.surface_id) : nullptr;
    if (surface == nullptr) {
      port[0] = Trunc(float(view.xport) * sx);
      port[1] = Trunc(float(view.yport) * sy);
      port[2] = Trunc(float(view.wport) * sx);
      port[3] = Trunc(float(view.hport) * sy);
    } else {
      GR_D3D_FlushVerts();
      if (newer) g_CameraManager.SetActiveCamera(view.camera);
      if (Surface_SetTarget(0, view.surface_id)) {
        pass.view_surface_texture = GR_Texture_GetD3DTexture(surface->texture);
      }
      port[0] = 0;
      port[1] = 0;
      port[2] = surface->width;
      port[3] = surface->height;
    }
    GR_D3D_SetViewArea(port[0], port[1], port[2], port[3]);
    if (newer) {
      if (CCamera* camera = g_CameraManager.SetActiveCamera(view.camera)) {
        camera->RunBeginScript();
        camera->Apply();
      }
    } else {
      GR_D3D_SetViewProjection(view.xview, view.yview, view.wview, view.hview, view.angle);
    }
    const ViewState& state = g_ViewState;
    View_DrawRoom({state.visible_left, state.visible_top, state.visible_right,
                   state.visible_bottom});
    if (pass.view_surface_texture != nullptr) {
      pass.view_surface_texture = nullptr;
      Surface_ResetTarget();
    }
    pass.port_scale_x = sx;
    pass.port_scale_y = sy;
    if (newer) {
      if (CCamera* camera = g_CameraManager.SetActiveCamera(view.camera)) camera->RunEndScript();
      g_CameraManager.SetActiveCamera(-1);
    }
  }
  g_RunGlobals.view_current = 0;
  GR_D3D_FlushVerts();
}

void DrawWholeRoom(const CRoom* room, bool newer) {
  FramePassState& pass = g_FramePass;
  g_RunGlobals.view_current = 0;
  GR_D3D_FlushVerts();
  if (pass.app_in_use) {
    GR_D3D_SetViewArea(0, 0, pass.app_width, pass.app_height);
  } else {
    GR_D3D_SetViewArea(0, 0, WindowWidth(), WindowHeight());
  }
  if (newer) {
    View_SetDefaultCameraRegion(0.0f, 0.0f, float(room->width), float(room->height), 0.0f);
  } else {
    GR_D3D_SetViewProjection(0.0f, 0.0f, float(room->width), float(room->height), 0.0f);
  }
  const ViewState& state = g_ViewState;
  View_DrawRoom({state.visible_left, state.visible_top, state.visible_right, state.visible_bottom});
}

// Where View_DrawAppSurface puts a surface of sw x sh drawn into width x
// height: letterboxed when the aspect is kept.
void AppSurfacePlace(float sw, float sh, float width, float height, bool keep_aspect,
                     float place[4]) {
  place[0] = 0.0f;
  place[1] = 0.0f;
  place[2] = width;
  place[3] = height;
  if (keep_aspect && sh > 0.0f && sw > 0.0f) {
    const float a = sw / sh;
    if (height > width / a) {
      place[3] = sh / sw * width;
      place[1] = (height - place[3]) * 0.5f;
    } else if (width / a > height) {
      place[2] = height * a;
      place[0] = (width - place[2]) * 0.5f;
    }
  }
}

// Whether the application surface, drawn into the window at the end of the
// pass, will replace every pixel of it: drawn at all (the surface stack
// balanced), over the whole window untransformed, writing all four
// channels (the draw turns blending and the tests off).
bool AppSurfaceHidesWindow(bool in_use) {
  if (!g_FramePass.app_draw_enabled || !in_use || Surface_StackDepth() != 0) return false;
  const CSurface* s = Surface_Find(g_ApplicationSurface);
  if (s == nullptr || GR_Texture_GetD3DTexture(s->texture) == nullptr) return false;
  const float width = float(WindowWidth());
  const float height = float(WindowHeight());
  float place[4];
  AppSurfacePlace(float(s->width), float(s->height), width, height, g_D3DDisplay.keep_aspect,
                  place);
  Matrix identity;
  Matrix_SetIdentity(&identity);
  return place[0] == 0.0f && place[1] == 0.0f && place[2] == width && place[3] == height &&
         (g_StateManager.values.write_mask & 15) == 15 &&
         std::memcmp(&g_Transforms[MATRIX_WORLD], &identity, sizeof identity) == 0;
}

// Whether that draw would also put each texel of the surface unchanged on
// the window pixel under it, so that a copy gives the same window: the
// surface of the window's size, the projection the window's own (no
// Post-Draw ran to change it), the quad inside its clip depth, filled
// solid, without a script shader.
bool AppSurfaceCopiesTexelForTexel(bool in_use, bool post_draw_idle) {
  if (!post_draw_idle || !AppSurfaceHidesWindow(in_use)) return false;
  const CSurface* s = Surface_Find(g_ApplicationSurface);
  const uint32_t fill = g_StateManager.values.fill_mode;
  return s->width == WindowWidth() && s->height == WindowHeight() &&
         g_ShaderState.wanted == nullptr && std::fabs(Draw_GetDepth()) <= 15000.0f && fill != 1 &&
         fill != 2;
}

// Builtins through which code could tell the room was not drawn into the
// application surface: those that take or give a surface (its id, its
// texture, its pixels), those that read the window's pixels, and the
// camera update scripts (run while the surface is the target). The
// application_surface_* switches only steer the pass.
bool RevealsAppSurface(const char* name) {
  if (std::strncmp(name, "application_surface", 19) == 0) return false;
  return std::strstr(name, "surface") != nullptr || std::strncmp(name, "screen_save", 11) == 0 ||
         std::strncmp(name, "draw_getpixel", 13) == 0 ||
         std::strcmp(name, "camera_set_update_script") == 0;
}

// No code has named or called such a builtin, so none can call one.
bool AppSurfaceUnseen() {
  static uint32_t epoch = 0;
  static bool unseen = false;
  const uint32_t now = Code_Function_ReferencesEpoch();
  if (now != epoch) {
    epoch = now;
    unseen = !Code_Function_AnyReferenced(RevealsAppSurface);
  }
  return unseen;
}

// Whether the room's first drawing replaces every pixel of the target,
// colour, depth and stencil: its own clear over the whole room, or over
// the first visible view's port when that covers the target; and no view
// draws into a surface of its own.
bool RoomClearsTarget(const CRoom* room, int32_t width, int32_t height) {
  if (!room->show_background_colour || !room->clear_display) return false;
  if (!room->views_enabled) return true;
  bool first = true;
  for (const RoomView& view : room->views) {
    if (!view.visible) continue;
    if (view.surface_id != -1 && Surface_Find(view.surface_id) != nullptr) return false;
    if (first && (view.xport != 0 || view.yport != 0 || view.wport != width ||
                  view.hport != height || g_FramePass.port_scale_x != 1.0f ||
                  g_FramePass.port_scale_y != 1.0f)) {
      return false;
    }
    first = false;
  }
  return !first;
}

// Whether the room can be drawn straight into the window, the application
// surface passed over: the surface is of the window's size and the window
// draws as it would, the room covers it all before drawing, and no code can
// reach the surface to see what it holds. The surface keeps its id, size
// and stale pixels; the end of the pass checks that drawing it would have
// put each texel on its window pixel, and else copies the window into it
// and draws it as usual.
bool RoomGoesToWindow(const CRoom* room, bool in_use) {
  if (!in_use || !g_FramePass.app_draw_enabled || room == nullptr || Surface_StackDepth() != 0) {
    return false;
  }
  const CSurface* s = Surface_Find(g_ApplicationSurface);
  return s != nullptr && s->width == WindowWidth() && s->height == WindowHeight() &&
         RoomClearsTarget(room, s->width, s->height) &&
         GR_D3D_BackBufferDrawsLike(GR_Texture_GetD3DTexture(s->texture)) && AppSurfaceUnseen();
}

void DrawAppSurface(int32_t surface, float x, float y, float width, float height,
                    bool keep_aspect, bool reset_states, bool copy) {
  GR_D3D_FlushVerts();
  const CSurface* s = Surface_Find(surface);
  if (s == nullptr || GR_Texture_GetD3DTexture(s->texture) == nullptr) return;
  const float sw = float(s->width);
  const float sh = float(s->height);
  if (reset_states) {
    for (int32_t state : {RS_CULLMODE, RS_ZENABLE, RS_LIGHTING, RS_FOGENABLE,
                          RS_ALPHABLENDENABLE, RS_ALPHATESTENABLE, RS_STENCILENABLE}) {
      StateManager_SetRenderState(state, 0);
    }
  }
  float place[4];
  AppSurfacePlace(sw, sh, width, height, keep_aspect, place);
  // The copy spares the software rasterisers a pass over every pixel.
  if (!copy || !GR_D3D_CopyOverBackBuffer(GR_Texture_GetD3DTexture(s->texture))) {
    Surface_DrawStretched(surface, x + place[0], y + place[1], place[2], place[3], 0xFFFFFF,
                          1.0f);
  }
  GR_D3D_FlushVerts();
  if (reset_states) RenderState_ApplyAll(&g_RenderState);
}

void DrawCursor() {
  CSprite* sprite = Sprite_Get(g_RunGlobals.cursor_sprite);
  if (sprite == nullptr) return;
  Matrix view;
  Matrix_SetIdentity(&view);
  view.m[12] = -float(WindowWidth()) * 0.5f;
  view.m[13] = -float(WindowHeight()) * 0.5f;
  view.m[14] = 16000.0f;
  GR_D3D_SetMatrix(MATRIX_VIEW, &view);
  const bool culling = ViewCullingOff;
  ViewCullingOff = true;
  sprite->DrawExt(0.0f, float(Window_GetMouseX()), float(Window_GetMouseY()), 1.0f, 1.0f, 0.0f,
                  0xFFFFFF, 1.0f);
  ViewCullingOff = culling;
}

}  // namespace

void View_DrawFrame() {
  ProfilerScope profiled(PROFILER_KIND_STAGE, PROFILER_DRAW_ROOM);
  FramePassState& pass = g_FramePass;
  const bool newer = g_GameHeaderFlags.newer_runtime;
  CRoom* room = g_CurrentRoom;
  PrepareApplicationSurface();
  const bool in_use = pass.app_in_use;

  const bool forced_before_pre_draw = g_DrawStates.force_draw_depth;
  if (newer) g_DrawStates.force_draw_depth = false;
  DrawRect window = {0, 0, WindowWidth(), WindowHeight()};
  SetWindowView(newer);
  pass.port_scale_x = 1.0f;
  pass.port_scale_y = 1.0f;
  const bool clear = room != nullptr && room->clear_display && in_use;
  const bool cleared = View_RunDrawEventClearing(window, EVENT_DRAW, DRAW_EVENT_PRE, clear);
  const bool clear_owed = clear && !cleared;
  if (newer) g_DrawStates.force_draw_depth = forced_before_pre_draw;
  // Without a device nothing is pushed, and nothing is popped after.
  const bool to_window = RoomGoesToWindow(room, in_use);
  const bool culling = ViewCullingOff;
  if (to_window) {
    // What making the surface the target sets, the window staying the target.
    GR_D3D_FlushVerts();
    GR_D3D_SetViewArea(0, 0, pass.app_width, pass.app_height);
    if (newer) {
      View_SetDefaultCameraRegion(0.0f, 0.0f, float(pass.app_width), float(pass.app_height), 0.0f);
    } else {
      GR_D3D_SetViewProjection(0.0f, 0.0f, float(pass.app_width), float(pass.app_height), 0.0f);
    }
    GR_D3D_InvalidateViewBounds();
  }
  const bool pushed = in_use && !to_window && Surface_SetTarget(0, g_ApplicationSurface);

  View_UpdateAll();
  if (room != nullptr && room->layers.count == 0) room->SortTilesByDepth();
  pass.view_surface_texture = nullptr;
  if (room != nullptr && room->views_enabled) {
    DrawViews(room, newer);
  } else if (room != nullptr) {
    DrawWholeRoom(room, newer);
  }

  if (pushed) Surface_ResetTarget();
  if (to_window) {
    GR_D3D_FlushVerts();
    ViewCullingOff = culling;
    GR_D3D_InvalidateViewBounds();
  }
  const bool forced = g_DrawStates.force_draw_depth;
  g_DrawStates.force_draw_depth = false;
  window = {0, 0, WindowWidth(), WindowHeight()};
  GR_D3D_SetViewArea(0, 0, window.right, window.bottom);
  GR_D3D_SetViewProjection(0.0f, 0.0f, float(window.right), float(window.bottom), 0.0f);
  const float sx = pass.port_scale_x;
  const float sy = pass.port_scale_y;
  pass.port_scale_x = 1.0f;
  pass.port_scale_y = 1.0f;
  // A clear nothing draws on, reads or leaves visible is skipped.
  const bool post_draw_idle = View_DrawEventRunsNothing(EVENT_DRAW, DRAW_EVENT_POST);
  const bool copies = AppSurfaceCopiesTexelForTexel(in_use, post_draw_idle);
  // Drawing the surface would change what the window holds: the surface
  // takes the room from the window first.
  const bool bypassed = to_window && copies;
  pass.app_bypassed = bypassed;
  if (to_window && !copies) {
    const CSurface* s = Surface_Find(g_ApplicationSurface);
    GR_D3D_CopyBackBufferInto(GR_Texture_GetD3DTexture(s->texture));
  }
  if (clear_owed && !bypassed && !(post_draw_idle && AppSurfaceHidesWindow(in_use))) {
    Draw_Clear(WindowClearColour());
  }
  View_RunDrawEvent(window, EVENT_DRAW, DRAW_EVENT_POST);
  if (Surface_StackDepth() != 0) {
    VM_ReportError("Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
    return;
  }
  pass.port_scale_x = sx;
  pass.port_scale_y = sy;
  if (newer) Layer_SetCurrentDrawDepth(0.0f);
  if (pass.app_draw_enabled && in_use && !bypassed) {
    DrawAppSurface(g_ApplicationSurface, 0.0f, 0.0f, float(window.right), float(window.bottom),
                   g_D3DDisplay.keep_aspect, true, copies);
  }

  g_DrawStates.force_draw_depth = forced;
  const bool perspective = g_DrawStates.perspective_allowed;
  Layer_SetForceDrawDepth(false);
  if (!newer) Layer_SetCurrentDrawDepth(0.0f);
  pass.gui_pass = true;
  View_ApplyGUIProjection();
  const ViewState& state = g_ViewState;
  const DrawRect gui = {state.visible_left, state.visible_top, state.visible_right,
                        state.visible_bottom};
  View_RunDrawEvent(gui, EVENT_DRAW, DRAW_EVENT_GUI_BEGIN);
  View_RunDrawEvent(gui, EVENT_DRAW, DRAW_EVENT_GUI);
  View_RunDrawEvent(gui, EVENT_DRAW, DRAW_EVENT_GUI_END);
  pass.gui_pass = false;
  DrawCursor();
  Layer_SetForceDrawDepth(forced);
  GR_D3D_SetPerspectiveAllowed(perspective);
  g_RunGlobals.view_current = 0;
}

void View_DrawAppSurface(int32_t surface, float x, float y, float width, float height,
                         bool keep_aspect, bool reset_states) {
  DrawAppSurface(surface, x, y, width, height, keep_aspect, reset_states, false);
}

void View_ApplyGUIProjection() {
  const int32_t w = WindowWidth();
  const int32_t h = WindowHeight();
  GR_D3D_SetViewArea(0, 0, w, h);
  // Negative height: GUI y grows downwards from the window's top on this
  // device, as the window-to-GUI matrix has it.
  Matrix projection;
  Matrix_BuildOrtho(&projection, float(w), -float(h), 1.0f, 32000.0f);
  GR_D3D_SetMatrix(MATRIX_PROJECTION, &projection);
  View_SetGUIProjection();
}

void View_SetGUIProjection() {
  FramePassState& pass = g_FramePass;
  const float ww = float(WindowWidth());
  const float wh = float(WindowHeight());
  float gw = float(pass.gui_width);
  float gh = float(pass.gui_height);
  const bool app = Surface_Exists(g_ApplicationSurface) && pass.app_in_use;
  if (pass.gui_width == -1) gw = app ? float(pass.app_width) : ww;
  if (pass.gui_height == -1) gh = app ? float(pass.app_height) : wh;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  Window_GetAppSurfaceRect(&left, &top, &right, &bottom);
  const float aw = float(right - left);
  const float ah = float(bottom - top);
  float sx, sy, tx, ty;
  if (pass.gui_maximise) {
    tx = (pass.gui_xoffset != kNotGiven ? pass.gui_xoffset : 0.0f) - std::floor(ww * 0.5f);
    ty = (pass.gui_yoffset != kNotGiven ? pass.gui_yoffset : 0.0f) - std::floor(wh * 0.5f);
    sx = pass.gui_xscale;
    sy = pass.gui_yscale;
  } else {
    sx = aw / gw;
    sy = ah / gh;
    tx = -aw * 0.5f;
    ty = -ah * 0.5f;
  }
  Matrix view;
  Matrix_SetIdentity(&view);
  view.m[0] = sx;
  view.m[5] = sy;
  view.m[12] = tx;
  view.m[13] = ty;
  view.m[14] = 16000.0f;
  Matrix& to_gui = pass.window_to_gui;
  Matrix_SetIdentity(&to_gui);
  to_gui.m[0] = 1.0f / sx;
  to_gui.m[5] = 1.0f / sy;
  to_gui.m[12] = -(ww * 0.5f + tx) / sx;
  to_gui.m[13] = -(wh * 0.5f + ty) / sy;
  to_gui.m[14] = -1.0f;
  GR_D3D_SetMatrix(MATRIX_VIEW, &view);
  ViewState& state = g_ViewState;
  // A window or GUI of no size gives no scale: the bounds then take the
  // processor's value for a conversion without a result.
  state.visible_left = IntArith_TruncInt32(std::floor((-ww * 0.5f - tx) / sx));
  state.visible_top = IntArith_TruncInt32(std::floor((-wh * 0.5f - ty) / sy));
  state.visible_right = IntArith_TruncInt32(std::ceil((ww * 0.5f - tx) / sx));
  state.visible_bottom = IntArith_TruncInt32(std::ceil((wh * 0.5f - ty) / sy));
  GR_D3D_InvalidateViewBounds();
}

void FramePass_Reset() { g_FramePass = FramePassState{}; }
