// The device's life: no device at all (the null backend), a device lost at
// present and made again, one report per loss, the desktop-depth check,
// the render size and anti-aliasing levels, and the display reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/gpu/recording/gpu_fault_device.h"
#include "runner/render/frame.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"
#include "tests/render/render_test_support.h"
#include "tests/support/runtime_test_support.h"

namespace {

using render_test::BackEndTest;
using render_test::CallLog;
using render_test::CallLogEntries;
using render_test::IndexOf;
using test_support::RecordingConsole;

// Red sits in the low byte and alpha in the high byte, the order BackBufferPixel reads return.
constexpr uint32_t kRed = 0xFF0000FF;

void RedSquare() {
  // Four 16-byte vertices form an untextured strip covering (0,0)-(8,8), so pixel (4,4) lies
  // inside it.
  Vertex16* v = static_cast<Vertex16*>(GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_STRIP, nullptr, 16, 4));
  v[0] = {0, 0, 0, kRed};
  v[1] = {8, 0, 0, kRed};
  v[2] = {0, 8, 0, kRed};
  v[3] = {8, 8, 0, kRed};
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The search resumes one past each match, so overlapping matches are counted too.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(NullBackendTest, FramesRunAndNothingIsDrawn) {
  RecordingConsole output(OutputConsole);
  // Init succeeds even though no device is made.
  ASSERT_TRUE(GR_D3D_Init({GPU_BACKEND_NULL, nullptr}, 64, 48, 0));
  EXPECT_EQ(nullptr, g_D3DDisplay.device);
  // The failed creation is reported once, in the box (here the console).
  EXPECT_EQ(1u, Count(output.text, "Win32 function failed: HRESULT: 0x887a0004"));
  EXPECT_NE(std::string::npos, output.text.find("at line 230 in file \\Graphics_DisplayM"));
  for (int32_t frame = 0; frame < 3; ++frame) {
    // Without a device, BeginFrame and PresentFrame report false. Clearing, drawing and flushing
    // are still accepted without effect.
    EXPECT_FALSE(GR_D3D_BeginFrame());
    GR_D3D_Clear(kRed, 1.0f, 0, 7);
    RedSquare();
    GR_D3D_FlushVerts();
    EXPECT_FALSE(GR_D3D_PresentFrame(true));
  }
  EXPECT_EQ(0, g_VertexBatch.draws);
  // The back end is reset so that later tests do not start on the null device.
  render_test::ResetBackEnd();
}

class DeviceLossTest : public BackEndTest {
 protected:
  void SetUp() override {
    // The wrapper is installed before Start, so every device the back end makes is wrapped in a
    // fault layer inside a call log. Only the first device's fault layer is kept, so injected
    // failures hit the first device and its replacement runs clean.
    render_test::Wrapper() = [this](IGpuDevice* inner) -> IGpuDevice* {
      ++made_;
      log_->calls.push_back("new device");
      GpuFaultDevice* fault = new GpuFaultDevice(inner);
      if (made_ == 1) fault_ = fault;
      return new CallLog(fault, log_);
    };
    Start(0);
  }

  void Frame() {
    ASSERT_TRUE(GR_D3D_BeginFrame());
    RedSquare();
    ASSERT_TRUE(GR_D3D_PresentFrame(true));
  }

  int32_t made_ = 0;
  GpuFaultDevice* fault_ = nullptr;
  std::shared_ptr<CallLogEntries> log_ = std::make_shared<CallLogEntries>();
};

TEST_F(DeviceLossTest, DeviceRemovedAtPresentIsMadeAgainInOrder) {
  fault_->InjectFailure("Present", GPU_ERROR_DEVICE_REMOVED, 0);
  // Clearing the log makes the indexes below count only this frame's calls.
  log_->calls.clear();
  Frame();
  const std::vector<std::string>& calls = log_->calls;
  const int32_t present = IndexOf(calls, "Present");
  // Each search starts at the previous match, so the checks below fix the order: present, unbind,
  // destroy, make, swap chain, shaders.
  const int32_t unbound = IndexOf(calls, "ClearState", present);
  const int32_t gone = IndexOf(calls, "~device", present);
  const int32_t made = IndexOf(calls, "new device", present);
  const int32_t chain = IndexOf(calls, "CreateSwapChain", made);
  const int32_t shaders = IndexOf(calls, "CreateVertexShader", chain);
  ASSERT_GE(present, 0);
  EXPECT_LT(present, unbound);
  EXPECT_LT(unbound, gone);
  EXPECT_LT(gone, made);
  EXPECT_LT(made, chain);
  EXPECT_LT(chain, shaders);
  // Exactly one replacement device was made.
  EXPECT_EQ(2, made_);
  // The next frame draws on the new device.
  Frame();
  EXPECT_EQ(kRed, BackBufferPixel(4, 4));
}

// A dirty state group is made and bound again only when its description
// changed, the device's states were marked all unknown, or its last making
// failed (each failure reported).
TEST_F(DeviceLossTest, StatesAreMadeAgainOnlyWhenTheDeviceMayHoldOthers) {
  RecordingConsole output(OutputConsole);
  Frame();
  // The lambda returns how many blend states one change, draw and flush created.
  const auto blend_states_made = [this](void (*change)()) {
    log_->calls.clear();
    change();
    RedSquare();
    GR_D3D_FlushVerts();
    return std::count(log_->calls.begin(), log_->calls.end(), "CreateBlendState");
  };
  const auto same = [] {
    // Setting the current value leaves the description unchanged.
    StateManager_SetRenderState(RS_ALPHABLENDENABLE, g_StateManager.values.blend_enable);
  };
  const auto other = [] {
    StateManager_SetRenderState(RS_ALPHABLENDENABLE, !g_StateManager.values.blend_enable);
  };
  EXPECT_EQ(0, blend_states_made(same));
  EXPECT_EQ(1, blend_states_made(other));
  // Marking everything dirty forces a new blend state even for an unchanged description.
  EXPECT_EQ(1, blend_states_made(StateManager_MarkAllDirty));
  EXPECT_EQ(0, blend_states_made(same));
  fault_->InjectFailure("CreateBlendState", GPU_ERROR_INVALID_ARG, 0);
  // The failed creation still counts as a call, and it is reported once.
  EXPECT_EQ(1, blend_states_made(other));
  EXPECT_EQ(1u, Count(output.text, "Call: GR_D3D_Device->CreateBlendState"));
  // Back to the description bound before the failure: the device holds none.
  EXPECT_EQ(1, blend_states_made(other));
  EXPECT_EQ(0, blend_states_made(same));
  // The later creation succeeded, so no second report appears.
  EXPECT_EQ(1u, Count(output.text, "Call: GR_D3D_Device->CreateBlendState"));
}

TEST_F(DeviceLossTest, ALossIsReportedOncePerDevice) {
  RecordingConsole debug(DebugOutputConsole);
  RecordingConsole output(OutputConsole);
  // The failure is planted in MapBuffer on the first device.
  fault_->InjectFailure("MapBuffer", GPU_ERROR_DEVICE_REMOVED, 0);
  ASSERT_TRUE(GR_D3D_BeginFrame());
  // The three flushes all meet the lost device, but only one report appears.
  for (int32_t i = 0; i < 3; ++i) {
    RedSquare();
    GR_D3D_FlushVerts();
  }
  ASSERT_TRUE(GR_D3D_PresentFrame(true));  // the lost device is made again here
  EXPECT_EQ(1u, Count(debug.text, "Win32 function failed"));
  EXPECT_NE(std::string::npos, debug.text.find("Call: GR_D3D_Context->Map"));
  EXPECT_NE(std::string::npos, debug.text.find("\nDevice lost - reason: 0x887a0005\n"));
  EXPECT_EQ(std::string::npos, output.text.find("Win32 function failed"));  // no box
  // The flag is cleared once the device is remade, so a later loss is reported again.
  EXPECT_FALSE(g_D3DDisplay.device_lost_reported);
  Frame();
  EXPECT_EQ(kRed, BackBufferPixel(4, 4));
  // A frame on the new device adds no report.
  EXPECT_EQ(1u, Count(debug.text, "Win32 function failed"));
}

class DisplayTest : public BackEndTest {
 protected:
  // Each test starts the back end itself, after installing what it needs.
  void SetUp() override {}

  // The desktop is 1920 x 1080 at 60 Hz with whatever depth the test chose.
  static bool Desktop(DisplayMode* mode) {
    *mode = {1920, 1080, depth_, 60};
    return true;
  }
  static void Place(int32_t x, int32_t y, int32_t width, int32_t height) {
    placed_ = {x, y, width, height};
  }
  static int32_t Box(const char* text) {
    boxes_ += text;
    return 1;
  }

  void InstallDisplay(int32_t depth) {
    depth_ = depth;
    placed_ = {-1, -1, -1, -1};
    boxes_.clear();
    g_DisplayServices.desktop_mode = Desktop;
    g_DisplayServices.place_window = Place;
    g_DisplayServices.message_box = Box;
  }

  static inline int32_t depth_ = 32;
  static inline GpuRect placed_ = {};
  static inline std::string boxes_;
};

TEST_F(DisplayTest, DesktopDepthMustBe16Or32) {
  const int32_t depths[] = {16, 32, 24};
  for (int32_t depth : depths) {
    InstallDisplay(depth);
    GR_D3D_SetDeviceFactory(render_test::HeadlessFactory);
    const bool started = GR_D3D_Init({GPU_BACKEND_GL_HEADLESS, nullptr}, 64, 48, 0);
    // Depths 16 and 32 start, while 24 fails and shows the message at the very start of the box
    // text.
    EXPECT_EQ(depth != 24, started) << depth;
    EXPECT_EQ(depth == 24, boxes_.find("This program requires 16-bit (High Color) or 32-bit "
                                       "(Full Color) mode.") == 0)
        << depth;
    render_test::ResetBackEnd();
  }
}

TEST_F(DisplayTest, RenderSizeAndAntialiasLevels) {
  Start(0);
  // A width of 1000 is held to the back buffer, while a height of 20 is kept.
  GR_D3D_SetRenderSize(1000, 20);
  int32_t width = 0;
  int32_t height = 0;
  GR_D3D_GetRenderSize(&width, &height);
  EXPECT_EQ(kWidth, width);  // clamped to the back buffer
  EXPECT_EQ(20, height);
  EXPECT_EQ(20, g_D3DDisplay.viewport[3]);
  // Poking the viewport shows whether the repeated call touches it.
  g_D3DDisplay.viewport[3] = 7;
  GR_D3D_SetRenderSize(kWidth, 20);  // the same size again: nothing
  EXPECT_EQ(7, g_D3DDisplay.viewport[3]);

  struct Row {
    int32_t support, level, chosen;
  };
  // The cases are these: with support 2|4, level 3 is kept, levels 8 and 0 give 0, and with no
  // support level 4 gives 0.
  const Row rows[] = {{2 | 4, 3, 3}, {2 | 4, 8, 0}, {2 | 4, 0, 0}, {0, 4, 0}};
  for (const Row& row : rows) {
    g_D3DDisplay.multisample_support = row.support;
    GR_D3D_SetAntialias(row.level);
    EXPECT_EQ(row.chosen, g_D3DDisplay.multisample_level) << row.level;
  }
  // The level is put back so that later tests are not multisampled.
  g_D3DDisplay.multisample_level = 0;
}

TEST_F(DisplayTest, DisplayResetAppliesTheRequestedSize) {
  InstallDisplay(32);
  Start(0);
  RecordingConsole debug(DebugOutputConsole);
  g_D3DDisplay.requested_width = 32;
  g_D3DDisplay.requested_height = 24;
  // Setting the flag lets the reset show that it clears it.
  g_DisplayTiming.sleep_fallback = true;
  EXPECT_TRUE(GR_D3D_ClearAndResetStates());
  EXPECT_NE(std::string::npos, debug.text.find("Resizing swap chain...\n"));
  // The notice is a line of its own: what the log gets next starts a line.
  EXPECT_NE(std::string::npos, debug.text.find("Resizing window...\n")) << debug.text;
  EXPECT_FALSE(g_DisplayTiming.sleep_fallback);
  EXPECT_EQ(32, g_D3DDisplay.current_width);
  EXPECT_EQ(24, g_D3DDisplay.back_buffer_height);
  // The request is marked as spent once it is applied.
  EXPECT_EQ(-1, g_D3DDisplay.requested_width);
  int32_t width = 0;
  int32_t height = 0;
  GR_D3D_GetRenderSize(&width, &height);
  EXPECT_EQ(32, width);
  // The window is centred on the 1920 x 1080 desktop.
  EXPECT_EQ((1920 - 32) / 2, placed_.left);
  // The offsets are (1920 - 32) / 2 = 944 and (1080 - 24) / 2 = 528.
  EXPECT_EQ((1080 - 24) / 2, placed_.top);
  // Place got a width, which is stored in the rect's right field.
  EXPECT_EQ(32, placed_.right);
  // Frames draw at the new size.
  ASSERT_TRUE(GR_D3D_BeginFrame());
  GR_D3D_Clear(kRed, 1.0f, 0, 7);
  ASSERT_TRUE(GR_D3D_PresentFrame(true));
  uint32_t pixel = 0;
  // The bottom-right pixel of a 32 x 24 buffer is read; a red value shows the clear reached the
  // new size.
  ASSERT_EQ(GPU_OK, g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer, {31, 23, 32, 24},
                                                     &pixel));
  EXPECT_EQ(kRed, pixel);
}

}  // namespace
