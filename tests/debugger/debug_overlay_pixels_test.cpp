// The debug overlay on the headless OpenGL device: with the bars shown,
// the frame's "Total" bar lies at the left edge from y 10 to 20, scaled
// so a frame at 15 frames per second spans the width, under the
// frame-rate line; fps_real reads the rate the overlay measured.
#include <gtest/gtest.h>

#include "runner/core/foundation/variable_builtin.h"
#include "runner/debugger/debug_font.h"
#include "runner/debugger/debug_overlay.h"
#include "runner/render/builtin_images.h"
#include "runner/render/debug_overlay_bars.h"
#include "runner/world/rooms/variables_game.h"
#include "tests/render/render_test_support.h"
#include "tests/support/collected_test.h"

namespace {

using render_test::Near;

int64_t g_time = 0;
int64_t FakeNow() { return g_time; }

constexpr uint32_t kBlack = 0xFF000000;

class DebugOverlayPixelsTest : public test_support::CollectedTest {
 protected:
  static constexpr int32_t kWidth = 64;
  static constexpr int32_t kHeight = 48;

  void SetUp() override {
    CollectedTest::SetUp();
    GR_D3D_SetBuiltinTextureTable(g_BuiltinImageTable, g_BuiltinImageTableSize);
    GR_D3D_SetDeviceFactory(render_test::HeadlessFactory);
    ASSERT_TRUE(GR_D3D_Init({GPU_BACKEND_GL_HEADLESS, nullptr}, kWidth, kHeight, 0));
    ASSERT_NE(nullptr, g_D3DDisplay.device) << "no OpenGL 3.3 device through EGL";
    DebugOverlay_SetClock(FakeNow);
    g_time = 0;
  }
  void TearDown() override {
    render_test::ResetBackEnd();
    GR_D3D_SetBuiltinTextureTable(nullptr, 0);
    CollectedTest::TearDown();
  }

  // One frame of the given length, cleared to black unless told.
  void Frame(int64_t micros, uint32_t clear = kBlack) {
    ASSERT_TRUE(GR_D3D_BeginFrame());
    GR_D3D_Clear(clear, 1.0f, 0, 7);
    g_time += micros;
    ASSERT_TRUE(GR_D3D_PresentFrame(true));
  }

  uint32_t Pixel(int32_t x, int32_t y) {
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    EXPECT_EQ(GPU_OK, g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer,
                                                       {0, 0, kWidth, kHeight}, pixels.data()));
    return pixels[size_t(y) * kWidth + x];
  }

  // White text pixels in the rows of the frame-rate line.
  int32_t TextPixels() {
    int32_t white = 0;
    for (int32_t y = 0; y < 9; ++y) {
      for (int32_t x = 1; x < kWidth; ++x) white += Pixel(x, y) == 0xFFFFFFFF;
    }
    return white;
  }
};

TEST_F(DebugOverlayPixelsTest, TotalBarAtTheLeftEdge) {
  DebugOverlayFlags = DEBUG_OVERLAY_SHOWN;
  // Half the scale: the bar ends in the middle of the window.
  Frame(33333);
  EXPECT_TRUE(Near(Pixel(2, 15), DEBUG_BAR_TOTAL)) << std::hex << Pixel(2, 15);
  EXPECT_TRUE(Near(Pixel(30, 11), DEBUG_BAR_TOTAL)) << std::hex << Pixel(30, 11);
  EXPECT_EQ(Pixel(40, 15), kBlack);
  EXPECT_EQ(Pixel(2, 21), kBlack);
  EXPECT_GT(TextPixels(), 0);
  EXPECT_NEAR(DebugOverlay_FrameRate(), 30.0f, 0.01f);
}

TEST_F(DebugOverlayPixelsTest, NothingDrawnWithoutTheFlag) {
  Frame(33333);
  for (int32_t y = 0; y < 22; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) ASSERT_EQ(Pixel(x, y), kBlack) << x << "," << y;
  }
  EXPECT_NEAR(DebugOverlay_FrameRate(), 30.0f, 0.01f);
}

// The menu's panel darkens the top 100 pixels: all of this window.
TEST_F(DebugOverlayPixelsTest, MenuPanel) {
  DebugOverlayFlags = DEBUG_OVERLAY_MENU | DEBUG_OVERLAY_UNLOCKED;
  Frame(1000, 0xFFFFFFFF);
  // About a quarter of the white left, in each colour channel.
  EXPECT_TRUE(Near(Pixel(60, 44) & 0xFFFFFF, 0x404040, 4)) << std::hex << Pixel(60, 44);
}

TEST_F(DebugOverlayPixelsTest, FpsRealReadsTheOverlaysRate) {
  Frame(20000);
  Variable_BuiltIn_Init();
  RValue out;
  RValue_SetUndefined(&out);
  ASSERT_TRUE(Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find("fps_real"), 0, &out));
  EXPECT_NEAR(RValue_ToReal(&out), 50.0, 0.001);
  Variable_BuiltIn_Clear();
}

}  // namespace

namespace {

// The overlay lets go of the font's texture when the display shuts down
// (the next start empties the texture table), and the next display start
// fetches it again, so the frame-rate line draws as before.
TEST_F(DebugOverlayPixelsTest, TheFontGoesWithTheDisplayAndComesBackWithIt) {
  ASSERT_NE(DebugFont_Texture(), nullptr);
  GR_D3D_Release();
  EXPECT_EQ(DebugFont_Texture(), nullptr);
  ASSERT_TRUE(GR_D3D_Init({GPU_BACKEND_GL_HEADLESS, nullptr}, kWidth, kHeight, 0));
  ASSERT_NE(DebugFont_Texture(), nullptr);
  DebugOverlayFlags = DEBUG_OVERLAY_SHOWN;
  Frame(33333);
  EXPECT_GT(TextPixels(), 0);
}

}  // namespace
