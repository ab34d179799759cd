// Failure injection: makes named device calls fail, for the device-loss and
// refused-call branches of the back end that a working driver never takes.
#pragma once

#include <string>
#include <vector>

#include "platform/gpu/recording/gpu_forwarding_device.h"

class GpuFaultDevice final : public GpuForwardingDevice {
 public:
  explicit GpuFaultDevice(IGpuDevice* inner) : GpuForwardingDevice(inner) {}

  // The named call (a method name such as "Present") runs `after` more times,
  // then one call returns result instead of running. A removed or reset
  // device stays so: every later call fails with GPU_ERROR_DEVICE_REMOVED and
  // GetDeviceRemovedReason reports the injected result.
  void InjectFailure(const char* call, int32_t result, int32_t after);
  int32_t GetDeviceRemovedReason() override;

 protected:
  int32_t Intercept(const char* call) override;

 private:
  struct Fault {
    std::string call;
    int32_t result;
    int32_t remaining;
  };

  std::vector<Fault> faults_;
  int32_t removedReason_ = GPU_OK;
};
