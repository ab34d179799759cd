// Coordinate conversion. Sizes come from the display (window and back
// buffer) and the draw pass (surface, port scale, cameras); every value
// turned into an integer goes through ToInt, so an empty back buffer or
// port yields 0 instead of an undefined conversion.
#include "runner/input/devices/window_convert.h"

#include <cmath>
#include <cstring>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/input/devices/input_state.h"
#include "runner/input/devices/view_services.h"
#include "runner/render/display.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/rooms/room.h"

// Filled by View_SetPortRecord and read by every conversion below.
ViewPortRecord g_ViewPortRecords[VIEW_PORT_RECORDS];

namespace {

// Pi to float precision. Rotations use this value, not the exact one.
constexpr double kPi = 3.1415927;

int32_t ToInt(double value) {
  // NaN fails the first test and is not below 0, so it gives 0. -inf gives INT32_MIN, 3e9 gives
  // INT32_MAX, and -2.7 truncates to -2.
  if (!(value > -2147483648.0)) return value < 0.0 ? INT32_MIN : 0;
  if (value >= 2147483647.0) return INT32_MAX;
  return int32_t(value);
}

// Rounds before ToInt truncates, under the default mode ties to even: 2.5 gives 2.
int32_t Nearest(double value) { return ToInt(std::nearbyint(value)); }

struct Surface {
  float sw, sh;
  bool letterboxed;
  int32_t ox, oy;
};

Surface ReadSurface() {
  int32_t sw = 0;
  int32_t sh = 0;
  bool keep_aspect = false;
  bool enabled = false;
  g_ViewServices.application_surface(&sw, &sh, &keep_aspect, &enabled);
  // Only a surface that is both keep-aspect and enabled is letterboxed; otherwise the offsets stay
  // 0.
  Surface s = {float(sw), float(sh), keep_aspect && enabled, 0, 0};
  if (!s.letterboxed) return s;
  const float ww = float(g_D3DDisplay.current_width);
  const float wh = float(g_D3DDisplay.current_height);
  const float a = s.sw / s.sh;
  // With a 640x480 surface (a = 1.333) and a 1600x900 window, ww / a = 1200 and 900 <= 1200, so
  // the bars are left and right: ox = (1600 - 1200) / 2 = 200. An 800x900 window takes the else
  // branch instead: oy = (900 - 600) / 2 = 150.
  if (wh <= ww / a) {
    s.ox = ToInt((ww - wh * a) * 0.5f);
  } else {
    s.oy = ToInt((wh - (s.sh / s.sw) * ww) * 0.5f);
  }
  return s;
}

// A window position in application-surface pixels.
void SurfacePixel(const Surface& s, int32_t wx, int32_t wy, int32_t* px, int32_t* py) {
  float sx = 1.0f;
  float sy = 1.0f;
  g_ViewServices.port_scale(&sx, &sy);
  // Both bars are taken off. For example, with a 1600 back buffer, ox 200, sw 640 and port scale
  // 1, wx 800 maps to (800 - 200) * 640 / 1200 = 320.
  const float bw = float(g_D3DDisplay.back_buffer_width - 2 * s.ox);
  const float bh = float(g_D3DDisplay.back_buffer_height - 2 * s.oy);
  *px = ToInt(s.sw / bw / sx * float(wx - s.ox));
  *py = ToInt(float(wy - s.oy) * (s.sh / bh / sy));
}

bool Drawn(int32_t view) {
  return view >= 0 && view < VIEW_PORT_RECORDS && g_ViewPortRecords[view].in_use;
}

// Only views of the room's slots can qualify.
constexpr int32_t kQualifyingViews =
    VIEW_PORT_RECORDS < ROOM_SLOT_COUNT ? VIEW_PORT_RECORDS : ROOM_SLOT_COUNT;

// In use, visible in the room and drawn to the screen.
bool Qualifies(int32_t view) {
  // The view must also be below ROOM_SLOT_COUNT before it can index the room's views.
  if (!Drawn(view) || view >= ROOM_SLOT_COUNT) return false;
  const RoomView& room_view = g_CurrentRoom->views[view];
  return room_view.visible && room_view.surface_id == -1;
}

bool AnyQualifies() {
  if (g_CurrentRoom == nullptr) return false;
  for (int32_t n = 0; n < kQualifyingViews; ++n) {
    if (Qualifies(n)) return true;
  }
  return false;
}

// A zero port size would divide by zero in PortToRoom.
bool HasPort(const ViewPortRecord& r) { return r.port_width != 0.0f && r.port_height != 0.0f; }

// A window position in surface pixels (px, py) to the room through the
// view of a port.
void PortToRoom(const ViewPortRecord& r, int32_t px, int32_t py, int32_t* room_x,
                int32_t* room_y) {
  // Makes the pixel relative to the port's origin.
  px -= ToInt(r.port_x);
  py -= ToInt(r.port_y);
  if (g_GameHeaderFlags.newer_runtime) {
    float m[16];
    // With no camera, the port-relative pixel is reported as the room position.
    if (!g_ViewServices.camera_inverse_view_projection(r.camera, m)) {
      *room_x = px;
      *room_y = py;
      return;
    }
    // Maps the port onto -1..1: px 0 gives -1 and px = port_width gives 1. Adding 0.5 before ToInt
    // truncates rounds non-negative results.
    const float nx = float(px) / r.port_width * 2.0f - 1.0f;
    const float ny = float(py) / r.port_height * 2.0f - 1.0f;
    *room_x = ToInt(m[4] * ny + m[0] * nx + m[12] + 0.5f);
    *room_y = ToInt(m[5] * ny + m[1] * nx + m[13] + 0.5f);
    return;
  }
  const float fx = float(px) * r.view_width / r.port_width;
  const float fy = float(py) * r.view_height / r.port_height;
  // Angles under 0.0001 degrees count as unrotated.
  if (std::fabs(r.angle) < 0.0001f) {
    *room_x = Nearest(fx + r.view_x);
    *room_y = Nearest(fy + r.view_y);
    return;
  }
  // Rotates by the negated angle about the view's centre, the inverse of the turn
  // Window_GetPixelAt applies.
  const double theta = -double(r.angle) * kPi / 180.0;
  const double j = double(fx) - double(r.view_width) / 2.0;
  const double k = double(fy) - double(r.view_height) / 2.0;
  *room_x = Nearest(std::cos(theta) * j + std::sin(theta) * k + r.view_x + r.view_width / 2.0);
  *room_y = Nearest(-std::sin(theta) * j + std::cos(theta) * k + r.view_y + r.view_height / 2.0);
}

// Converts through view n, drawn, as View_WindowToRoom does (the surface
// and its pixel found once for both); true when the view holds the
// position.
bool ConvertThrough(const Surface& s, int32_t n, int32_t wx, int32_t wy, int32_t* rx,
                    int32_t* ry) {
  const ViewPortRecord& r = g_ViewPortRecords[n];
  const bool newer = g_GameHeaderFlags.newer_runtime;
  int32_t px = 0;
  int32_t py = 0;
  // With the older runtime and no port, nothing is computed. The rx and ry the caller passed are
  // then the ones tested below.
  if (HasPort(r) || newer) SurfacePixel(s, wx, wy, &px, &py);
  if (HasPort(r)) PortToRoom(r, px, py, rx, ry);
  // The newer runtime tests the surface pixel against the port rectangle. The older one tests the
  // room position against the view rectangle.
  if (newer) {
    return r.port_x <= float(px) && float(px) < r.port_x + r.port_width && r.port_y <= float(py) &&
           float(py) < r.port_y + r.port_height;
  }
  return r.view_x <= float(*rx) && float(*rx) < r.view_x + r.view_width &&
         r.view_y <= float(*ry) && float(*ry) < r.view_y + r.view_height;
}

}  // namespace

void View_InitPortRecords() {
  g_ViewServices.enable_application_surface();
  for (ViewPortRecord& record : g_ViewPortRecords) record.in_use = false;
}

void View_SetPortRecord(int32_t index, float port_x, float port_y, float port_width,
                        float port_height, float view_x, float view_y, float view_width,
                        float view_height, float angle, int32_t surface, int32_t camera) {
  // Indices outside the table are ignored.
  if (index < 0 || index >= VIEW_PORT_RECORDS) return;
  g_ViewPortRecords[index] = ViewPortRecord{true,      view_x,     view_y, view_width,
                                            view_height, port_x,   port_y, port_width,
                                            port_height, angle,    surface, camera};
}

void View_ResetPortRecord(int32_t index) {
  if (index >= 0 && index < VIEW_PORT_RECORDS) g_ViewPortRecords[index].in_use = false;
}

void Window_GetAppSurfaceRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
  const Surface s = ReadSurface();
  const int32_t ww = g_D3DDisplay.current_width;
  const int32_t wh = g_D3DDisplay.current_height;
  *left = 0;
  *top = 0;
  if (!s.letterboxed) {
    *right = ww;
    *bottom = wh;
    return;
  }
  const float a = s.sw / s.sh;
  // On an exact aspect match the else branch runs, the same side on which ReadSurface puts ox. For
  // example, 1600x900 with 640x480 gives left 200, right 900 * 1.333 + 200 = 1400, bottom 900.
  if (float(ww) / a < float(wh)) {
    *top = s.oy;
    *right = ww;
    *bottom = ToInt(float(ww) * s.sh / s.sw + float(*top));
  } else {
    *left = s.ox;
    *right = ToInt(float(wh) * a + float(*left));
    *bottom = wh;
  }
}

void View_WindowToRoom(int32_t view, int32_t window_x, int32_t window_y, int32_t* room_x,
                       int32_t* room_y) {
  // When the view is not drawn or has no port, the outputs are left as the caller passed them.
  if (!Drawn(view)) return;
  const ViewPortRecord& r = g_ViewPortRecords[view];
  if (!HasPort(r)) return;
  int32_t px = 0;
  int32_t py = 0;
  SurfacePixel(ReadSurface(), window_x, window_y, &px, &py);
  PortToRoom(r, px, py, room_x, room_y);
}

void Window_GetPixelAt(int32_t view, float room_x, float room_y, int32_t* port_x,
                       int32_t* port_y) {
  *port_x = Nearest(room_x);
  *port_y = Nearest(room_y);
  if (!Drawn(view)) return;
  const ViewPortRecord& r = g_ViewPortRecords[view];
  // A zero view size would divide by zero below.
  if (r.view_width == 0.0f || r.view_height == 0.0f) return;
  if (g_GameHeaderFlags.newer_runtime) {
    float m[16];
    if (!g_ViewServices.camera_view_projection(r.camera, m)) return;
    // w is the perspective divide. The clip range -1..1 becomes 0..1 across the port before
    // scaling.
    const float w = m[3] * room_x + m[7] * room_y + m[15];
    *port_x = ToInt(((m[0] * room_x + m[4] * room_y + m[12]) / w * 0.5f + 0.5f) * r.port_width +
                    r.port_x);
    *port_y = ToInt(((m[1] * room_x + m[5] * room_y + m[13]) / w * 0.5f + 0.5f) * r.port_height +
                    r.port_y);
    return;
  }
  const float h = (room_x - r.view_x) * r.port_width / r.view_width;
  const float t = (room_y - r.view_y) * r.port_height / r.view_height;
  // This threshold is 0.01 degrees, wider than PortToRoom's 0.0001.
  if (std::fabs(r.angle) < 0.01f) {
    *port_x = Nearest(h + r.port_x);
    *port_y = Nearest(t + r.port_y);
    return;
  }
  const double theta = double(r.angle) * kPi / 180.0;
  const double j = double(h) - double(r.port_width) / 2.0;
  const double k = double(t) - double(r.port_height) / 2.0;
  *port_x = Nearest(std::cos(theta) * j + std::sin(theta) * k + r.port_x + r.port_width / 2.0);
  *port_y = Nearest(-std::sin(theta) * j + std::cos(theta) * k + r.port_y + r.port_height / 2.0);
}

void IO_WindowToRoom(int32_t window_x, int32_t window_y, int32_t* room_x, int32_t* room_y) {
  const Surface s = ReadSurface();
  // The topmost qualifying view that holds the position converts it; when
  // none holds it, the last one tried has.
  if (g_CurrentRoom != nullptr) {
    bool any = false;
    // Highest index first, so a later view covers an earlier one.
    for (int32_t n = kQualifyingViews - 1; n >= 0; --n) {
      if (!Qualifies(n)) continue;
      any = true;
      if (ConvertThrough(s, n, window_x, window_y, room_x, room_y)) return;
    }
    // When some view qualified but none held the point, the outputs from the last view tried, the
    // lowest index, stand.
    if (any) return;
  }
  float fx = 1.0f;
  float fy = 1.0f;
  if (g_CurrentRoom != nullptr) {
    // Without views, the letterboxed back buffer is scaled onto the room. For example, a 1280-wide
    // room on a 1600 buffer without bars gives fx 0.8, so window x 800 becomes 640.
    fx = float(g_CurrentRoom->width) / float(g_D3DDisplay.back_buffer_width - 2 * s.ox);
    fy = float(g_CurrentRoom->height) / float(g_D3DDisplay.back_buffer_height - 2 * s.oy);
  }
  *room_x = ToInt(float(window_x - s.ox) * fx);
  *room_y = ToInt(float(window_y - s.oy) * fy);
}

void GUI_TransformPoint(float x, float y, float* gui_x, float* gui_y) {
  g_ViewServices.window_to_gui(x, y, gui_x, gui_y);
}

int32_t View_FindAtWindowPoint(int32_t window_x, int32_t window_y) {
  // -1 when no view qualifies, before the surface is read.
  if (!AnyQualifies()) return -1;
  const Surface s = ReadSurface();
  for (int32_t n = kQualifyingViews - 1; n >= 0; --n) {
    int32_t rx = 0;
    int32_t ry = 0;
    if (Qualifies(n) && ConvertThrough(s, n, window_x, window_y, &rx, &ry)) return n;
  }
  return -1;
}

void Window_GetDeviceMouseRoom(int32_t device, int32_t* x, int32_t* y) {
  // Devices outside 0..9 read as 0,0.
  if (device < 0 || device >= IO_MOUSE_DEVICES) {
    *x = 0;
    *y = 0;
    return;
  }
  // With no room, the committed window position is returned unconverted.
  if (g_CurrentRoom == nullptr) {
    *x = IO_GetMouseX(device);
    *y = IO_GetMouseY(device);
    return;
  }
  *x = 0;
  *y = 0;
  IO_WindowToRoom(IO_GetMouseX(device), IO_GetMouseY(device), x, y);
}

int32_t Window_GetDeviceMouseRoomX(int32_t device) {
  int32_t x = 0;
  int32_t y = 0;
  Window_GetDeviceMouseRoom(device, &x, &y);
  return x;
}

int32_t Window_GetDeviceMouseRoomY(int32_t device) {
  int32_t x = 0;
  int32_t y = 0;
  Window_GetDeviceMouseRoom(device, &x, &y);
  return y;
}

int32_t Window_GetViewMouseX(int32_t view) {
  int32_t x = IO_GetMouseX(0);
  int32_t y = IO_GetMouseY(0);
  // The same variables are input and output. For a view that is not drawn or has no port, the
  // window position comes back unchanged.
  View_WindowToRoom(view, x, y, &x, &y);
  return x;
}

int32_t Window_GetViewMouseY(int32_t view) {
  int32_t x = IO_GetMouseX(0);
  int32_t y = IO_GetMouseY(0);
  View_WindowToRoom(view, x, y, &x, &y);
  return y;
}

int32_t Window_GetMouseX() { return IO_GetMouseX(0); }
int32_t Window_GetMouseY() { return IO_GetMouseY(0); }
