// The views layer's service entries.
#include "runner/views/views_install.h"

#include <cstring>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/debugger/debug_link.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/sprite_surface.h"
#include "runner/graphics/sprites/text.h"
#include "runner/input/devices/input_services.h"
#include "runner/input/devices/view_services.h"
#include "runner/io/buffer_surface.h"
#include "runner/render/display.h"
#include "runner/render/frame.h"
#include "runner/render/render_state.h"
#include "runner/render/surface_services.h"
#include "runner/render/texture_read.h"
#include "runner/render/texture_table.h"
#include "runner/views/gif/gif_recording.h"
#include "runner/views/saves/game_save.h"
#include "runner/views/screen/camera.h"
#include "runner/views/screen/camera_manager.h"
#include "runner/views/screen/draw_frame.h"
#include "runner/views/screen/surface.h"
#include "runner/views/screen/view_update.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_view_services.h"

namespace {

// Fills all four outputs on every call. Width, height and the in-use flag come from the frame
// pass; only the aspect flag comes from the display. The enabled output reports app_in_use, not
// the app_enabled field set below.
void ApplicationSurface(int32_t* width, int32_t* height, bool* keep_aspect, bool* enabled) {
  *width = g_FramePass.app_width;
  *height = g_FramePass.app_height;
  *keep_aspect = g_D3DDisplay.keep_aspect;
  *enabled = g_FramePass.app_in_use;
}

// Sets only app_enabled; ApplicationSurface reads a different field, app_in_use, for its enabled
// output.
void EnableApplicationSurface() { g_FramePass.app_enabled = true; }

void PortScale(float* sx, float* sy) {
  *sx = g_FramePass.port_scale_x;
  *sy = g_FramePass.port_scale_y;
}

// Gives the camera with its matrices brought up to date, so the callers below copy matrices that
// are current. A dirty camera is rebuilt here. An id naming no camera passes null through.
CCamera* CurrentCamera(int32_t id) {
  CCamera* camera = g_CameraManager.GetCamera(id);
  if (camera != nullptr && camera->dirty) camera->RebuildMatrices();
  return camera;
}

// Copies the 16 floats of the camera's inverse view-projection into matrix. Gives false and leaves
// matrix untouched when id names no camera.
bool InverseViewProjection(int32_t id, float matrix[16]) {
  const CCamera* camera = CurrentCamera(id);
  if (camera == nullptr) return false;
  std::memcpy(matrix, camera->inverse_view_projection.m, sizeof camera->inverse_view_projection.m);
  return true;
}

// Same as InverseViewProjection but with the forward view-projection. The caller's matrix is
// untouched on false.
bool ViewProjection(int32_t id, float matrix[16]) {
  const CCamera* camera = CurrentCamera(id);
  if (camera == nullptr) return false;
  std::memcpy(matrix, camera->view_projection.m, sizeof camera->view_projection.m);
  return true;
}

// Turns the texture id into its device texture before reading the rectangle. Ownership of the
// returned bytes follows GR_Texture_ReadPixels.
uint8_t* ReadPixels(int32_t texture, int32_t x, int32_t y, int32_t width, int32_t height) {
  return GR_Texture_ReadPixels(GR_Texture_GetD3DTexture(texture), x, y, width, height);
}

// The reverse of ReadPixels: writes bytes into the rectangle of the texture named by id, through
// Surface_FromBuffer.
void FromBuffer(const uint8_t* bytes, int32_t texture, int32_t x, int32_t y, int32_t width,
                int32_t height) {
  Surface_FromBuffer(bytes, GR_Texture_GetD3DTexture(texture), x, y, width, height);
}

// Getter for the application_surface built-in. The instance and array index are ignored, and it
// always succeeds with the surface id stored as a real.
bool GetApplicationSurface(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, g_ApplicationSurface);
  return true;
}

// Makes the camera manager's next search begin from the last camera found while the rooms loaded.
void RoomsLoaded() { g_CameraManager.search_start = g_CameraManager.last_found; }

int32_t CameraFromView(const RoomView* view) { return g_CameraManager.CreateCameraFromView(view); }
int32_t CopyCamera(int32_t id) { return g_CameraManager.CopyCamera(id); }

// The boundary events read the area a view's camera shows.
bool CameraInverseViewProjection(int32_t id, float matrix[16]) {
  // Unlike CurrentCamera, a dirty camera here is brought up to date through Update, not
  // RebuildMatrices.
  CCamera* camera = g_CameraManager.GetCamera(id);
  if (camera == nullptr) return false;
  if (camera->dirty) camera->Update();
  std::memcpy(matrix, camera->inverse_view_projection.m, sizeof camera->inverse_view_projection.m);
  return true;
}

// The manager sets up the room's cameras before the window is fitted to the room.
void RoomStarted() {
  g_CameraManager.StartRoom();
  View_FitWindowToRoom();
}

void RoomEnding(CRoom* room) {
  // Before the manager ends the room, each view's camera takes the room's persistence as its keep
  // flag. Views with camera -1 are skipped, and ids naming no camera are passed over.
  for (const RoomView& view : room->views) {
    if (view.camera == -1) continue;
    if (CCamera* camera = g_CameraManager.GetCamera(view.camera)) camera->keep = room->persistent;
  }
  g_CameraManager.EndRoom();
}

// Drawing and measuring both pass -1, -1 for the last two parameters, so a measured width matches
// the drawn text.
void DrawText(float x, float y, const char* text) { GR_Text_Draw(x, y, text, -1, -1); }
int32_t TextWidth(const char* text) { return GR_Text_Width(text, -1, -1); }

// Each frame starts with the device in line with the render-state cache.
void ApplyRenderState() { RenderState_ApplyAll(&g_RenderState); }

// Frame stage that runs a load queued earlier, through LoadGame_RunQueued.
void RunQueuedLoad() { LoadGame_RunQueued(); }

int32_t DrawAlpha() { return g_DrawState.alpha; }
int32_t ApplicationSurfaceId() { return g_ApplicationSurface; }

// Applies the 2D part of a column-major 4x4 matrix, using x and y terms plus translation from
// m[12] and m[13]. For example, with m[0]=m[5]=2 and the other used entries zero, (10, 20) maps to
// (20, 40).
void WindowToGui(float x, float y, float* gui_x, float* gui_y) {
  const float* m = g_FramePass.window_to_gui.m;
  *gui_x = m[0] * x + m[4] * y + m[12];
  *gui_y = m[1] * x + m[5] * y + m[13];
}

// Each row ties a frame stage to the function run at that stage. All three rows are registered
// together by Views_InstallServices.
constexpr FrameStageRow kStageRows[] = {{FRAME_STAGE_RENDER_STATE, ApplyRenderState},
                                        {FRAME_STAGE_QUEUED_LOAD, RunQueuedLoad},
                                        {FRAME_STAGE_DRAW, View_DrawFrame}};

}  // namespace

// Installs the stage rows first, then the input text calls. It then fills each service table whole
// from a brace list, so entries must follow the order of the table's fields.
void Views_InstallServices() {
  FrameStages_Register(kStageRows);
  g_InputServices.draw_text = DrawText;
  g_InputServices.text_width = TextWidth;
  g_ViewServices = {ApplicationSurface,    EnableApplicationSurface, PortScale,
                    InverseViewProjection, ViewProjection,           WindowToGui};
  g_SpriteSurfaceRead = Surface_ReadRect;
  g_BufferSurfaceServices = {Surface_Exists,   Surface_GetTexture, Surface_GetWidth,
                             Surface_GetHeight, ReadPixels,         FromBuffer};
  g_RoomViewServices = {View_InitDefaultCamera, CameraFromView, RoomsLoaded, CopyCamera,
                        RoomStarted, RoomEnding, GR_Text_Reset, CameraInverseViewProjection};
  g_SurfaceServices = {Surface_ForgetAll, Surface_FreeAll};
  g_DebugDrawServices = {Draw_GetColour, DrawAlpha, ApplicationSurfaceId, Surface_GetTexture,
                         Surface_ForEach};
  // Registers the getter with nullptr in the setter position.
  Variable_BuiltIn_Provide("application_surface", GetApplicationSurface, nullptr);
}

// Frees queued loads and GIF recordings before surfaces, then cameras and the frame pass. The two
// service tables are reset last.
void Views_Reset() {
  LoadGame_Reset();
  Gif_FreeAll();
  Surface_Reset();
  CameraManager_Free();
  FramePass_Reset();
  ViewServices_Reset();
  RoomViewServices_Reset();
}
