// Device creation of the OpenGL backend, on an SDL window or headless
// through EGL on Mesa's surfaceless platform. The device's context is made
// current on the creating thread, which makes every later call; one device
// lives at a time.
#pragma once

#include "platform/gpu/gpu_device.h"

// The window must have been made with SDL_WINDOW_OPENGL.
int32_t GpuGl_CreateWindowDevice(SDL_Window* window, GpuDriverKind driver, IGpuDevice** device);
int32_t GpuGl_CreateHeadlessDevice(GpuDriverKind driver, IGpuDevice** device);
