// The null backend's device creation, which always fails as an adapter-less
// system does.
#include "platform/gpu/null/gpu_null.h"

int32_t GpuNull_CreateDevice(GpuDriverKind, IGpuDevice** device) {
  *device = nullptr;
  return GPU_ERROR_UNSUPPORTED;
}
