// The null backend: no device is ever made.
#include <gtest/gtest.h>

#include "platform/gpu/gpu_device.h"

namespace {

TEST(GpuNullTest, DeviceCreationFailsCleanly) {
  for (GpuDriverKind driver : {GPU_DRIVER_HARDWARE, GPU_DRIVER_SOFTWARE}) {
    IGpuDevice* device = reinterpret_cast<IGpuDevice*>(0x1);
    EXPECT_EQ(GPU_ERROR_UNSUPPORTED,
              Gpu_CreateDevice({GPU_BACKEND_NULL, nullptr}, driver, &device));
    EXPECT_EQ(nullptr, device);
  }
}

}  // namespace
