// Pixels of the whole back end on the headless OpenGL device: start-up,
// clears, primitives of both built-in 2D strides through the batch into
// the back buffer or a multisampled screen target, point-sampled textures,
// the alpha test, fog and the lit stride-36 shader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runner/base/memory_manager.h"
#include "runner/render/frame.h"
#include "runner/render/matrix.h"
#include "runner/render/transforms.h"
#include "runner/render/texture_read.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"
#include "tests/render/render_test_support.h"
#include "tests/support/runtime_test_support.h"

namespace {

using render_test::BackEndTest;
using render_test::Near;

constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFFFF0000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;

class BackEndPixelsTest : public BackEndTest {
 protected:
  // Two triangles of the stride-16 layout covering a rectangle.
  void Rect16(float left, float top, float right, float bottom, uint32_t colour, float z = 0.0f) {
    Vertex16* v =
        static_cast<Vertex16*>(GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, nullptr, 16, 6));
    v[0] = {left, top, z, colour};
    v[1] = {right, top, z, colour};
    v[2] = {left, bottom, z, colour};
    v[3] = {right, top, z, colour};
    v[4] = {right, bottom, z, colour};
    v[5] = {left, bottom, z, colour};
  }

  void Rect24(D3DTexture* texture, float left, float top, float right, float bottom,
              uint32_t colour) {
    Vertex24* v =
        static_cast<Vertex24*>(GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, texture, 24, 6));
    v[0] = {0, 0, colour, left, top, 0};
    v[1] = {1, 0, colour, right, top, 0};
    v[2] = {0, 1, colour, left, bottom, 0};
    v[3] = {1, 0, colour, right, top, 0};
    v[4] = {1, 1, colour, right, bottom, 0};
    v[5] = {0, 1, colour, left, bottom, 0};
  }

  // Draws one frame (cleared to black first) and presents it.
  template <typename Draw>
  void Frame(Draw draw) {
    ASSERT_TRUE(GR_D3D_BeginFrame());
    GR_D3D_Clear(kBlack, 1.0f, 0, 7);
    draw();
    ASSERT_TRUE(GR_D3D_PresentFrame(true));
  }
};

TEST_F(BackEndPixelsTest, StartUpOnTheSoftwareDevice) {
  render_test::ResetBackEnd();
  test_support::RecordingConsole debug(DebugOutputConsole);
  Start(0);
  EXPECT_NE(std::string::npos, debug.text.find("DirectX11: Using warp device\n")) << debug.text;
  EXPECT_EQ(kWidth, g_D3DDisplay.back_buffer_width);
  EXPECT_EQ(kWidth, g_D3DDisplay.render_width);
  EXPECT_NE(nullptr, WhiteTexture());
  EXPECT_EQ(1, WhiteTexture()->width);
  EXPECT_EQ(nullptr, g_ScreenTarget);  // frames go straight to the back buffer
  EXPECT_GE(g_MaxTextureSize, 2048);
}

TEST_F(BackEndPixelsTest, FullAndViewportClears) {
  Frame([] { GR_D3D_Clear(kRed, 1.0f, 0, 7); });
  EXPECT_EQ(kRed, BackBufferPixel(0, 0));
  EXPECT_EQ(kRed, BackBufferPixel(kWidth - 1, kHeight - 1));
  // Only the viewport's rectangle.
  Frame([] {
    GR_D3D_SetViewport(8, 4, 16, 8);
    GR_D3D_Clear(kGreen, 1.0f, 0, 7);
    GR_D3D_SetViewport(0, 0, kWidth, kHeight);
  });
  EXPECT_EQ(kGreen, BackBufferPixel(8, 4));
  EXPECT_EQ(kGreen, BackBufferPixel(23, 11));
  EXPECT_EQ(kBlack, BackBufferPixel(7, 4));
  EXPECT_EQ(kBlack, BackBufferPixel(24, 11));
  EXPECT_EQ(kBlack, BackBufferPixel(8, 12));
}

// Frames are drawn straight into the back buffer; with multisampling
// chosen, into a multisampled screen target resolved into it at present.
// The screen reads back the frame being drawn either way.
TEST_F(BackEndPixelsTest, BothStridesIntoTheBackBufferOrThroughAMultisampledScreenTarget) {
  for (int32_t samples : {0, 4}) {
    SCOPED_TRACE(samples);
    if (samples != 0) {
      if ((g_D3DDisplay.multisample_support & samples) == 0) {
        GTEST_SKIP() << "the renderer offers no 4x multisampling";
      }
      GR_D3D_SetAntialias(samples);
      ASSERT_TRUE(GR_D3D_ClearAndResetStates());
      ASSERT_NE(nullptr, g_ScreenTarget);
      ASSERT_NE(nullptr, g_ScreenTarget->objects);
      EXPECT_NE(0u, g_ScreenTarget->objects->flags & TEXTURE_OBJECTS_MULTISAMPLED);
    }
    uint32_t read[2] = {};
    Frame([this, &read] {
      Rect16(0, 0, 32, 48, kRed);
      Rect24(WhiteTexture(), 32, 0, 64, 24, kGreen);
      uint8_t* block = GR_D3D_ReadScreen(31, 23, 2, 1);
      ASSERT_NE(nullptr, block);
      std::memcpy(read, block, sizeof read);
      MM_Free(block);
    });
    EXPECT_EQ(kRed, read[0]);
    EXPECT_EQ(kGreen, read[1]);
    const std::vector<uint32_t> pixels = BackBuffer();
    EXPECT_EQ(kRed, pixels[0]);
    EXPECT_EQ(kRed, pixels[size_t(47) * kWidth + 31]);
    EXPECT_EQ(kGreen, pixels[32]);
    EXPECT_EQ(kGreen, pixels[size_t(23) * kWidth + 63]);
    EXPECT_EQ(kBlack, pixels[size_t(24) * kWidth + 63]);
  }
  GR_D3D_SetAntialias(0);
}

// The built-in constants reach the shader on every change, frame after
// frame, and again on the device made anew after a loss.
TEST_F(BackEndPixelsTest, MatrixChangesReachEveryFrameAndANewDevice) {
  Matrix identity, moved;
  Matrix_SetIdentity(&identity);
  Matrix_BuildTransform(&moved, 16, 8, 0, 0, 0, 0, 1, 1, 1);
  struct Step {
    const Matrix* world;
    bool lose_device_first;
    int32_t red_x, red_y;
  };
  const Step steps[] = {{&identity, false, 2, 2}, {&identity, false, 2, 2},
                        {&moved, false, 18, 10},  {&identity, false, 2, 2},
                        {&moved, false, 18, 10},  {&moved, true, 18, 10}};
  for (const Step& step : steps) {
    if (step.lose_device_first) {
      GR_D3D_RecreateDevice();
      ASSERT_NE(nullptr, g_D3DDisplay.device);
    }
    Frame([&] {
      GR_D3D_SetMatrix(MATRIX_WORLD, step.world);
      Rect16(0, 0, 8, 8, kRed);
      GR_D3D_FlushVerts();
      GR_D3D_SetMatrix(MATRIX_WORLD, &identity);
    });
    const std::vector<uint32_t> pixels = BackBuffer();
    EXPECT_EQ(kRed, pixels[size_t(step.red_y) * kWidth + size_t(step.red_x)]);
    const bool moved_away = step.red_x != 2;
    EXPECT_EQ(moved_away ? kBlack : kRed, pixels[size_t(2) * kWidth + 2]);
  }
}

// The frame's re-apply of the render-state cache hands over again what
// was changed behind it, and a new device gets its states bound again.
TEST_F(BackEndPixelsTest, TheFramesReapplyMendsStatesChangedBehindTheCache) {
  // Red at half alpha over black: about half red when blended.
  const auto red_drawn = [this] {
    Frame([this] {
      RenderState_ApplyAll(&g_RenderState);
      Rect16(0, 0, 16, 16, 0x800000FF);
    });
    return int32_t(BackBufferPixel(4, 4) & 0xFF);
  };
  RenderState_Set(&g_RenderState, RS_ALPHABLENDENABLE, 1);
  EXPECT_NEAR(0x80, red_drawn(), 2);
  EXPECT_NEAR(0x80, red_drawn(), 2);
  // Set on the state manager alone, as the end of the screen copy does.
  StateManager_SetRenderState(RS_ALPHABLENDENABLE, 0);
  EXPECT_NEAR(0x80, red_drawn(), 2);
  // Restored values saved before another hand-over are handed over again.
  StateManager_Save();
  RenderState_Set(&g_RenderState, RS_ALPHABLENDENABLE, 0);
  RenderState_ApplyAll(&g_RenderState);
  StateManager_Restore();
  EXPECT_EQ(0xFF, red_drawn());
  RenderState_Set(&g_RenderState, RS_ALPHABLENDENABLE, 1);
  EXPECT_NEAR(0x80, red_drawn(), 2);
  // A new device starts from its own defaults (no blending).
  GR_D3D_RecreateDevice();
  ASSERT_NE(nullptr, g_D3DDisplay.device);
  EXPECT_NEAR(0x80, red_drawn(), 2);
}

TEST_F(BackEndPixelsTest, PointSampledRawTextureKeepsItsQuadrants) {
  const uint32_t R = kRed, G = kGreen, B = kBlue, W = kWhite;
  const uint32_t pixels[16] = {R, R, G, G, R, R, G, G, B, B, W, W, B, B, W, W};
  uint8_t* block = static_cast<uint8_t*>(MM_Alloc(16 + sizeof pixels));
  const int32_t header[4] = {0x20574152, 4, 4, 0};
  std::memcpy(block, header, 16);
  std::memcpy(block + 16, pixels, sizeof pixels);
  const int32_t id = GR_Texture_CreateFromData(block, int32_t(16 + sizeof pixels), false);
  GR_D3D_SetTextureInterpolation(false);
  Frame([id, this] { Rect24(GR_Texture_GetD3DTexture(id), 8, 8, 16, 16, kWhite); });
  const std::vector<uint32_t> drawn = BackBuffer();
  for (int32_t y = 8; y < 16; ++y) {
    for (int32_t x = 8; x < 16; ++x) {
      const uint32_t expected = y < 12 ? (x < 12 ? R : G) : (x < 12 ? B : W);
      EXPECT_EQ(expected, drawn[size_t(y) * kWidth + x]) << x << "," << y;
    }
  }
  EXPECT_EQ(kBlack, drawn[size_t(16) * kWidth + 16]);
}

TEST_F(BackEndPixelsTest, AlphaTestPassesOnlyAlphaAboveTheReference) {
  RenderState_Set(&g_RenderState, RS_ALPHATESTENABLE, 1);
  RenderState_Set(&g_RenderState, RS_ALPHAREF, 128);
  RenderState_Set(&g_RenderState, RS_ALPHABLENDENABLE, 0);
  Frame([this] {
    Rect16(0, 0, 16, 16, 0x7F0000FF);
    Rect16(16, 0, 32, 16, 0x810000FF);
  });
  EXPECT_EQ(kBlack, BackBufferPixel(4, 4));
  EXPECT_EQ(0x810000FFu & 0x00FFFFFF, BackBufferPixel(20, 4) & 0x00FFFFFF);
}

TEST_F(BackEndPixelsTest, LinearFogOverViewDepth) {
  // The 2D view looks from z = -16000: a vertex at z = 0 lies 16000 deep.
  struct Row {
    int16_t start, end;
    uint32_t expected;
  };
  const Row rows[] = {{0, 16000, kRed}, {16000, 32000, kBlue}, {0, 32000, 0xFF7F0080}};
  for (const Row& row : rows) {
    GR_D3D_SetFog(true, kRed & 0xFFFFFF, row.start, row.end);
    Frame([this] { Rect16(0, 0, 8, 8, kBlue); });
    EXPECT_TRUE(Near(row.expected, BackBufferPixel(4, 4))) << row.start << ".." << row.end << ": "
                                                            << std::hex << BackBufferPixel(4, 4);
  }
}

TEST_F(BackEndPixelsTest, PointLightLightsOnlyWithinItsRange) {
  GR_D3D_SetLighting(true);
  Light_DefineAmbient(0x000000);
  struct Row {
    float range;
    uint32_t expected;
  };
  const Row rows[] = {{200.0f, 0xFF3264C8}, {50.0f, kBlack}};
  for (const Row& row : rows) {
    // The light 100 in front of a quad facing the viewer.
    Light_DefinePoint(1, 4.0f, 4.0f, -100.0f, row.range, 0xFFFFFF);
    Light_Enable(1, true);
    Frame([] {
      Vertex36* v =
          static_cast<Vertex36*>(GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_STRIP, nullptr, 36, 4));
      const uint32_t colour = 0xFF3264C8;
      v[0] = {0, 0, 0, 0, 0, -1, colour, 0, 0};
      v[1] = {8, 0, 0, 0, 0, -1, colour, 1, 0};
      v[2] = {0, 8, 0, 0, 0, -1, colour, 0, 1};
      v[3] = {8, 8, 0, 0, 0, -1, colour, 1, 1};
    });
    EXPECT_TRUE(Near(row.expected, BackBufferPixel(4, 4), 2))
        << "range " << row.range << ": " << std::hex << BackBufferPixel(4, 4);
  }
}

}  // namespace
