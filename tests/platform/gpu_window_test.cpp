// The OpenGL device on an SDL window, under a private Xvfb server that the
// test starts and stops.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/platform/gpu_test_support.h"
#include "tests/platform/xvfb_server.h"

namespace {

using test_support::XvfbServer;

class GpuWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (server_.display().empty()) {
      // CI installs Xvfb, so there a missing server is a failure.
      const char* required = std::getenv("RUNNER_REQUIRE_DISPLAY");
      if (required != nullptr && std::strcmp(required, "1") == 0) {
        FAIL() << "Xvfb could not be started and RUNNER_REQUIRE_DISPLAY=1";
      }
      GTEST_SKIP() << "Xvfb could not be started; no display server";
    }
    setenv("DISPLAY", server_.display().c_str(), 1);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    sdl_ = true;
    window_ = SDL_CreateWindow("gpu", 0, 0, 320, 200, SDL_WINDOW_OPENGL);
    ASSERT_NE(nullptr, window_) << SDL_GetError();
  }

  void TearDown() override {
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (sdl_) SDL_Quit();
  }

  XvfbServer server_;
  bool sdl_ = false;
  SDL_Window* window_ = nullptr;
};

TEST_F(GpuWindowTest, PresentsAFrame) {
  IGpuDevice* device = nullptr;
  GpuBackend backend = {GPU_BACKEND_GL_WINDOW, window_};
  if (Gpu_Failed(Gpu_CreateDevice(backend, GPU_DRIVER_HARDWARE, &device))) {
    ASSERT_EQ(GPU_OK, Gpu_CreateDevice(backend, GPU_DRIVER_SOFTWARE, &device));
  }
  gpu_test::Scene scene(device);

  GpuOutputDesc output;
  ASSERT_EQ(GPU_OK, device->GetOutputDesc(0, &output));
  EXPECT_EQ(1280, output.right - output.left);
  EXPECT_EQ(720, output.bottom - output.top);
  EXPECT_EQ(32, output.bitsPerPixel);  // a 24-bit desktop of four bytes a pixel

  GpuSwapChain* chain = nullptr;
  ASSERT_EQ(GPU_OK, device->CreateSwapChain({window_, 160, 100, false}, &chain));
  GpuTexture* backBuffer = nullptr;
  ASSERT_EQ(GPU_OK, device->GetSwapChainBuffer(chain, &backBuffer));
  scene.Target(backBuffer);
  scene.Viewport(160, 100);
  scene.Clear(gpu_test::kBlack);
  scene.DrawQuad(0, 0, 80, 50, gpu_test::kGreen);
  EXPECT_EQ(gpu_test::kGreen, scene.Pixel(backBuffer, 0, 0));
  EXPECT_EQ(GPU_OK, device->Present(chain, 1));
  EXPECT_EQ(GPU_OK, device->Present(chain, 0));
  // Xvfb has no vertical blank to wait for.
  int32_t index = 0;
  EXPECT_EQ(GPU_ERROR_UNSUPPORTED, device->GetContainingOutput(chain, &index));
  device->Release(backBuffer);
  device->Release(chain);
}

}  // namespace
