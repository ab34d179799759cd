// What the OpenGL device needs of the place its context lives: an SDL window
// or EGL without any surface. The device does the drawing; the host owns the
// context and everything about windows and displays.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu_types.h"

class IGlHost {
 public:
  // Destroys the context.
  virtual ~IGlHost() = default;
  virtual void* GetProcAddress(const char* name) = 0;
  // Null when there is no window to present to.
  virtual SDL_Window* Window() = 0;
  virtual void GetDrawableSize(int32_t* width, int32_t* height) = 0;
  // Shows the default framebuffer, waiting for interval vertical blanks.
  virtual void Swap(int32_t interval) = 0;
  virtual int32_t SetFullscreen(bool fullscreen) = 0;
  virtual int32_t GetContainingOutput(int32_t* output) = 0;
  virtual int32_t WaitForVBlank(int32_t output) = 0;
  virtual int32_t GetOutputDesc(int32_t output, GpuOutputDesc* desc) = 0;
};

// Keeps the Mesa driver libraries now loaded mapped for the rest of the
// process. The drivers hold one-time allocations in their own statics;
// unloading them with the last display or X connection would leave those
// blocks referenced by nothing (what the tests' leak checker reports), and a
// device made again after a loss is spared the reload.
void GlHost_PinDriver();

// Each makes an OpenGL 3.3 core context current on the calling thread, or
// returns null with the reason in result.
IGlHost* GlHost_CreateWindow(SDL_Window* window, int32_t* result);
IGlHost* GlHost_CreateHeadless(int32_t* result);
