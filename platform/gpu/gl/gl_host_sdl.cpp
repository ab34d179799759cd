// The window host: an OpenGL context on the game's SDL window. Outputs are
// SDL's displays. Vertical-blank waits need GLX_SGI_video_sync on X11; where
// it is missing (Xvfb, Wayland, software GLX) the containing output is
// refused, which sends the frame pacing to sleep-based timing.
#include <SDL2/SDL.h>

#include <cstring>

#include "platform/gpu/gl/gl_api.h"
#include "platform/gpu/gl/gl_host.h"
#include "platform/gpu/gl/gl_window_fullscreen.h"
#include "platform/gpu/gpu_result.h"

namespace {

using GetCurrentDisplayFn = void* (*)();
using QueryExtensionsFn = const char* (*)(void* display, int screen);
using GetVideoSyncFn = int (*)(unsigned int* count);
using WaitVideoSyncFn = int (*)(int divisor, int remainder, unsigned int* count);

struct VideoSync {
  GetVideoSyncFn get = nullptr;
  WaitVideoSyncFn wait = nullptr;
};

// Looked up only where SDL's context is a GLX one, since other loaders may
// hand out stubs for any name.
VideoSync ProbeVideoSync() {
  VideoSync sync;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return sync;
  if (SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE)) return sync;
  auto currentDisplay =
      reinterpret_cast<GetCurrentDisplayFn>(SDL_GL_GetProcAddress("glXGetCurrentDisplay"));
  auto queryExtensions =
      reinterpret_cast<QueryExtensionsFn>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
  if (currentDisplay == nullptr || queryExtensions == nullptr) return sync;
  void* display = currentDisplay();
  if (display == nullptr || !GlApi_ListHasWord(queryExtensions(display, 0), "GLX_SGI_video_sync")) {
    return sync;
  }
  sync.get = reinterpret_cast<GetVideoSyncFn>(SDL_GL_GetProcAddress("glXGetVideoSyncSGI"));
  sync.wait = reinterpret_cast<WaitVideoSyncFn>(SDL_GL_GetProcAddress("glXWaitVideoSyncSGI"));
  if (sync.get == nullptr || sync.wait == nullptr) sync = VideoSync();
  return sync;
}

class SdlHost final : public IGlHost {
 public:
  SdlHost(SDL_Window* window, SDL_GLContext context)
      : window_(window), context_(context), sync_(ProbeVideoSync()), fullscreen_(window) {}
  ~SdlHost() override {
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
  }

  void* GetProcAddress(const char* name) override { return SDL_GL_GetProcAddress(name); }
  SDL_Window* Window() override { return window_; }
  void GetDrawableSize(int32_t* width, int32_t* height) override {
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    *width = w;
    *height = h;
  }

  void Swap(int32_t interval) override {
    // Adaptive intervals are not asked for; refusals keep the old interval.
    // A context refuses an interval for good (its driver lacks the
    // control), so a refused one is asked for again only after another
    // was granted.
    if (interval != interval_ && interval != refused_) {
      if (SDL_GL_SetSwapInterval(interval) == 0) {
        interval_ = interval;
        refused_ = kNoInterval;
      } else {
        refused_ = interval;
      }
    }
    SDL_GL_SwapWindow(window_);
  }

  int32_t SetFullscreen(bool fullscreen) override {
    return fullscreen_.Set(fullscreen) ? GPU_OK : GPU_ERROR_NOT_CURRENTLY_AVAILABLE;
  }

  int32_t GetContainingOutput(int32_t* output) override {
    *output = -1;
    if (sync_.wait == nullptr) return GPU_ERROR_UNSUPPORTED;
    int index = SDL_GetWindowDisplayIndex(window_);
    if (index < 0) return GPU_ERROR_NOT_FOUND;
    *output = index;
    return GPU_OK;
  }

  int32_t WaitForVBlank(int32_t output) override {
    if (sync_.wait == nullptr) return GPU_ERROR_UNSUPPORTED;
    if (output < 0 || output >= SDL_GetNumVideoDisplays()) return GPU_ERROR_INVALID_ARG;
    unsigned int count = 0;
    if (sync_.get(&count) != 0) return GPU_ERROR_UNSUPPORTED;
    // Waits for the counter to change parity, the next vertical blank.
    if (sync_.wait(2, static_cast<int>((count + 1) % 2), &count) != 0) {
      return GPU_ERROR_UNSUPPORTED;
    }
    return GPU_OK;
  }

  int32_t GetOutputDesc(int32_t output, GpuOutputDesc* desc) override {
    *desc = GpuOutputDesc();
    SDL_Rect bounds;
    SDL_DisplayMode mode;
    if (output < 0 || output >= SDL_GetNumVideoDisplays() ||
        SDL_GetDisplayBounds(output, &bounds) != 0 ||
        SDL_GetDesktopDisplayMode(output, &mode) != 0) {
      return GPU_ERROR_NOT_FOUND;
    }
    desc->left = bounds.x;
    desc->top = bounds.y;
    desc->right = bounds.x + bounds.w;
    desc->bottom = bounds.y + bounds.h;
    if (mode.refresh_rate > 0) {
      desc->refreshNumerator = mode.refresh_rate;
      desc->refreshDenominator = 1;
    }
    // A 24-bit desktop stored in four bytes a pixel counts as 32-bit colour.
    desc->bitsPerPixel = SDL_BYTESPERPIXEL(mode.format) == 4
                             ? 32
                             : static_cast<int32_t>(SDL_BITSPERPIXEL(mode.format));
    return GPU_OK;
  }

 private:
  SDL_Window* window_;
  SDL_GLContext context_;
  static constexpr int32_t kNoInterval = -2;
  VideoSync sync_;
  int32_t interval_ = kNoInterval;
  int32_t refused_ = kNoInterval;
  GlWindowFullscreen fullscreen_;
};

}  // namespace

IGlHost* GlHost_CreateWindow(SDL_Window* window, int32_t* result) {
  *result = GPU_ERROR_UNSUPPORTED;
  if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) {
    *result = GPU_ERROR_INVALID_ARG;
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr) return nullptr;
  GlHost_PinDriver();
  *result = GPU_OK;
  return new SdlHost(window, context);
}
