// The visible virtual buttons drawn as white rectangles: placed through the
// GUI size onto the letterboxed application surface, six vertices each,
// after the frame's other drawing.
#include "runner/views/screen/virtual_buttons_draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gpu/recording/gpu_recording_device.h"
#include "runner/input/devices/virtual_buttons.h"
#include "runner/render/display.h"
#include "runner/render/vertex_batch.h"
#include "runner/views/screen/draw_frame.h"
#include "tests/render/render_test_support.h"
#include "tests/support/runtime_reset.h"

namespace {

class VirtualButtonsDrawTest : public render_test::BackEndTest {
 protected:
  void SetUp() override {
    render_test::Wrapper() = [this](IGpuDevice* inner) {
      recording_ = new GpuRecordingDevice(inner);
      return recording_;
    };
    Start(0);
    IO_ResetVirtualButtons();
  }
  void TearDown() override {
    IO_ResetVirtualButtons();
    g_FramePass = FramePassState{};
    g_D3DDisplay.keep_aspect = false;
    BackEndTest::TearDown();
    Runtime_ResetForTests();
  }

  static void Add(int32_t x, int32_t y, int32_t width, int32_t height, int16_t flags) {
    IO_VirtualButton* b = IO_AllocVirtualButton();
    *b = {flags, b->index, x, y, x + width, y + height, width, height, 0, 0, 65, 0};
  }

  // Corners (x, y) of the drawn vertices, in order.
  std::vector<std::pair<float, float>> Drawn() {
    GR_D3D_FlushVerts();
    std::vector<std::pair<float, float>> corners;
    for (const GpuDrawRecord& draw : recording_->Draws()) {
      for (size_t at = 0; at + sizeof(Vertex24) <= draw.vertices.size(); at += sizeof(Vertex24)) {
        Vertex24 v;
        std::memcpy(&v, draw.vertices.data() + at, sizeof v);
        EXPECT_EQ(v.colour, 0xFFFFFFFFu);
        EXPECT_EQ(v.z, 0.5f);
        corners.emplace_back(v.x, v.y);
      }
    }
    return corners;
  }

  GpuRecordingDevice* recording_ = nullptr;
};

TEST_F(VirtualButtonsDrawTest, OnlyVisibleButtonsAreDrawn) {
  Add(0, 0, 10, 10, IO_VIRTUAL_BUTTON_IN_USE);
  recording_->ClearDraws();
  IO_DrawVirtualButtons();
  EXPECT_TRUE(Drawn().empty());
}

// A 32 x 48 surface kept in aspect in the 64 x 48 window: 16-pixel bars
// left and right. The GUI is 32 x 24, so GUI units are 1 x 2 pixels.
TEST_F(VirtualButtonsDrawTest, CornersFollowTheGuiAndTheLetterbox) {
  g_FramePass.app_width = 32;
  g_FramePass.app_height = 48;
  g_FramePass.app_in_use = true;
  g_D3DDisplay.keep_aspect = true;
  g_FramePass.gui_width = 32;
  g_FramePass.gui_height = 24;
  Add(4, 2, 8, 6, IO_VIRTUAL_BUTTON_IN_USE | IO_VIRTUAL_BUTTON_VISIBLE);
  Add(0, 0, 1, 1, IO_VIRTUAL_BUTTON_IN_USE);
  recording_->ClearDraws();
  IO_DrawVirtualButtons();
  const std::vector<std::pair<float, float>> expected = {
      {20, 4}, {28, 4}, {28, 16}, {28, 16}, {20, 16}, {20, 4}};
  EXPECT_EQ(Drawn(), expected);
}

// Without a GUI size the window's size is the reference.
TEST_F(VirtualButtonsDrawTest, WithoutAGuiSizeTheWindowIsTheReference) {
  Add(8, 4, 8, 4, IO_VIRTUAL_BUTTON_IN_USE | IO_VIRTUAL_BUTTON_VISIBLE);
  recording_->ClearDraws();
  IO_DrawVirtualButtons();
  const std::vector<std::pair<float, float>> expected = {
      {8, 4}, {16, 4}, {16, 8}, {16, 8}, {8, 8}, {8, 4}};
  EXPECT_EQ(Drawn(), expected);
}

// A visible button in any record of the table is drawn.
TEST_F(VirtualButtonsDrawTest, AVisibleButtonInAnyRecordIsDrawn) {
  const std::vector<std::pair<float, float>> expected = {
      {8, 4}, {16, 4}, {16, 8}, {16, 8}, {8, 8}, {8, 4}};
  for (int32_t record : {0, 6, 7, 8, 15, 120, 127}) {
    IO_ResetVirtualButtons();
    g_IOVirtualButtons[record] = {IO_VIRTUAL_BUTTON_IN_USE | IO_VIRTUAL_BUTTON_VISIBLE,
                                  int16_t(record), 8, 4, 16, 8, 8, 4, 0, 0, 65, 0};
    recording_->ClearDraws();
    IO_DrawVirtualButtons();
    EXPECT_EQ(Drawn(), expected) << record;
  }
}

}  // namespace
