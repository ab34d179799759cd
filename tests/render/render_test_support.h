// Helpers of the back end's tests: the headless device (optionally wrapped
// in a decorator the test chooses) handed to the back end, a fixture that
// starts the back end on it and puts every module back afterwards, and a
// reading of the back buffer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/gpu_device.h"
#include "platform/gpu/recording/gpu_forwarding_device.h"
#include "runner/base/timing.h"
#include "runner/render/builtins_3d.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"
#include "runner/render/display_services.h"
#include "runner/render/draw_states.h"
#include "runner/render/frame.h"
#include "runner/render/lights.h"
#include "runner/render/render_state.h"
#include "runner/render/state_manager.h"
#include "runner/render/texture_table.h"
#include "runner/render/transforms.h"
#include "runner/render/view_projection.h"

namespace render_test {

using DeviceWrapper = std::function<IGpuDevice*(IGpuDevice* inner)>;

inline DeviceWrapper& Wrapper() {
  static DeviceWrapper wrapper;
  return wrapper;
}

// Every device the back end makes is a headless one, wrapped as set.
inline int32_t HeadlessFactory(const GpuBackend&, GpuDriverKind driver, IGpuDevice** device) {
  *device = nullptr;
  IGpuDevice* inner = nullptr;
  const int32_t result = Gpu_CreateDevice({GPU_BACKEND_GL_HEADLESS, nullptr}, driver, &inner);
  if (Gpu_Failed(result)) return result;
  *device = Wrapper() ? Wrapper()(inner) : inner;
  return GPU_OK;
}

// A decorator that writes down the calls made on it (by name), the maps
// of buffers with their modes, and its own end, into a log that outlives
// it: the back end deletes a device when it is lost.
struct CallLogEntries {
  std::vector<std::string> calls;
  std::vector<std::pair<GpuBuffer*, GpuMapMode>> maps;
};

class CallLog final : public GpuForwardingDevice {
 public:
  CallLog(IGpuDevice* inner, std::shared_ptr<CallLogEntries> log)
      : GpuForwardingDevice(inner), log_(std::move(log)) {}
  ~CallLog() override { log_->calls.push_back("~device"); }
  int32_t MapBuffer(GpuBuffer* buffer, GpuMapMode mode, void** data) override {
    log_->maps.emplace_back(buffer, mode);
    return GpuForwardingDevice::MapBuffer(buffer, mode, data);
  }

 protected:
  int32_t Intercept(const char* call) override {
    log_->calls.push_back(call);
    return GPU_OK;
  }

 private:
  std::shared_ptr<CallLogEntries> log_;
};

inline int32_t IndexOf(const std::vector<std::string>& calls, const std::string& call,
                       int32_t from = 0) {
  for (size_t i = size_t(from); i < calls.size(); ++i) {
    if (calls[i] == call) return int32_t(i);
  }
  return -1;
}

// Every module of the back end back to its start state.
inline void ResetBackEnd() {
  GR_D3D_Release();
  GR_Texture_FreeAll();
  GR_D3D_SetDeviceFactory(nullptr);
  Wrapper() = nullptr;
  DisplayServices_Reset();
  g_RenderState = RenderStateRecord{};
  g_StateManager = StateManager{};
  g_DrawStates = DrawStates{};
  Light_Reset();
  ScriptLights_Reset();
  MatrixStack_Reset();
  Transforms_Reset();
  ViewState_Reset();
  g_FrameClock = {Timing_Time, Timing_Sleep};
  g_TextureDebugMessages = 0;
  g_TextureGroupName = nullptr;
  g_MaxTextureSize = 2048;
  for (uint8_t& byte : SharedDisplayBlock) byte = 0;
}

// The back end started on a headless device of the given client size.
class BackEndTest : public ::testing::Test {
 protected:
  static constexpr int32_t kWidth = 64;
  static constexpr int32_t kHeight = 48;

  void SetUp() override { Start(0); }
  void TearDown() override { ResetBackEnd(); }

  void Start(uint32_t flags) {
    GR_D3D_SetDeviceFactory(HeadlessFactory);
    ASSERT_TRUE(GR_D3D_Init({GPU_BACKEND_GL_HEADLESS, nullptr}, kWidth, kHeight, flags));
    ASSERT_NE(nullptr, g_D3DDisplay.device) << "no OpenGL 3.3 device through EGL";
  }

  // The back buffer's pixels (0xAABBGGRR), top row first.
  std::vector<uint32_t> BackBuffer() {
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    EXPECT_EQ(GPU_OK, g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer,
                                                       {0, 0, kWidth, kHeight}, pixels.data()));
    return pixels;
  }

  uint32_t BackBufferPixel(int32_t x, int32_t y) { return BackBuffer()[size_t(y) * kWidth + x]; }
};

// Channel-wise comparison allowing one step of rounding.
inline bool Near(uint32_t a, uint32_t b, int32_t tolerance = 1) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int32_t difference = int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF);
    if (difference < -tolerance || difference > tolerance) return false;
  }
  return true;
}

}  // namespace render_test
