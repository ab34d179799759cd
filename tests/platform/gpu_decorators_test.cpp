// The recording and failure-injecting decorators over a headless device.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gpu/recording/gpu_fault_device.h"
#include "platform/gpu/recording/gpu_recording_device.h"
#include "tests/platform/gpu_test_support.h"

namespace {

using gpu_test::kBlack;
using gpu_test::kGreen;

// The Scene drives the recorder, which passes each call on to the headless device and keeps a
// record of each draw.
TEST(GpuRecordingTest, RecordedDrawMatchesTheCalls) {
  IGpuDevice* inner = gpu_test::CreateHeadlessDevice();
  ASSERT_NE(nullptr, inner);
  auto* recorder = new GpuRecordingDevice(inner);
  gpu_test::Scene scene(recorder);
  GpuTexture* target = scene.MakeTarget(4, 4);
  scene.Viewport(4, 4);
  scene.Clear(kBlack);
  GpuBlendDesc alpha = gpu_test::Blend(true, GPU_BLEND_SRC_ALPHA, GPU_BLEND_INV_SRC_ALPHA);
  recorder->SetBlendState(scene.MakeBlend(alpha), nullptr);
  const uint32_t yellow = 0xFF00FFFF;
  GpuTexture* texture = scene.Keep(scene.MakeTexture(1, 1, &yellow));
  scene.UseTexture(texture);
  // Drops what the setup recorded, so the triangle's draw is the only one left.
  recorder->ClearDraws();
  const gpu_test::Vertex triangle[3] = {
      {0, 0, kGreen, 0, 0, 0}, {1, 0, kGreen, 4, 0, 0}, {0, 1, kGreen, 0, 4, 0}};
  scene.DrawVertices(triangle, 3);

  ASSERT_EQ(1u, recorder->Draws().size());
  const GpuDrawRecord& draw = recorder->Draws()[0];
  EXPECT_EQ(GPU_TOPOLOGY_TRIANGLE_LIST, draw.topology);
  EXPECT_EQ(3, draw.vertexCount);
  EXPECT_EQ(24, draw.stride);
  EXPECT_EQ(texture, draw.textures[0]);
  EXPECT_EQ(scene.vertexShader(), draw.vertexShader);
  EXPECT_TRUE(draw.blend.enable);
  EXPECT_EQ(GPU_BLEND_INV_SRC_ALPHA, draw.blend.destColor);
  EXPECT_EQ(GPU_CULL_NONE, draw.rasterizer.cull);
  EXPECT_EQ(4.0f, draw.viewport.width);
  // The record holds its own byte copy of the vertices, compared here byte for byte with the
  // array.
  ASSERT_EQ(sizeof triangle, draw.vertices.size());
  EXPECT_EQ(0, std::memcmp(triangle, draw.vertices.data(), sizeof triangle));
  // The decorator hands its copy on: the inner device drew the triangle.
  EXPECT_EQ(kGreen, scene.Pixel(target, 0, 0));
}

TEST(GpuFaultTest, InjectedDeviceRemovalIsReported) {
  IGpuDevice* inner = gpu_test::CreateHeadlessDevice();
  ASSERT_NE(nullptr, inner);
  GpuFaultDevice device(inner);
  GpuSwapChain* chain = nullptr;
  ASSERT_EQ(GPU_OK, device.CreateSwapChain({nullptr, 4, 4, false}, &chain));
  // The last argument lets that many calls through first: with 1, the first Present succeeds and
  // the second fails.
  device.InjectFailure("Present", GPU_ERROR_DEVICE_REMOVED, 1);
  EXPECT_EQ(GPU_OK, device.Present(chain, 1));
  EXPECT_EQ(GPU_OK, device.GetDeviceRemovedReason());
  EXPECT_EQ(GPU_ERROR_DEVICE_REMOVED, device.Present(chain, 1));
  EXPECT_EQ(GPU_ERROR_DEVICE_REMOVED, device.GetDeviceRemovedReason());
  // A removed device stays removed for every call.
  GpuTexture* texture = nullptr;
  // After the injected removal, calls other than Present fail too, and the out pointer is left
  // null.
  EXPECT_EQ(
      GPU_ERROR_DEVICE_REMOVED,
      device.CreateTexture({1, 1, 1, 1, GPU_FORMAT_RGBA8, GPU_BIND_SHADER_RESOURCE}, &texture));
  EXPECT_EQ(nullptr, texture);
  device.Release(chain);
}

TEST(GpuFaultTest, OtherFailuresFireOnce) {
  IGpuDevice* inner = gpu_test::CreateHeadlessDevice();
  ASSERT_NE(nullptr, inner);
  GpuFaultDevice device(inner);
  GpuSwapChain* chain = nullptr;
  ASSERT_EQ(GPU_OK, device.CreateSwapChain({nullptr, 4, 4, false}, &chain));
  // With 0 the first call fails; a failure other than removal fires once, and the next Present and
  // the removal reason are back to GPU_OK.
  device.InjectFailure("Present", GPU_ERROR_INVALID_CALL, 0);
  EXPECT_EQ(GPU_ERROR_INVALID_CALL, device.Present(chain, 0));
  EXPECT_EQ(GPU_OK, device.Present(chain, 0));
  EXPECT_EQ(GPU_OK, device.GetDeviceRemovedReason());
  device.Release(chain);
}

}  // namespace
