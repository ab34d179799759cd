// Device creation: picks the backend the start-up code chose.
#include "platform/gpu/gpu_device.h"

#include "platform/gpu/gl/gpu_gl.h"
#include "platform/gpu/null/gpu_null.h"

// The out pointer is cleared first. GPU_BACKEND_NULL, and any kind outside the switch, falls
// through to the null device.
int32_t Gpu_CreateDevice(const GpuBackend& backend, GpuDriverKind driver, IGpuDevice** device) {
  *device = nullptr;
  switch (backend.kind) {
    case GPU_BACKEND_GL_WINDOW: return GpuGl_CreateWindowDevice(backend.window, driver, device);
    case GPU_BACKEND_GL_HEADLESS: return GpuGl_CreateHeadlessDevice(driver, device);
    case GPU_BACKEND_NULL: break;
  }
  return GpuNull_CreateDevice(driver, device);
}
