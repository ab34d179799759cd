// The OpenGL device on an SDL window, under a private Xvfb server that the
// test starts and stops.
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/platform/gpu_test_support.h"

extern char** environ;

namespace {

// An Xvfb on the first free display; display() is empty when none started.
class XvfbServer {
 public:
  XvfbServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* args[] = {"Xvfb",        "-displayfd", "3",   "-screen",  "0",
                          "1280x720x24", "-nolisten",  "tcp", "-noreset", nullptr};
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char* const*>(args), environ) !=
        0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // The server writes its display number once it listens.
    std::string number;
    pollfd wait = {fds[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && poll(&wait, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') {
      number += c;
    }
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }

  ~XvfbServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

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
