// The query, display and virtual-key rows: the pause flag over frames, the
// GUI size and maximise settings, device positions, virtual keys.
#include <gtest/gtest.h>

#include <string>

#include "platform/os/network.h"
#include "platform/os/system_info.h"
#include "platform/window/window_services.h"
#include "runner/base/console.h"
#include "runner/core/script/code_function.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/input/devices/virtual_buttons.h"
#include "runner/input/devices/window_convert.h"
#include "runner/services/builtins_platform.h"
#include "runner/services/platform_state.h"
#include "runner/views/screen/draw_frame.h"
#include "runner/world/rooms/frame_stages.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_reset.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace test_support;

// Registers the query rows, which cover the display, device, virtual-key, os and
// application-surface rows used below.
class PlatformBuiltinsTest : public ::testing::Test {
 protected:
  void SetUp() override { Platform_RegisterQueryFunctions(); }
  void TearDown() override {
    Code_Function_Free();
    Runtime_ResetForTests();
  }
};

// The window's deactivation raises the pause event; the frame's platform
// tick shows it for exactly the next frame.
TEST_F(PlatformBuiltinsTest, PauseLastsOneFrameAfterTheWindowIsDeactivated) {
  // Captures DebugOutputConsole so the lines that register and unregister the pause can be
  // checked.
  RecordingConsole log(DebugOutputConsole);
  EXPECT_EQ(CallReal("os_is_paused"), 0);
  // Only raises the event: os_is_paused stays 0 until the next platform tick takes it up.
  g_WindowServices.pause();
  EXPECT_EQ(CallReal("os_is_paused"), 0);
  FrameStage_Run(FRAME_STAGE_PLATFORM_TICK);
  EXPECT_EQ(CallReal("os_is_paused"), 1);
  EXPECT_EQ(log.text, "Pause event has been registered for this frame\n");
  // The following tick clears the flag and logs the unregistration once. A third tick logs nothing
  // more.
  FrameStage_Run(FRAME_STAGE_PLATFORM_TICK);
  EXPECT_EQ(CallReal("os_is_paused"), 0);
  EXPECT_EQ(log.text,
            "Pause event has been registered for this frame\nPause event has been unregistered\n");
  FrameStage_Run(FRAME_STAGE_PLATFORM_TICK);
  EXPECT_EQ(CallReal("os_is_paused"), 0);
  EXPECT_EQ(log.text,
            "Pause event has been registered for this frame\nPause event has been unregistered\n");
}

TEST_F(PlatformBuiltinsTest, GuiSizeAndMaximiseRows) {
  FramePassState& pass = g_FramePass;
  // While no GUI size is set, the GUI width follows the application width.
  pass.app_width = 1024;
  pass.app_height = 768;
  EXPECT_EQ(CallReal("display_get_gui_width"), 1024);

  EXPECT_EQ(CallReal("display_set_gui_size", {Real(640), Real(360)}), 0);
  EXPECT_EQ(CallReal("display_get_gui_width"), 640);
  EXPECT_EQ(CallReal("display_get_gui_height"), 360);
  EXPECT_FALSE(pass.gui_maximise);

  // With no arguments the GUI is maximised at scale 1 and its size returns to the application's.
  // The x offset holds 2147483648.0f, the same value a fixed size leaves.
  RValue none = CallRow("display_set_gui_maximise");
  EXPECT_EQ(RValue_Kind(&none), KIND_UNDEFINED);
  EXPECT_TRUE(pass.gui_maximise);
  EXPECT_EQ(CallReal("display_get_gui_width"), 1024);
  EXPECT_EQ(CallReal("display_get_gui_height"), 768);
  EXPECT_EQ(pass.gui_xscale, 1.0f);
  EXPECT_EQ(pass.gui_xoffset, 2147483648.0f);

  RValue_Free(&none);
  // The other spelling, given xscale, yscale and xoffset: those three values are stored, and the
  // yoffset that was not given keeps 2147483648.0f.
  none = CallRow("display_set_gui_maximize", {Real(2), Real(3), Real(10)});
  EXPECT_EQ(pass.gui_xscale, 2.0f);
  EXPECT_EQ(pass.gui_yscale, 3.0f);
  EXPECT_EQ(pass.gui_xoffset, 10.0f);
  EXPECT_EQ(pass.gui_yoffset, 2147483648.0f);

  // Back to a fixed size: not maximised, offsets and scales as new.
  CallReal("display_set_gui_size", {Real(320), Real(200)});
  EXPECT_FALSE(pass.gui_maximise);
  EXPECT_EQ(pass.gui_xscale, 1.0f);
  EXPECT_EQ(pass.gui_xoffset, 2147483648.0f);
}

TEST_F(PlatformBuiltinsTest, ApplicationSurfaceRemembersItsSizeWhenDisabled) {
  FramePassState& pass = g_FramePass;
  pass.app_width = 800;
  pass.app_height = 600;
  // Disabling stores the current application size, 800 by 600, as the saved size.
  RValue none = CallRow("application_surface_enable", {Real(0)});
  EXPECT_EQ(RValue_Kind(&none), KIND_UNDEFINED);
  EXPECT_EQ(CallReal("application_surface_is_enabled"), 0);
  EXPECT_EQ(pass.saved_width, 800);
  EXPECT_EQ(pass.saved_height, 600);
  // Disabled: the remembered size stays.
  pass.app_width = 10;
  CallRow("application_surface_enable", {Real(1)});
  EXPECT_EQ(pass.saved_width, 800);
  EXPECT_EQ(CallReal("application_surface_is_enabled"), 1);
}

TEST_F(PlatformBuiltinsTest, DevicesOutsideTheTableGiveZeroOrNoResult) {
  // Device ids on both sides of the table: the raw rows answer 0 and the GUI row leaves its result
  // undefined.
  for (double device : {-1.0, 10.0}) {
    EXPECT_EQ(CallReal("device_mouse_raw_x", {Real(device)}), 0);
    EXPECT_EQ(CallReal("Vael_MouseYRaw", {Real(device)}), 0);
    RValue none = CallRow("device_mouse_x_to_gui", {Real(device)});
    EXPECT_EQ(RValue_Kind(&none), KIND_UNDEFINED);
  }
}

// Device 0 rests at the window's origin: only the translation shows, and
// the GUI rows round down where the gesture code's points do not.
TEST_F(PlatformBuiltinsTest, DevicePositionsGoThroughTheWindowToGuiMatrix) {
  // Elements 12 and 13 of the 4x4 matrix are the x and y translation. The rows round down, so
  // 10.75 gives 10 and -0.5 gives -1. GUI_TransformPoint(4, 2) keeps the fractions: 4 + 10.75 =
  // 14.75 and 2 - 0.5 = 1.5.
  float* m = g_FramePass.window_to_gui.m;
  m[12] = 10.75f;
  m[13] = -0.5f;
  EXPECT_EQ(CallReal("device_mouse_x_to_gui", {Real(0)}), 10);
  EXPECT_EQ(CallReal("device_mouse_y_to_gui", {Real(0)}), -1);
  float x = 0;
  float y = 0;
  GUI_TransformPoint(4, 2, &x, &y);
  EXPECT_EQ(x, 14.75f);
  EXPECT_EQ(y, 1.5f);
}

TEST_F(PlatformBuiltinsTest, VirtualKeysFillTheTableAndRefuseBadHandles) {
  // Each add answers handle i, one more than the record's index, until every record is used; the
  // next add then answers -1. Arguments are x, y, width, height and key, so the first record's
  // right is 1 + 30 = 31 and its bottom is 20 + 40 = 60.
  for (int32_t i = 1; i <= IO_VIRTUAL_BUTTON_COUNT; ++i) {
    ASSERT_EQ(CallReal("virtual_key_add", {Real(i), Real(20), Real(30), Real(40), Real(65)}), i);
  }
  EXPECT_EQ(CallReal("Vael_AddVirtualKey", {Real(0), Real(0), Real(1), Real(1), Real(65)}), -1);
  const IO_VirtualButton& first = g_IOVirtualButtons[0];
  EXPECT_EQ(first.flags, IO_VIRTUAL_BUTTON_IN_USE);
  EXPECT_EQ(first.right, 31);
  EXPECT_EQ(first.bottom, 60);
  EXPECT_EQ(first.key, 65);

  // Show and hide set and clear the visible flag while leaving in-use set; delete clears every
  // flag.
  CallRow("virtual_key_show", {Real(1)});
  EXPECT_EQ(first.flags, IO_VIRTUAL_BUTTON_IN_USE | IO_VIRTUAL_BUTTON_VISIBLE);
  CallRow("virtual_key_hide", {Real(1)});
  EXPECT_EQ(first.flags, IO_VIRTUAL_BUTTON_IN_USE);
  CallRow("virtual_key_delete", {Real(1)});
  EXPECT_EQ(first.flags, 0);
  // The freed record is the first free one again.
  EXPECT_EQ(CallReal("virtual_key_add", {Real(0), Real(0), Real(1), Real(1), Real(66)}), 1);

  for (const char* row : {"virtual_key_delete", "virtual_key_show", "virtual_key_hide"}) {
    // Handle 0 lies below the first handle that add gives out, and 129 lies above the full table's
    // handles; each row raises for both.
    for (double handle : {0.0, 129.0}) {
      SCOPED_TRACE(std::string(row) + " " + std::to_string(handle));
      EXPECT_NE(RaisedMessage([&] { CallRow(row, {Real(handle)}); })
                    .find("Illegal virtual key handle"),
                std::string::npos);
    }
  }
  // The refused calls changed nothing, so the last record is still in use.
  EXPECT_EQ(g_IOVirtualButtons[IO_VIRTUAL_BUTTON_COUNT - 1].flags, IO_VIRTUAL_BUTTON_IN_USE);
}

// A probe that always reports a connection.
bool Connected() { return true; }

TEST_F(PlatformBuiltinsTest, OsInfoGivesTheDeviceIdAndNetworkFollowsTheProbe) {
  // Answers the id of a new map, which is destroyed once it has been read.
  const int32_t map = int32_t(CallReal("os_get_info"));
  CDS_Map* info = DsMap_Get(map);
  ASSERT_NE(info, nullptr);
  // The machine's device id, when it has one.
  const std::string id = Platform_GetDeviceId();
  const bool has_id = id != PLATFORM_NO_DEVICE_ID;
  // Twelve keys, plus udid when the machine has a device id.
  EXPECT_EQ(info->Size(), has_id ? 13 : 12);
  // Answers the value stored under a key, or a zeroed RValue when the key is absent; the temporary
  // key string is freed after the lookup.
  auto value = [&](const char* name) {
    RValue key;
    RValue_InitString(&key, name);
    CDS_MapPair* pair = info->Find(&key);
    RValue_Free(&key);
    return pair != nullptr ? pair->value : RValue{};
  };
  if (has_id) {
    EXPECT_EQ(TextOf(value("udid")), id);
  }
  // The Direct3D 11 pointers and the adapter vendor id are present and read 0.
  for (const char* pointer : {"video_d3d11_device", "video_d3d11_context", "video_d3d11_swapchain",
                              "video_adapter_vendorid"}) {
    EXPECT_EQ(value(pointer).real, 0) << pointer;
  }
  EXPECT_EQ(value("is64bit").real, 1);
  DsMap_Destroy(map);
  PlatNetwork_SetProbe(Connected);
  EXPECT_EQ(CallReal("os_is_network_connected"), 1);
  PlatNetwork_SetProbe([] { return false; });
  EXPECT_EQ(CallReal("os_is_network_connected", {Real(1)}), 0);
  // Cleared so that later tests do not run with this probe.
  PlatNetwork_SetProbe(nullptr);
}

}  // namespace
