// The null backend: there is never a device, so the back end draws nothing.
// Logic tests run the whole runner on it.
#pragma once

#include "platform/gpu/gpu_device.h"

int32_t GpuNull_CreateDevice(GpuDriverKind driver, IGpuDevice** device);
