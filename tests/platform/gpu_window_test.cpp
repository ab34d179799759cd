// The OpenGL device on an SDL window, under a private Xvfb server that the
// test starts and stops.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
// After gtest, whose names Xlib's macros (None, Bool) would replace.
#include <SDL2/SDL_syswm.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <vector>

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
    // As the game's window asks: a framebuffer with depth and stencil.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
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

// A chain of another size than the window keeps its back buffer as a
// texture, which presenting stretches over the window.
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

// A chain of the window's size draws straight into the window's own
// framebuffer. Drawn there, pictures come out as in any texture: a rendered
// texture right way up, viewports and scissors from the top-left corner,
// clockwise faces in front, clears where they are asked for; read back top
// row first. The window itself is never sampled.
TEST_F(GpuWindowTest, AChainOfTheWindowsSizeDrawsIntoTheWindow) {
  using gpu_test::kBlack;
  using gpu_test::kBlue;
  using gpu_test::kGreen;
  using gpu_test::kRed;
  using gpu_test::kWhite;
  IGpuDevice* device = nullptr;
  GpuBackend backend = {GPU_BACKEND_GL_WINDOW, window_};
  if (Gpu_Failed(Gpu_CreateDevice(backend, GPU_DRIVER_HARDWARE, &device))) {
    ASSERT_EQ(GPU_OK, Gpu_CreateDevice(backend, GPU_DRIVER_SOFTWARE, &device));
  }
  gpu_test::Scene scene(device);
  GpuSwapChain* chain = nullptr;
  ASSERT_EQ(GPU_OK, device->CreateSwapChain({window_, 320, 200, false}, &chain));
  GpuTexture* window = nullptr;
  ASSERT_EQ(GPU_OK, device->GetSwapChainBuffer(chain, &window));
  GpuView* sampled = nullptr;
  EXPECT_EQ(GPU_ERROR_INVALID_ARG, device->CreateShaderResourceView(window, &sampled));
  GpuView* windowView = nullptr;
  ASSERT_EQ(GPU_OK, device->CreateRenderTargetView(window, &windowView));

  // A 2 x 2 picture, red at its top left, drawn over the window's top-left
  // quarter.
  GpuTexture* picture = scene.MakeTarget(2, 2);
  scene.Viewport(2, 2);
  scene.Clear(kBlack);
  scene.DrawQuad(0, 0, 1, 1, kRed);
  const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  EXPECT_EQ(GPU_OK, device->ClearRenderTarget(windowView, blue));  // not bound
  scene.Target(window);
  scene.Viewport(320, 200);
  scene.UseTexture(picture);
  scene.DrawQuad(0, 0, 160, 100, kWhite);
  EXPECT_EQ(kRed, scene.Pixel(window, 10, 10));
  EXPECT_EQ(kBlack, scene.Pixel(window, 150, 90));
  EXPECT_EQ(kBlue, scene.Pixel(window, 319, 199));

  // A viewport and a scissor rectangle away from the corner.
  scene.UseTexture(scene.white());
  device->SetViewport({200.0f, 150.0f, 100.0f, 40.0f, 0.0f, 1.0f});
  GpuRasterizerState* scissored = nullptr;
  ASSERT_EQ(GPU_OK,
            device->CreateRasterizerState({GPU_FILL_SOLID, GPU_CULL_NONE, true}, &scissored));
  scene.Keep(scissored);
  device->SetRasterizerState(scissored);
  device->SetScissorRect({200, 150, 250, 170});
  const gpu_test::Vertex cover[6] = {
      {0, 0, kGreen, -1, 1, 0}, {0, 0, kGreen, 1, 1, 0},  {0, 0, kGreen, -1, -1, 0},
      {0, 0, kGreen, 1, 1, 0},  {0, 0, kGreen, 1, -1, 0}, {0, 0, kGreen, -1, -1, 0}};
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  GpuBuffer* transform = nullptr;
  ASSERT_EQ(GPU_OK,
            device->CreateBuffer({64, GPU_BUFFER_CONSTANT, GPU_USAGE_DEFAULT}, &transform));
  scene.Keep(transform);
  ASSERT_EQ(GPU_OK, device->UpdateBuffer(transform, 0, sizeof identity, identity));
  device->SetVertexConstantBuffer(0, transform);
  scene.DrawVertices(cover, 6);
  const std::vector<uint32_t> drawn = scene.Read(window, {195, 145, 255, 175});
  for (int32_t y = 145; y < 175; ++y) {
    for (int32_t x = 195; x < 255; ++x) {
      const bool inside = x >= 200 && x < 250 && y >= 150 && y < 170;
      EXPECT_EQ(inside ? kGreen : kBlue, drawn[size_t((y - 145) * 60 + (x - 195))])
          << "at " << x << "," << y;
    }
  }

  // Top-left, top-right, bottom-left: clockwise on screen, in front.
  scene.Bind();
  scene.Viewport(320, 200);
  for (GpuCull cull : {GPU_CULL_BACK, GPU_CULL_FRONT}) {
    GpuRasterizerState* state = nullptr;
    ASSERT_EQ(GPU_OK, device->CreateRasterizerState({GPU_FILL_SOLID, cull, false}, &state));
    scene.Keep(state);
    device->SetRasterizerState(state);
    const uint32_t colour = cull == GPU_CULL_BACK ? kGreen : kRed;
    const gpu_test::Vertex clockwise[3] = {
        {0, 0, colour, 0, 120, 0}, {0, 0, colour, 40, 120, 0}, {0, 0, colour, 0, 160, 0}};
    scene.DrawVertices(clockwise, 3);
  }
  EXPECT_EQ(kGreen, scene.Pixel(window, 2, 122));

  // A texture of the window's size copied over it lands right way up too,
  // and so does the window copied into a texture.
  GpuRasterizerState* unscissored = nullptr;
  ASSERT_EQ(GPU_OK,
            device->CreateRasterizerState({GPU_FILL_SOLID, GPU_CULL_NONE, false}, &unscissored));
  device->SetRasterizerState(scene.Keep(unscissored));
  GpuTexture* whole = scene.MakeTarget(320, 200);
  scene.Viewport(320, 200);
  scene.Clear(kBlack);
  scene.DrawQuad(0, 0, 10, 10, kRed);
  ASSERT_EQ(GPU_OK, device->CopyTexture(window, whole));
  EXPECT_EQ(kRed, scene.Pixel(window, 5, 5));
  EXPECT_EQ(kBlack, scene.Pixel(window, 5, 195));
  EXPECT_EQ(kBlack, scene.Pixel(window, 315, 195));
  GpuTexture* back = scene.MakeTarget(320, 200);
  ASSERT_EQ(GPU_OK, device->CopyTexture(back, window));
  EXPECT_EQ(kRed, scene.Pixel(back, 5, 5));
  EXPECT_EQ(kBlack, scene.Pixel(back, 5, 195));
  EXPECT_EQ(kBlack, scene.Pixel(back, 315, 195));
  EXPECT_EQ(GPU_ERROR_INVALID_ARG, device->CopyTexture(window, window));

  EXPECT_EQ(GPU_OK, device->Present(chain, 0));
  device->Release(windowView);
  device->Release(window);
  device->Release(chain);
}

// The chain's depth-stencil buffer goes with its back buffer: the window's
// own for a chain of the window's size, a texture for another size. Bound
// with the back buffer, a square counted into the stencil clips what is
// drawn after it, and a clear sets the stencil back.
TEST_F(GpuWindowTest, TheChainsDepthStencilBufferClipsWhatIsDrawnIntoIt) {
  using gpu_test::kBlack;
  using gpu_test::kGreen;
  using gpu_test::kRed;
  IGpuDevice* device = nullptr;
  GpuBackend backend = {GPU_BACKEND_GL_WINDOW, window_};
  if (Gpu_Failed(Gpu_CreateDevice(backend, GPU_DRIVER_HARDWARE, &device))) {
    ASSERT_EQ(GPU_OK, Gpu_CreateDevice(backend, GPU_DRIVER_SOFTWARE, &device));
  }
  gpu_test::Scene scene(device);
  const GpuStencilFace keep = {GPU_STENCIL_KEEP, GPU_STENCIL_KEEP, GPU_STENCIL_KEEP,
                               GPU_COMPARE_ALWAYS};
  GpuStencilFace mark = keep;
  mark.pass = GPU_STENCIL_INCR;
  GpuStencilFace inside = keep;
  inside.func = GPU_COMPARE_EQUAL;
  GpuDepthStencilState* marking = nullptr;
  GpuDepthStencilState* clipped = nullptr;
  ASSERT_EQ(GPU_OK, device->CreateDepthStencilState(
                        {false, false, GPU_COMPARE_ALWAYS, true, 0xFF, 0xFF, mark, mark},
                        &marking));
  ASSERT_EQ(GPU_OK, device->CreateDepthStencilState(
                        {false, false, GPU_COMPARE_ALWAYS, true, 0xFF, 0xFF, inside, inside},
                        &clipped));
  scene.Keep(marking);
  scene.Keep(clipped);
  for (int32_t width : {320, 160}) {
    SCOPED_TRACE(width);
    const int32_t height = width * 200 / 320;
    GpuSwapChain* chain = nullptr;
    ASSERT_EQ(GPU_OK, device->CreateSwapChain({window_, width, height, false}, &chain));
    GpuTexture* back = nullptr;
    GpuTexture* depth = nullptr;
    ASSERT_EQ(GPU_OK, device->GetSwapChainBuffer(chain, &back));
    ASSERT_EQ(GPU_OK, device->GetSwapChainDepthBuffer(chain, &depth));
    EXPECT_EQ(GPU_ERROR_INVALID_CALL, device->ResizeSwapChain(chain, width, height));
    scene.Target(back, depth);
    scene.Viewport(width, height);
    for (int32_t pass = 0; pass < 2; ++pass) {
      scene.Clear(kBlack);
      ASSERT_EQ(GPU_OK, device->ClearDepthStencil(scene.depthTarget(),
                                                  GPU_CLEAR_DEPTH | GPU_CLEAR_STENCIL, 1.0f, 0));
      device->SetDepthStencilState(marking, 0);
      scene.DrawQuad(10, 10, 40, 40, kRed);
      // Where the square counted the stencil up to 1, and only there.
      device->SetDepthStencilState(clipped, 1);
      scene.DrawQuad(0, 0, 80, 80, kGreen);
      EXPECT_EQ(kGreen, scene.Pixel(back, 20, 20)) << pass;
      EXPECT_EQ(kBlack, scene.Pixel(back, 60, 60)) << pass;
      EXPECT_EQ(kBlack, scene.Pixel(back, 5, 20)) << pass;
    }
    scene.Bind();
    device->SetRenderTargets(0, nullptr, nullptr);
    EXPECT_EQ(GPU_OK, device->Present(chain, 0));
    device->Release(back);
    device->Release(depth);
    device->Release(chain);
  }
}

// Colour targets of a window's device may be stored in the window's byte
// order; what is uploaded reads back byte for byte, and a copy into the
// window puts every colour channel there unchanged.
TEST_F(GpuWindowTest, ColourTargetsKeepEveryByteThroughUploadsReadsAndCopies) {
  IGpuDevice* device = nullptr;
  GpuBackend backend = {GPU_BACKEND_GL_WINDOW, window_};
  if (Gpu_Failed(Gpu_CreateDevice(backend, GPU_DRIVER_HARDWARE, &device))) {
    ASSERT_EQ(GPU_OK, Gpu_CreateDevice(backend, GPU_DRIVER_SOFTWARE, &device));
  }
  gpu_test::Scene scene(device);
  GpuSwapChain* chain = nullptr;
  ASSERT_EQ(GPU_OK, device->CreateSwapChain({window_, 320, 200, false}, &chain));
  GpuTexture* window = nullptr;
  ASSERT_EQ(GPU_OK, device->GetSwapChainBuffer(chain, &window));

  // Every channel a value of its own, alpha partial, over the whole target.
  std::vector<uint32_t> pixels(320 * 200);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t v = uint32_t(i * 2654435761u);
    pixels[i] = (v & 0x00FFFFFF) | (((v >> 24) | 1) << 24);
  }
  GpuTexture* target = scene.MakeTarget(320, 200);
  ASSERT_EQ(GPU_OK, device->UpdateTexture(target, 0, {0, 0, 320, 200}, pixels.data(), 320 * 4));
  EXPECT_EQ(pixels, scene.Read(target, {0, 0, 320, 200}));

  ASSERT_EQ(GPU_OK, device->CopyTexture(window, target));
  const std::vector<uint32_t> shown = scene.Read(window, {0, 0, 320, 200});
  size_t wrong = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    if ((shown[i] & 0x00FFFFFF) != (pixels[i] & 0x00FFFFFF)) ++wrong;
  }
  EXPECT_EQ(0u, wrong) << "first pixel " << std::hex << pixels[0] << " shown as " << shown[0];

  EXPECT_EQ(GPU_OK, device->Present(chain, 0));
  device->Release(window);
  device->Release(chain);
}

// The window's place and size on the X server itself, and the size limits
// it gives a window manager.
struct XPlace {
  int x, y, width, height;
  long min_width, min_height, max_width, max_height;
  bool operator==(const XPlace&) const = default;
};

XPlace PlaceOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  EXPECT_EQ(SDL_TRUE, SDL_GetWindowWMInfo(window, &info));
  Display* display = info.info.x11.display;
  XSync(display, False);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, info.info.x11.window, &attributes);
  Window child = 0;
  XPlace place = {};
  XTranslateCoordinates(display, info.info.x11.window, DefaultRootWindow(display), 0, 0, &place.x,
                        &place.y, &child);
  place.width = attributes.width;
  place.height = attributes.height;
  XSizeHints* hints = XAllocSizeHints();
  long supplied = 0;
  XGetWMNormalHints(display, info.info.x11.window, hints, &supplied);
  if ((hints->flags & PMinSize) != 0) {
    place.min_width = hints->min_width;
    place.min_height = hints->min_height;
  }
  if ((hints->flags & PMaxSize) != 0) {
    place.max_width = hints->max_width;
    place.max_height = hints->max_height;
  }
  XFree(hints);
  return place;
}

// No window manager runs on the server: full screen is laid over the
// display by hand, and leaving it gives the window its place, size and
// size limits back.
TEST_F(GpuWindowTest, FullScreenWithoutAWindowManager) {
  SDL_SetWindowPosition(window_, 40, 30);
  IGpuDevice* device = nullptr;
  GpuBackend backend = {GPU_BACKEND_GL_WINDOW, window_};
  if (Gpu_Failed(Gpu_CreateDevice(backend, GPU_DRIVER_HARDWARE, &device))) {
    ASSERT_EQ(GPU_OK, Gpu_CreateDevice(backend, GPU_DRIVER_SOFTWARE, &device));
  }
  gpu_test::Scene scene(device);
  GpuSwapChain* chain = nullptr;
  ASSERT_EQ(GPU_OK, device->CreateSwapChain({window_, 320, 200, false}, &chain));
  const XPlace windowed = {40, 30, 320, 200, 320, 200, 320, 200};
  ASSERT_EQ(PlaceOf(window_), windowed);
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(GPU_OK, device->SetFullscreenState(chain, true));
    // As a display reset while full screen asks again.
    ASSERT_EQ(GPU_OK, device->SetFullscreenState(chain, true));
    const XPlace full = PlaceOf(window_);
    EXPECT_EQ((XPlace{0, 0, 1280, 720, 0, 0, 0, 0}), (XPlace{full.x, full.y, full.width,
                                                             full.height, 0, 0, 0, 0}))
        << round;
    ASSERT_EQ(GPU_OK, device->SetFullscreenState(chain, false));
    EXPECT_EQ(PlaceOf(window_), windowed) << round;
  }
  device->Release(chain);
}

}  // namespace
