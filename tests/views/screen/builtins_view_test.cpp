// The view rows over a room of the test's own, and the render size fitted to
// a room's visible ports at room start.
#include <gtest/gtest.h>

#include "runner/core/script/code_function.h"
#include "runner/data/game_header.h"
#include "runner/render/display.h"
#include "runner/views/screen/builtins_camera.h"
#include "runner/views/screen/view_update.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/rooms/room.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"
#include "tests/world/rooms/layer_fixture.h"

namespace {

using test_support::CallReal;
using test_support::CallRow;
using test_support::Real;

// Registers the camera builtins over the layer fixture's room and frees the registered functions
// before that fixture tears down.
class ViewBuiltinsTest : public layer_test::LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    Camera_RegisterFunctions();
  }
  void TearDown() override {
    Code_Function_Free();
    LayerTest::TearDown();
  }
};

// A value is rounded half to even and shows the view only if the result is positive: 0.5 gives 0,
// 1.5 and 2.5 give 2, 0.51 gives 1, and -3 hides it.
TEST_F(ViewBuiltinsTest, VisibilityRoundsHalvesToEvenAndIndicesWrapToViewZero) {
  const struct {
    double value;
    bool visible;
  } cases[] = {{0.5, false}, {1.5, true}, {0.51, true}, {-3, false}, {2.5, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    RValue discarded = CallRow("view_set_visible", {Real(0), Real(c.value)});
    RValue_Free(&discarded);
    EXPECT_EQ(room.views[0].visible, c.visible);
    EXPECT_EQ(CallReal("view_get_visible", {Real(0)}), c.visible ? 1.0 : 0.0);
  }

  room.views[0].xport = 37;
  room.views[3].xport = 5;
  // Indices 9 and -1 both fall back to view 0, whose xport is 37.
  EXPECT_EQ(CallReal("view_get_xport", {Real(9)}), 37.0);
  EXPECT_EQ(CallReal("view_get_xport", {Real(-1)}), 37.0);
  EXPECT_EQ(CallReal("view_get_xport", {Real(3)}), 5.0);
  // Index 8 also falls back to view 0.
  RValue discarded = CallRow("view_set_wport", {Real(8), Real(300.5)});
  RValue_Free(&discarded);
  EXPECT_EQ(room.views[0].wport, 300);  // halves to even

  // With no current room the getters return -1.
  g_CurrentRoom = nullptr;
  EXPECT_EQ(CallReal("view_get_visible", {Real(0)}), -1.0);
  EXPECT_EQ(CallReal("view_get_xport", {Real(0)}), -1.0);
  g_CurrentRoom = &room;
}

// Views 0 and 1 side by side cover 640 by 240, and the hidden 4000-wide view 2 is ignored. A 1920
// by 1080 back buffer takes that whole area, while a 600 by 200 one caps both sides.
TEST_F(ViewBuiltinsTest, TheRenderSizeCoversTheVisiblePortsWithinTheBackBuffer) {
  // The header's window size is global, so it is saved here and restored at the end.
  const int32_t saved_width = g_GameHeader.window_width;
  const int32_t saved_height = g_GameHeader.window_height;
  g_GameHeader.window_width = 1;
  g_GameHeader.window_height = 1;
  room.views_enabled = true;
  room.views[0] = RoomView{};
  room.views[0].visible = true;
  room.views[0].wport = 320;
  room.views[0].hport = 240;
  room.views[1] = room.views[0];
  room.views[1].xport = 320;
  room.views[2].visible = false;
  room.views[2].wport = 4000;  // hidden views do not count
  const struct {
    int32_t back_width, back_height;
    int32_t width, height;
  } cases[] = {{1920, 1080, 640, 240}, {600, 200, 600, 200}};
  for (const auto& c : cases) {
    g_D3DDisplay.back_buffer_width = c.back_width;
    g_D3DDisplay.back_buffer_height = c.back_height;
    View_FitWindowToRoom();
    int32_t width = 0, height = 0;
    GR_D3D_GetRenderSize(&width, &height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
  g_GameHeader.window_width = saved_width;
  g_GameHeader.window_height = saved_height;
}

}  // namespace
