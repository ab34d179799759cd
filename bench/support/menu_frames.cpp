// Preloaded into a program that draws through SDL2 and OpenGL: before each
// frame is shown it reads window pixel (484, 306), and the first frame that
// shows the Play face's label ink there (plain or lit face alike) is the
// first menu frame.
// It writes to $MENU_FRAMES_OUT the monotonic time that frame was shown,
// then, when $MENU_FRAMES is N > 0, over N frames after a warm-up the
// process's CPU time per frame (software OpenGL's threads included), the
// drawing thread's alone and the wall time per frame, and one line per
// thread of the process: "thread <share of a core, %> <drawing thread 0/1>
// <name>", from /proc over the same frames.
// With $MENU_FRAMES_BOARD set it instead presses Play and, on the board,
// writes "tick <time> <frames shown>" each time the clock's seconds change
// (read from the window as they are drawn), until $MENU_FRAMES_BOARD ticks.
// Either way it then asks the program to quit as closing its window would.
// The menu benchmark measures both programs so.
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// SDL's events as far as these need them, each SDL's 56 bytes: the type
// first, then for the pointer's events the window, the device, the buttons
// and the position.
struct Event {
  uint32_t type;
  uint32_t timestamp, window, which;
  uint8_t rest[40];
};
constexpr uint32_t kSdlQuit = 0x100, kSdlMotion = 0x400, kSdlButtonDown = 0x401,
                   kSdlButtonUp = 0x402;
constexpr uint8_t kLeftButton = 1;
constexpr int32_t kPixelX = 484, kPixelY = 306, kWarmFrames = 60;
// The label's wax as the asset pack draws it; nothing else on the way to
// the menu shows it opaque there.
constexpr uint8_t kLabelInk[3] = {255, 243, 199};
constexpr int32_t kTolerance = 3;
// The clock's seconds on the board: the room's (310, 10) to (335, 35) at
// twice its size, where the digits of the seconds are drawn.
constexpr int32_t kClockX = 620, kClockY = 20, kClockSide = 50;
// Frames after the menu shows at which the pointer moves onto Play, is
// pressed and is released.
constexpr int32_t kMoveFrame = 2, kPressFrame = 6, kReleaseFrame = 8;

constexpr uint32_t kReadFramebufferBinding = 0x8CAA, kReadFramebuffer = 0x8CA8;
constexpr uint32_t kPackBufferBinding = 0x88ED, kPackBuffer = 0x88EB;
constexpr uint32_t kRgba = 0x1908, kUnsignedByte = 0x1401;

using GetProc = void* (*)(const char*);
using GetIntegerv = void (*)(uint32_t, int32_t*);
using BindFramebuffer = void (*)(uint32_t, uint32_t);
using BindBuffer = void (*)(uint32_t, uint32_t);
using ReadPixels = void (*)(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, void*);
using DrawableSize = void (*)(void*, int*, int*);

enum class Phase { kWaiting, kCounting, kBoard, kDone };
Phase g_phase = Phase::kWaiting;
int32_t g_frames = 0, g_counted = 0;
double g_cpu_start = 0, g_thread_start = 0, g_wall_start = 0;
int32_t g_ticks_wanted = 0, g_ticks = 0;
uint64_t g_clock_face = 0;

double Clock(clockid_t id) {
  timespec t{};
  clock_gettime(id, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <typename F>
F Find(GetProc get, const char* name) {
  return reinterpret_cast<F>(get(name));
}

// A w x h rectangle of the frame about to be shown, (x, y) from its top,
// read from the default framebuffer whatever the program has bound; the
// rows come bottom first.
bool ReadWindow(void* window, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* rgba) {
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
  if (width < x + w || height < y + h) return false;
  int32_t framebuffer = 0, pack = 0;
  integerv(kReadFramebufferBinding, &framebuffer);
  integerv(kPackBufferBinding, &pack);
  bind_framebuffer(kReadFramebuffer, 0);
  bind_buffer(kPackBuffer, 0);
  read(x, height - y - h, w, h, kRgba, kUnsignedByte, rgba);
  bind_framebuffer(kReadFramebuffer, uint32_t(framebuffer));
  bind_buffer(kPackBuffer, uint32_t(pack));
  return true;
}

bool ShowsPlayLabel(void* window) {
  uint8_t rgba[4] = {};
  if (!ReadWindow(window, kPixelX, kPixelY, 1, 1, rgba)) return false;
  bool near = true;
  for (int32_t c = 0; c < 3; ++c) near = near && std::abs(rgba[c] - kLabelInk[c]) <= kTolerance;
  return near;
}

// A hash of the clock's seconds as drawn.
uint64_t ClockFace(void* window) {
  static std::vector<uint8_t> rgba(size_t(kClockSide) * kClockSide * 4);
  if (!ReadWindow(window, kClockX, kClockY, kClockSide, kClockSide, rgba.data())) return 0;
  uint64_t hash = 1469598103934665603ull;
  for (uint8_t byte : rgba) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

void WriteLine(const std::string& line) {
  const char* path = std::getenv("MENU_FRAMES_OUT");
  if (path == nullptr) return;
  if (std::FILE* out = std::fopen(path, "a")) {
    std::fprintf(out, "%s\n", line.c_str());
    std::fclose(out);
  }
}

void Write(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  WriteLine(text);
}

int Push(Event* event) {
  using PushEvent = int (*)(Event*);
  static const auto push = reinterpret_cast<PushEvent>(dlsym(RTLD_NEXT, "SDL_PushEvent"));
  return push(event);
}

void AskToQuit() {
  Event quit = {kSdlQuit, 0, 0, 0, {}};
  Push(&quit);
  g_phase = Phase::kDone;
}

// The pointer's events over the Play face: the position after the device,
// for a motion the buttons held first, for a button its number, state and
// one click first.
void PushPointer(uint32_t type) {
  Event event = {type, 0, 0, 0, {}};
  int32_t position[2] = {kPixelX, kPixelY};
  if (type == kSdlMotion) {
    std::memcpy(event.rest + 4, position, sizeof position);
  } else {
    event.rest[0] = kLeftButton;
    event.rest[1] = type == kSdlButtonDown ? 1 : 0;
    event.rest[2] = 1;
    std::memcpy(event.rest + 4, position, sizeof position);
  }
  Push(&event);
}

// Every thread's name and processor time (seconds) from /proc.
struct ThreadTime {
  long id;
  std::string name;
  double seconds;
};
std::vector<ThreadTime> ThreadTimes() {
  std::vector<ThreadTime> times;
  const double tick = double(sysconf(_SC_CLK_TCK));
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return times;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const std::string path = std::string("/proc/self/task/") + entry->d_name + "/stat";
    std::FILE* stat = std::fopen(path.c_str(), "r");
    if (stat == nullptr) continue;
    char text[1024] = {};
    const size_t length = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    text[length] = 0;
    const char* open = std::strchr(text, '(');
    const char* close = std::strrchr(text, ')');
    if (open == nullptr || close == nullptr) continue;
    // After the name: the state, fields 4 to 13, then user and system time.
    unsigned long user = 0, system = 0;
    if (std::sscanf(close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user,
                    &system) != 2) {
      continue;
    }
    times.push_back(
        {std::atol(entry->d_name), std::string(open + 1, close), double(user + system) / tick});
  }
  closedir(tasks);
  return times;
}

std::vector<ThreadTime> g_threads_start;

void WriteThreadShares(double wall) {
  for (const ThreadTime& now : ThreadTimes()) {
    double before = 0;
    for (const ThreadTime& then : g_threads_start) {
      if (then.id == now.id) before = then.seconds;
    }
    char line[160];
    std::snprintf(line, sizeof line, "thread %.3f %d %s", 100.0 * (now.seconds - before) / wall,
                  now.id == long(gettid()) ? 1 : 0, now.name.c_str());
    WriteLine(line);
  }
}

void OnBoardFrame(void* window) {
  ++g_counted;
  if (g_counted == kMoveFrame) PushPointer(kSdlMotion);
  if (g_counted == kPressFrame) PushPointer(kSdlButtonDown);
  if (g_counted == kReleaseFrame) PushPointer(kSdlButtonUp);
  if (g_counted <= kReleaseFrame) return;
  const uint64_t face = ClockFace(window);
  if (face == g_clock_face) return;
  g_clock_face = face;
  char line[96];
  std::snprintf(line, sizeof line, "tick %.9f %d", Clock(CLOCK_MONOTONIC), g_counted);
  WriteLine(line);
  if (++g_ticks >= g_ticks_wanted) AskToQuit();
}

}  // namespace

extern "C" void SDL_GL_SwapWindow(void* window) {
  using Swap = void (*)(void*);
  static const auto swap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
  const bool first_menu_frame = g_phase == Phase::kWaiting && ShowsPlayLabel(window);
  if (g_phase == Phase::kBoard) OnBoardFrame(window);
  swap(window);
  if (first_menu_frame) {
    Write("%.9f", Clock(CLOCK_MONOTONIC));
    const char* board = std::getenv("MENU_FRAMES_BOARD");
    g_ticks_wanted = board != nullptr ? std::atoi(board) : 0;
    if (g_ticks_wanted > 0) {
      g_phase = Phase::kBoard;
      return;
    }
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
    g_threads_start = ThreadTimes();
    g_cpu_start = Clock(CLOCK_PROCESS_CPUTIME_ID);
    g_thread_start = Clock(CLOCK_THREAD_CPUTIME_ID);
    g_wall_start = Clock(CLOCK_MONOTONIC);
  }
  if (g_counted == kWarmFrames + g_frames) {
    const double wall = Clock(CLOCK_MONOTONIC) - g_wall_start;
    Write("%.9f", (Clock(CLOCK_PROCESS_CPUTIME_ID) - g_cpu_start) / g_frames);
    Write("%.9f", (Clock(CLOCK_THREAD_CPUTIME_ID) - g_thread_start) / g_frames);
    Write("%.9f", wall / g_frames);
    WriteThreadShares(wall);
    AskToQuit();
  }
}
