// The fixture of the graphics layer's tests: the back end started on the
// headless device behind a recording device, the view covering the whole
// client area (the culling rectangle too), the circle tables made, and the
// loader's passes over writer-built images; helpers that read back what was
// drawn.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gpu/recording/gpu_recording_device.h"
#include "runner/drawing/draw_state.h"
#include "runner/render/vertex_batch.h"
#include "runner/render/view_projection.h"
#include "tests/data/data_test_support.h"
#include "tests/render/render_test_support.h"

namespace graphics_test {

class GraphicsTest : public data_test::LoaderTest {
 protected:
  static constexpr int32_t kWidth = 64;
  static constexpr int32_t kHeight = 48;

  void SetUp() override {
    LoaderTest::SetUp();
    render_test::Wrapper() = [this](IGpuDevice* inner) {
      recording_ = new GpuRecordingDevice(inner);
      return recording_;
    };
    GR_D3D_SetDeviceFactory(render_test::HeadlessFactory);
    ASSERT_TRUE(GR_D3D_Init({GPU_BACKEND_GL_HEADLESS, nullptr}, kWidth, kHeight, 0));
    ASSERT_NE(nullptr, g_D3DDisplay.device) << "no OpenGL 3.3 device through EGL";
    Draw_InitCirclePrecision();
    GR_D3D_SetViewProjection(0, 0, float(kWidth), float(kHeight), 0);
    GR_D3D_InvalidateViewBounds();
    GR_D3D_FlushVerts();
    recording_->ClearDraws();
  }

  // Flushes the batch; the draws since the last call.
  std::vector<GpuDrawRecord> Draws() {
    GR_D3D_FlushVerts();
    std::vector<GpuDrawRecord> draws = recording_->Draws();
    recording_->ClearDraws();
    return draws;
  }

  // Every vertex of the draws since the last call, in one list.
  template <typename Vertex>
  std::vector<Vertex> Vertices() {
    std::vector<Vertex> out;
    for (const GpuDrawRecord& draw : Draws()) {
      EXPECT_EQ(int32_t(sizeof(Vertex)), draw.stride);
      const size_t n = draw.vertices.size() / sizeof(Vertex);
      const size_t at = out.size();
      out.resize(at + n);
      std::memcpy(out.data() + at, draw.vertices.data(), n * sizeof(Vertex));
    }
    return out;
  }

  // Loads a writer-built image through both passes.
  bool Load(datafile::DataFileWriter& writer) {
    image = writer.Finish();
    return BothPasses();
  }

  GpuRecordingDevice* recording_ = nullptr;
};

}  // namespace graphics_test
