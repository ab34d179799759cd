// Failure injection over a working device.
#include "platform/gpu/recording/gpu_fault_device.h"

void GpuFaultDevice::InjectFailure(const char* call, int32_t result, int32_t after) {
  faults_.push_back(Fault{call, result, after});
}

int32_t GpuFaultDevice::GetDeviceRemovedReason() {
  return removedReason_ != GPU_OK ? removedReason_ : GpuForwardingDevice::GetDeviceRemovedReason();
}

// Once an injected removal or reset has fired, every intercepted call fails before any fault is
// looked at. A call also counts down each earlier pending fault of its name: with after 2, the
// first two calls run and the third returns the result.
int32_t GpuFaultDevice::Intercept(const char* call) {
  if (removedReason_ != GPU_OK) return GPU_ERROR_DEVICE_REMOVED;
  for (size_t i = 0; i < faults_.size(); ++i) {
    Fault& fault = faults_[i];
    if (fault.call != call) continue;
    if (fault.remaining > 0) {
      --fault.remaining;
      continue;
    }
    int32_t result = fault.result;
    faults_.erase(faults_.begin() + static_cast<std::ptrdiff_t>(i));
    if (result == GPU_ERROR_DEVICE_REMOVED || result == GPU_ERROR_DEVICE_RESET) {
      removedReason_ = result;
    }
    return result;
  }
  return GPU_OK;
}
