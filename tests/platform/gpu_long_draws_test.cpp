// A long triangle list drawn with one call gives the pixels of its
// triangles drawn one call each: every triangle once, in order, wherever
// the device cuts the list. Translucent triangles blended over each other
// make a lost, repeated or reordered triangle show; many cross the
// target's edges, so the driver clips some of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/platform/gpu_test_support.h"

namespace {

using gpu_test::Scene;
using gpu_test::Vertex;

constexpr int32_t kSize = 48;

// Triangles of a few pixels to a third of the target, from 8 pixels
// outside it on every side, in translucent colours.
std::vector<Vertex> Triangles(int32_t count) {
  std::vector<Vertex> vertices;
  uint32_t seed = 2024;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int32_t i = 0; i < count; ++i) {
    const float x = float(next() % (kSize + 16)) - 8.0f;
    const float y = float(next() % (kSize + 16)) - 8.0f;
    const uint32_t colour = (next() & 0x00FFFFFFu) | ((0x40u + next() % 0x80u) << 24);
    for (int32_t corner = 0; corner < 3; ++corner) {
      const float dx = float(next() % 33) - 16.0f;
      const float dy = float(next() % 33) - 16.0f;
      vertices.push_back({0, 0, colour, x + dx, y + dy, 0});
    }
  }
  return vertices;
}

class GpuLongDrawsTest : public ::testing::Test {
 protected:
  Scene scene_{gpu_test::CreateHeadlessDevice()};
  IGpuDevice* device_ = scene_.device();
  GpuTexture* target_ = nullptr;

  void SetUp() override {
    ASSERT_NE(nullptr, device_) << "no OpenGL 3.3 device through EGL";
    target_ = scene_.MakeTarget(kSize, kSize);
    scene_.Viewport(kSize, kSize);
    device_->SetBlendState(
        scene_.MakeBlend(gpu_test::Blend(true, GPU_BLEND_SRC_ALPHA, GPU_BLEND_INV_SRC_ALPHA)),
        nullptr);
  }

  // A buffer holding `lead` unused vertices, then the list.
  GpuBuffer* Upload(const std::vector<Vertex>& list, int32_t lead) {
    const int32_t bytes = int32_t((list.size() + size_t(lead)) * sizeof(Vertex));
    GpuBuffer* buffer = nullptr;
    EXPECT_EQ(GPU_OK,
              device_->CreateBuffer({bytes, GPU_BUFFER_VERTEX, GPU_USAGE_DYNAMIC}, &buffer));
    scene_.Keep(buffer);
    void* data = nullptr;
    EXPECT_EQ(GPU_OK, device_->MapBuffer(buffer, GPU_MAP_DISCARD, &data));
    if (data != nullptr) {
      std::memset(data, 0, size_t(bytes));
      std::memcpy(static_cast<Vertex*>(data) + lead, list.data(), list.size() * sizeof(Vertex));
    }
    EXPECT_EQ(GPU_OK, device_->UnmapBuffer(buffer));
    return buffer;
  }

  std::vector<uint32_t> Pixels() { return scene_.Read(target_, {0, 0, kSize, kSize}); }
};

TEST_F(GpuLongDrawsTest, OneCallDrawsWhatACallPerTriangleDraws) {
  struct Case {
    const char* name;
    int32_t triangles;
    int32_t offset_vertices;  // through the buffer's binding offset
    int32_t start_vertex;     // through the draw
  };
  // From a list short enough to go whole to lists of many hundreds of
  // cuts, with counts that fall between cuts and lists starting mid-buffer.
  const Case cases[] = {
      {"short", 40, 0, 0},
      {"some cuts", 1001, 0, 0},
      {"from an offset", 1001, 7, 0},
      {"from a start vertex", 1001, 0, 5},
      {"from both", 1001, 3, 11},
      {"many cuts", 7001, 2, 4},
  };
  for (const Case& test : cases) {
    const std::vector<Vertex> list = Triangles(test.triangles);
    GpuBuffer* buffer = Upload(list, test.offset_vertices + test.start_vertex);
    device_->SetVertexBuffer(buffer, sizeof(Vertex),
                             test.offset_vertices * int32_t(sizeof(Vertex)));

    scene_.Clear(gpu_test::kBlack);
    for (int32_t k = 0; k < test.triangles; ++k) {
      ASSERT_EQ(GPU_OK, device_->Draw(3, test.start_vertex + 3 * k));
    }
    const std::vector<uint32_t> apart = Pixels();

    scene_.Clear(gpu_test::kBlack);
    ASSERT_EQ(GPU_OK, device_->Draw(3 * test.triangles, test.start_vertex));
    const std::vector<uint32_t> whole = Pixels();

    int32_t differing = 0;
    for (size_t k = 0; k < whole.size(); ++k) differing += whole[k] != apart[k] ? 1 : 0;
    EXPECT_EQ(0, differing) << test.name;
    EXPECT_NE(std::vector<uint32_t>(whole.size(), gpu_test::kBlack), whole) << test.name;
  }
}

// A count that is no whole number of triangles leaves the extra vertices
// undrawn, as a list drawn whole does.
TEST_F(GpuLongDrawsTest, VerticesPastTheLastTriangleAreNotDrawn) {
  const std::vector<Vertex> list = Triangles(2000);
  GpuBuffer* buffer = Upload(list, 0);
  device_->SetVertexBuffer(buffer, sizeof(Vertex), 0);
  scene_.Clear(gpu_test::kBlack);
  ASSERT_EQ(GPU_OK, device_->Draw(3 * 1999, 0));
  const std::vector<uint32_t> whole = Pixels();
  for (int32_t extra = 1; extra <= 2; ++extra) {
    scene_.Clear(gpu_test::kBlack);
    ASSERT_EQ(GPU_OK, device_->Draw(3 * 1999 + extra, 0));
    EXPECT_EQ(whole, Pixels()) << extra << " extra";
  }
}

}  // namespace
