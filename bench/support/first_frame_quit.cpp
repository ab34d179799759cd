// Preloaded into a program that draws through SDL2 and OpenGL: once it has
// presented its first frame, the program is asked to quit as closing its
// window would ask it. The start-up benchmark measures both programs so:
// from start to the first frame shown to the end of the process.
#include <dlfcn.h>

#include <cstdint>

namespace {

// SDL's event as far as a quit request needs it: the type, then the rest
// of SDL's 56 bytes.
struct QuitEvent {
  uint32_t type;
  uint8_t rest[52];
};
constexpr uint32_t kSdlQuit = 0x100;

bool g_quit_asked = false;

}  // namespace

extern "C" void SDL_GL_SwapWindow(void* window) {
  using Swap = void (*)(void*);
  using Push = int (*)(QuitEvent*);
  static const auto swap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
  static const auto push = reinterpret_cast<Push>(dlsym(RTLD_NEXT, "SDL_PushEvent"));
  swap(window);
  if (g_quit_asked) return;
  g_quit_asked = true;
  QuitEvent quit = {kSdlQuit, {}};
  push(&quit);
}
