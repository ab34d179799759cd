// Window to room conversion: letterbox, views as last drawn, rotation in
// the older runtime and cameras in the newer one.
#include "runner/input/devices/window_convert.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/input/devices/input_state.h"
#include "runner/input/devices/view_services.h"
#include "runner/render/display.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/rooms/room.h"
#include "tests/support/runtime_reset.h"

namespace {

struct SurfaceSetup {
  int32_t width, height;
  bool keep_aspect;
};
SurfaceSetup g_surface;

class WindowConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = {g_D3DDisplay.current_width, g_D3DDisplay.current_height,
             g_D3DDisplay.back_buffer_width, g_D3DDisplay.back_buffer_height};
    SetWindow(640, 480);
    room.width = 1280;
    room.height = 960;
    g_CurrentRoom = &room;
    g_surface = {640, 480, false};
    g_ViewServices.application_surface = [](int32_t* w, int32_t* h, bool* keep, bool* on) {
      *w = g_surface.width;
      *h = g_surface.height;
      *keep = g_surface.keep_aspect;
      *on = true;
    };
  }
  void TearDown() override {
    g_CurrentRoom = nullptr;
    g_D3DDisplay.current_width = saved[0];
    g_D3DDisplay.current_height = saved[1];
    g_D3DDisplay.back_buffer_width = saved[2];
    g_D3DDisplay.back_buffer_height = saved[3];
    Runtime_ResetForTests();
  }
  static void SetWindow(int32_t w, int32_t h) {
    g_D3DDisplay.current_width = g_D3DDisplay.back_buffer_width = w;
    g_D3DDisplay.current_height = g_D3DDisplay.back_buffer_height = h;
  }
  // View n drawn with its port and view rectangles.
  void View(int32_t n, float px, float py, float pw, float ph, float vx, float vy, float vw,
            float vh, float angle = 0.0f, int32_t surface = -1) {
    room.views[n].visible = true;
    room.views[n].surface_id = surface;
    View_SetPortRecord(n, px, py, pw, ph, vx, vy, vw, vh, angle, surface, -1);
  }
  static std::pair<int32_t, int32_t> ToRoom(int32_t x, int32_t y) {
    int32_t rx = -7;
    int32_t ry = -7;
    IO_WindowToRoom(x, y, &rx, &ry);
    return {rx, ry};
  }

  std::array<int32_t, 4> saved{};
  CRoom room;
};

using Point = std::pair<int32_t, int32_t>;

TEST_F(WindowConvertTest, WithoutViewsTheWindowIsScaledToTheRoom) {
  EXPECT_EQ(ToRoom(100, 30), Point(200, 60));
  g_CurrentRoom = nullptr;
  EXPECT_EQ(ToRoom(100, 30), Point(100, 30));
}

TEST_F(WindowConvertTest, LetterboxBarsShiftThePointer) {
  SetWindow(1200, 500);  // bars of 100 left and right
  g_surface = {1000, 500, true};
  room.width = 1000;
  room.height = 500;
  EXPECT_EQ(ToRoom(100, 0), Point(0, 0));
  EXPECT_EQ(ToRoom(50, 10), Point(-50, 10));
  int32_t l, t, r, b;
  Window_GetAppSurfaceRect(&l, &t, &r, &b);
  EXPECT_EQ(l, 100);
  EXPECT_EQ(r, 1100);
  EXPECT_EQ(b, 500);
  SetWindow(1000, 1000);  // bars top and bottom
  Window_GetAppSurfaceRect(&l, &t, &r, &b);
  EXPECT_EQ(t, 250);
  EXPECT_EQ(b, 750);
  EXPECT_EQ(ToRoom(0, 250), Point(0, 0));
}

TEST_F(WindowConvertTest, TheLastDrawnQualifyingViewWins) {
  View(0, 0, 0, 400, 400, 0, 0, 400, 400);
  View(1, 200, 0, 400, 400, 1000, 0, 400, 400);
  EXPECT_EQ(ToRoom(250, 10), Point(1050, 10));  // in both ports
  EXPECT_EQ(ToRoom(100, 10), Point(100, 10));   // in view 0 only
  EXPECT_EQ(View_FindAtWindowPoint(250, 10), 1);
  EXPECT_EQ(View_FindAtWindowPoint(100, 10), 0);
  EXPECT_EQ(View_FindAtWindowPoint(630, 470), -1);
  // Outside every view: through the lowest qualifying one.
  EXPECT_EQ(ToRoom(630, 470), Point(630, 470));

  room.views[1].surface_id = 3;  // drawn to a surface: no part in it
  EXPECT_EQ(ToRoom(250, 10), Point(250, 10));
  room.views[1].surface_id = -1;
  room.views[1].visible = false;
  EXPECT_EQ(ToRoom(250, 10), Point(250, 10));
  View_ResetPortRecord(0);
  EXPECT_EQ(ToRoom(100, 30), Point(200, 60));  // nothing qualifies
}

TEST_F(WindowConvertTest, OlderRuntimeRotationAndThresholds) {
  View(0, 0, 0, 100, 100, 0, 0, 100, 100, 90.0f);
  int32_t x = 0;
  int32_t y = 0;
  View_WindowToRoom(0, 100, 50, &x, &y);
  EXPECT_EQ(Point(x, y), Point(50, 100));

  // A very wide view turns small angles into whole pixels far from its
  // centre: 0.00005 degrees counts as unrotated, 0.0002 does not.
  const struct {
    float angle;
    bool rotated;
  } rows[] = {{0.00005f, false}, {0.0002f, true}};
  for (const auto& row : rows) {
    View(0, 0, 0, 2e7f, 100, 0, 0, 2e7f, 100, row.angle);
    SetWindow(640, 480);
    g_surface = {640, 480, false};
    View_WindowToRoom(0, 0, 50, &x, &y);
    EXPECT_EQ(y != 50, row.rotated) << row.angle << " gave " << y;
  }
  // Room to port: 0.005 counts as unrotated, 0.02 does not.
  const struct {
    float angle;
    bool rotated;
  } pixel_rows[] = {{0.005f, false}, {0.02f, true}};
  for (const auto& row : pixel_rows) {
    View(0, 0, 0, 2e7f, 100, 0, 0, 2e7f, 100, row.angle);
    Window_GetPixelAt(0, 0.0f, 50.0f, &x, &y);
    EXPECT_EQ(y != 50, row.rotated) << row.angle << " gave " << y;
  }
}

TEST_F(WindowConvertTest, EmptyPortsAndUndrawnViewsLeaveTheOutputs) {
  View(0, 0, 0, 0, 100, 0, 0, 100, 100);
  int32_t x = -7;
  int32_t y = -7;
  View_WindowToRoom(0, 10, 10, &x, &y);
  View_WindowToRoom(5, 10, 10, &x, &y);
  View_WindowToRoom(40, 10, 10, &x, &y);
  EXPECT_EQ(Point(x, y), Point(-7, -7));
  // A qualifying view without a port converts nothing and holds nothing.
  for (const bool newer : {false, true}) {
    g_GameHeaderFlags.newer_runtime = newer;
    EXPECT_EQ(ToRoom(10, 10), Point(-7, -7)) << newer;
  }
  g_GameHeaderFlags.newer_runtime = false;
  // An empty back buffer converts to numbers, not to undefined ones.
  SetWindow(0, 0);
  View_ResetPortRecord(0);
  EXPECT_EQ(ToRoom(10, 10).first, INT32_MAX);
}

TEST_F(WindowConvertTest, NewerRuntimeConvertsThroughTheCamera) {
  g_GameHeaderFlags.newer_runtime = true;
  View(0, 100, 0, 200, 200, 0, 0, 400, 400);
  g_ViewPortRecords[0].camera = 2;
  // The inverse of a camera over room 1000..1400 x 0..400.
  g_ViewServices.camera_inverse_view_projection = [](int32_t camera, float m[16]) {
    if (camera != 2) return false;
    for (int32_t i = 0; i < 16; ++i) m[i] = 0.0f;
    m[0] = 200.0f;
    m[12] = 1200.0f;
    m[5] = 200.0f;
    m[13] = 200.0f;
    m[15] = 1.0f;
    return true;
  };
  EXPECT_EQ(ToRoom(200, 50), Point(1200, 100));
  g_ViewPortRecords[0].camera = 5;  // no such camera: port pixels
  EXPECT_EQ(ToRoom(200, 50), Point(100, 50));
  // The port, not the view, decides which view holds the pointer.
  EXPECT_EQ(View_FindAtWindowPoint(50, 50), -1);
}

TEST_F(WindowConvertTest, MouseVariablesReadDeviceZero) {
  IO_OnMouseMove(100, 30);
  IO_StartStep();
  EXPECT_EQ(Window_GetDeviceMouseRoomX(0), 200);
  EXPECT_EQ(Window_GetDeviceMouseRoomY(0), 60);
  EXPECT_EQ(Window_GetDeviceMouseRoomX(10), 0);
  EXPECT_EQ(Window_GetMouseX(), 100);
  EXPECT_EQ(Window_GetViewMouseX(3), 100);  // not drawn: the window position
}


// The pair from one conversion, and each single query, in every way the
// conversion can go.
TEST_F(WindowConvertTest, TheMousePairIsOneConversion) {
  // A view drawn with port (0, 0, port_w, 100 or 200) over view (vx, vy).
  struct Port {
    bool drawn;
    float port_w, vx, vy, size, angle;
  };
  const struct {
    const char* what;
    bool room;
    Port port;
    int32_t device;
    Point expected;
  } kCases[] = {
      {"no views: scaled to the room", true, {}, 0, {200, 60}},
      {"no room: the window position", false, {}, 0, {100, 30}},
      {"through a view", true, {true, 400, 50, 70, 400, 0}, 0, {150, 100}},
      {"a rotated view", true, {true, 200, 0, 0, 200, 90.0f}, 0, {170, 100}},
      {"a view without a port: nothing converted", true, {true, 0, 0, 0, 100, 0}, 0, {0, 0}},
      {"a device out of range", true, {}, 10, {0, 0}},
      {"a negative device", true, {}, -1, {0, 0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    IO_OnMouseMove(100, 30);
    IO_StartStep();
    g_CurrentRoom = c.room ? &room : nullptr;
    View_ResetPortRecord(0);
    const Port& p = c.port;
    if (p.drawn) View(0, 0, 0, p.port_w, p.size, p.vx, p.vy, p.size, p.size, p.angle);
    int32_t x = -7;
    int32_t y = -7;
    Window_GetDeviceMouseRoom(c.device, &x, &y);
    EXPECT_EQ(Point(x, y), c.expected);
    EXPECT_EQ(Point(Window_GetDeviceMouseRoomX(c.device), Window_GetDeviceMouseRoomY(c.device)),
              c.expected);
  }
}

}  // namespace
