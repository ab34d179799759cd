// Preloaded into a program that draws through SDL2 and OpenGL: before each
// frame is shown it reads window pixel (484, 306), and the first frame that
// shows the Play face's label ink there (plain or lit face alike) is the
// first menu frame.
// It writes to $MENU_FRAMES_OUT the monotonic time that frame was shown,
// then, when $MENU_FRAMES is N > 0, over N frames after a warm-up the
// process's CPU time per frame (software OpenGL's threads included), the
// drawing thread's alone and the wall time per frame; then it asks the
// program to quit as closing its window would. The menu benchmark
// measures both programs so.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// SDL's event as far as a quit request needs it: the type, then the rest
// of SDL's 56 bytes.
struct QuitEvent {
  uint32_t type;
  uint8_t rest[52];
};
constexpr uint32_t kSdlQuit = 0x100;
constexpr int32_t kPixelX = 484, kPixelY = 306, kWarmFrames = 60;
// The label's wax as the asset pack draws it; nothing else on the way to
// the menu shows it opaque there.
constexpr uint8_t kLabelInk[3] = {255, 243, 199};
constexpr int32_t kTolerance = 3;

constexpr uint32_t kReadFramebufferBinding = 0x8CAA, kReadFramebuffer = 0x8CA8;
constexpr uint32_t kPackBufferBinding = 0x88ED, kPackBuffer = 0x88EB;
constexpr uint32_t kRgba = 0x1908, kUnsignedByte = 0x1401;

using GetProc = void* (*)(const char*);
using GetIntegerv = void (*)(uint32_t, int32_t*);
using BindFramebuffer = void (*)(uint32_t, uint32_t);
using BindBuffer = void (*)(uint32_t, uint32_t);
using ReadPixels = void (*)(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, void*);
using DrawableSize = void (*)(void*, int*, int*);

enum class Phase { kWaiting, kCounting, kDone };
Phase g_phase = Phase::kWaiting;
int32_t g_frames = 0, g_counted = 0;
double g_cpu_start = 0, g_thread_start = 0, g_wall_start = 0;

double Clock(clockid_t id) {
  timespec t{};
  clock_gettime(id, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <typename F>
F Find(GetProc get, const char* name) {
  return reinterpret_cast<F>(get(name));
}

// Pixel (484, 306) from the top of the frame about to be shown, read from
// the default framebuffer whatever the program has bound.
bool ShowsPlayLabel(void* window) {
  static const auto get = reinterpret_cast<GetProc>(dlsym(RTLD_DEFAULT, "SDL_GL_GetProcAddress"));
  static const auto size =
      reinterpret_cast<DrawableSize>(dlsym(RTLD_DEFAULT, "SDL_GL_GetDrawableSize"));
  if (get == nullptr || size == nullptr) return false;
  static const auto integerv = Find<GetIntegerv>(get, "glGetIntegerv");
  static const auto bind_framebuffer = Find<BindFramebuffer>(get, "glBindFramebuffer");
  static const auto bind_buffer = Find<BindBuffer>(get, "glBindBuffer");
  static const auto read = Find<ReadPixels>(get, "glReadPixels");
  if (integerv == nullptr || bind_framebuffer == nullptr || bind_buffer == nullptr ||
      read == nullptr) {
    return false;
  }
  int width = 0, height = 0;
  size(window, &width, &height);
  if (width <= kPixelX || height <= kPixelY) return false;
  int32_t framebuffer = 0, pack = 0;
  integerv(kReadFramebufferBinding, &framebuffer);
  integerv(kPackBufferBinding, &pack);
  bind_framebuffer(kReadFramebuffer, 0);
  bind_buffer(kPackBuffer, 0);
  uint8_t rgba[4] = {};
  read(kPixelX, height - 1 - kPixelY, 1, 1, kRgba, kUnsignedByte, rgba);
  bind_framebuffer(kReadFramebuffer, uint32_t(framebuffer));
  bind_buffer(kPackBuffer, uint32_t(pack));
  bool near = true;
  for (int32_t c = 0; c < 3; ++c) near = near && std::abs(rgba[c] - kLabelInk[c]) <= kTolerance;
  return near;
}

void Write(const char* format, double value) {
  const char* path = std::getenv("MENU_FRAMES_OUT");
  if (path == nullptr) return;
  if (std::FILE* out = std::fopen(path, "a")) {
    std::fprintf(out, format, value);
    std::fclose(out);
  }
}

void AskToQuit() {
  using Push = int (*)(QuitEvent*);
  static const auto push = reinterpret_cast<Push>(dlsym(RTLD_NEXT, "SDL_PushEvent"));
  QuitEvent quit = {kSdlQuit, {}};
  push(&quit);
  g_phase = Phase::kDone;
}

}  // namespace

extern "C" void SDL_GL_SwapWindow(void* window) {
  using Swap = void (*)(void*);
  static const auto swap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
  const bool first_menu_frame = g_phase == Phase::kWaiting && ShowsPlayLabel(window);
  swap(window);
  if (first_menu_frame) {
    Write("%.9f\n", Clock(CLOCK_MONOTONIC));
    const char* frames = std::getenv("MENU_FRAMES");
    g_frames = frames != nullptr ? std::atoi(frames) : 0;
    if (g_frames <= 0) {
      AskToQuit();
      return;
    }
    g_phase = Phase::kCounting;
  }
  if (g_phase != Phase::kCounting) return;
  ++g_counted;
  if (g_counted == kWarmFrames) {
    g_cpu_start = Clock(CLOCK_PROCESS_CPUTIME_ID);
    g_thread_start = Clock(CLOCK_THREAD_CPUTIME_ID);
    g_wall_start = Clock(CLOCK_MONOTONIC);
  }
  if (g_counted == kWarmFrames + g_frames) {
    Write("%.9f\n", (Clock(CLOCK_PROCESS_CPUTIME_ID) - g_cpu_start) / g_frames);
    Write("%.9f\n", (Clock(CLOCK_THREAD_CPUTIME_ID) - g_thread_start) / g_frames);
    Write("%.9f\n", (Clock(CLOCK_MONOTONIC) - g_wall_start) / g_frames);
    AskToQuit();
  }
}
