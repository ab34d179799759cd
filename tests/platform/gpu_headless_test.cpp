// Pixel tests of the OpenGL device through EGL, without a display: the
// conventions that make its pixels those of the design (top row first,
// top-left rectangles, depth z/w, clockwise front faces, row-major matrices).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "tests/platform/gpu_test_support.h"

namespace {

using gpu_test::kBlack;
using gpu_test::kBlue;
using gpu_test::kGreen;
using gpu_test::kRed;
using gpu_test::kWhite;
using gpu_test::Scene;

class GpuHeadlessTest : public ::testing::Test {
 protected:
  Scene scene_{gpu_test::CreateHeadlessDevice()};
  IGpuDevice* device_ = scene_.device();

  void SetUp() override { ASSERT_NE(nullptr, device_) << "no OpenGL 3.3 device through EGL"; }

  // Solid fill with the scissor test on, for the draws after it.
  void UseScissor() {
    GpuRasterizerState* scissored = nullptr;
    ASSERT_EQ(GPU_OK,
              device_->CreateRasterizerState({GPU_FILL_SOLID, GPU_CULL_NONE, true}, &scissored));
    scene_.Keep(scissored);
    device_->SetRasterizerState(scissored);
  }
};

TEST_F(GpuHeadlessTest, DeviceAndSwapChainWithoutDisplay) {
  GpuAdapterDesc adapter;
  device_->GetAdapterDesc(&adapter);
  EXPECT_NE('\0', adapter.description[0]);
  EXPECT_GE(device_->GetMaxTextureSize(), 2048);
  EXPECT_EQ(GPU_OK, device_->GetDeviceRemovedReason());

  GpuSwapChain* chain = nullptr;
  ASSERT_EQ(GPU_OK, device_->CreateSwapChain({nullptr, 4, 4, false}, &chain));
  ASSERT_EQ(GPU_OK, device_->ResizeSwapChain(chain, 16, 8));
  GpuTexture* backBuffer = nullptr;
  ASSERT_EQ(GPU_OK, device_->GetSwapChainBuffer(chain, &backBuffer));
  uint32_t pixels[16 * 8];
  EXPECT_EQ(GPU_OK, device_->ReadTexture(backBuffer, {0, 0, 16, 8}, pixels));
  EXPECT_EQ(GPU_ERROR_INVALID_ARG, device_->ReadTexture(backBuffer, {0, 0, 17, 8}, pixels));
  device_->Release(backBuffer);
  // No display: the frame pacing must fall back to sleeping.
  int32_t output = 0;
  EXPECT_EQ(GPU_ERROR_UNSUPPORTED, device_->GetContainingOutput(chain, &output));
  EXPECT_EQ(GPU_ERROR_NOT_CURRENTLY_AVAILABLE, device_->SetFullscreenState(chain, true));
  GpuOutputDesc desc;
  EXPECT_EQ(GPU_ERROR_NOT_FOUND, device_->GetOutputDesc(0, &desc));
  device_->Release(chain);
}

TEST_F(GpuHeadlessTest, ClearedBackBufferReadsBack) {
  GpuSwapChain* chain = nullptr;
  ASSERT_EQ(GPU_OK, device_->CreateSwapChain({nullptr, 8, 4, false}, &chain));
  GpuTexture* backBuffer = nullptr;
  ASSERT_EQ(GPU_OK, device_->GetSwapChainBuffer(chain, &backBuffer));
  scene_.Target(backBuffer);
  scene_.Clear(0xFF0033FF);  // red 1.0, green 0.2
  for (uint32_t pixel : scene_.Read(backBuffer, {0, 0, 8, 4})) EXPECT_EQ(0xFF0033FFu, pixel);
  EXPECT_EQ(GPU_OK, device_->Present(chain, 1));

  // Views and references of the old buffer block a resize, as designed.
  EXPECT_EQ(GPU_ERROR_INVALID_CALL, device_->ResizeSwapChain(chain, 16, 8));
  device_->Release(backBuffer);
  device_->Release(chain);
}

TEST_F(GpuHeadlessTest, FormatsUploadAndReadBackAsRgba) {
  struct Case {
    GpuFormat format;
    uint32_t texel;  // the upload, in the format's own bytes
    uint32_t rgba;
  };
  const Case cases[] = {
      {GPU_FORMAT_RGBA8, 0x80402010, 0x80402010},
      {GPU_FORMAT_B5G6R5, 0xF800, kRed},  // red in the top five bits
      {GPU_FORMAT_B5G6R5, 0x001F, kBlue},
      {GPU_FORMAT_R16F, 0x3C00, kRed},      // half-float 1.0
      {GPU_FORMAT_R32F, 0x3F800000, kRed},  // float 1.0
  };
  for (const Case& test : cases) {
    GpuTexture* texture = nullptr;
    ASSERT_EQ(GPU_OK, device_->CreateTexture({2, 1, 1, 1, test.format, GPU_BIND_SHADER_RESOURCE},
                                             &texture));
    const uint32_t texels[2] = {test.texel, test.texel};
    ASSERT_EQ(GPU_OK, device_->UpdateTexture(texture, 0, {1, 0, 2, 1}, texels, 8));
    EXPECT_EQ(test.rgba, scene_.Pixel(texture, 1, 0)) << "format " << test.format;
    device_->Release(texture);
  }
}

TEST_F(GpuHeadlessTest, TexturedQuadKeepsQuadrants) {
  // Four colours in 2 x 2 blocks, top row first.
  const uint32_t R = kRed, G = kGreen, B = kBlue, W = kWhite;
  const uint32_t pixels[16] = {R, R, G, G, R, R, G, G, B, B, W, W, B, B, W, W};
  GpuTexture* texture = scene_.Keep(scene_.MakeTexture(4, 4, pixels));
  GpuTexture* target = scene_.MakeTarget(8, 8);
  scene_.Viewport(8, 8);
  scene_.Clear(kBlack);
  scene_.UseTexture(texture);
  scene_.DrawQuad(0, 0, 8, 8, kWhite);
  std::vector<uint32_t> drawn = scene_.Read(target, {0, 0, 8, 8});
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      uint32_t expected = y < 4 ? (x < 4 ? R : G) : (x < 4 ? B : W);
      EXPECT_EQ(expected, drawn[y * 8 + x]) << "at " << x << "," << y;
    }
  }
}

TEST_F(GpuHeadlessTest, BlendModesOnKnownColours) {
  struct Case {
    const char* name;
    GpuBlendDesc blend;
    uint32_t dest;
    uint32_t source;
    uint32_t expected;
  };
  const Case cases[] = {
      {"off", gpu_test::Blend(false, GPU_BLEND_ONE, GPU_BLEND_ZERO), 0xFFFF0000, 0x800000FF,
       0x800000FF},
      {"alpha", gpu_test::Blend(true, GPU_BLEND_SRC_ALPHA, GPU_BLEND_INV_SRC_ALPHA), 0xFFFF0000,
       0x800000FF, 0xBF7F0080},
      {"add", gpu_test::Blend(true, GPU_BLEND_SRC_ALPHA, GPU_BLEND_ONE), 0xFF646464, 0xFF008000,
       0xFF64E464},
      {"subtract", gpu_test::Blend(true, GPU_BLEND_ZERO, GPU_BLEND_INV_SRC_ALPHA), 0xFFC8C8C8,
       0x80FFFFFF, 0x7F646464},
      {"max", gpu_test::Blend(true, GPU_BLEND_ONE, GPU_BLEND_ONE, GPU_BLEND_OP_MAX), 0xFF204060,
       0x10603020, 0xFF604060},
      {"reverse subtract",
       gpu_test::Blend(true, GPU_BLEND_ONE, GPU_BLEND_ONE, GPU_BLEND_OP_REV_SUBTRACT), 0xFF808080,
       0x00102030, 0xFF706050},
      {"red only",
       gpu_test::Blend(false, GPU_BLEND_ONE, GPU_BLEND_ZERO, GPU_BLEND_OP_ADD, GPU_WRITE_RED),
       0xFF000000, 0xFFFFFFFF, 0xFF0000FF},
  };
  GpuTexture* target = scene_.MakeTarget(2, 2);
  scene_.Viewport(2, 2);
  for (const Case& test : cases) {
    device_->SetBlendState(nullptr, nullptr);
    scene_.Clear(test.dest);
    device_->SetBlendState(scene_.MakeBlend(test.blend), nullptr);
    scene_.DrawQuad(0, 0, 2, 2, test.source);
    uint32_t drawn = scene_.Pixel(target, 1, 1);
    EXPECT_TRUE(gpu_test::Near(test.expected, drawn))
        << test.name << ": 0x" << std::hex << drawn << " expected 0x" << test.expected;
  }
}

TEST_F(GpuHeadlessTest, ScissorCutsDrawsButNotClears) {
  GpuTexture* target = scene_.MakeTarget(8, 4);
  scene_.Viewport(8, 4);
  scene_.Clear(kBlack);
  ASSERT_NO_FATAL_FAILURE(UseScissor());
  device_->SetScissorRect({2, 1, 6, 3});
  scene_.DrawQuad(0, 0, 8, 4, kGreen);
  std::vector<uint32_t> drawn = scene_.Read(target, {0, 0, 8, 4});
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      bool inside = x >= 2 && x < 6 && y >= 1 && y < 3;
      EXPECT_EQ(inside ? kGreen : kBlack, drawn[y * 8 + x]) << "at " << x << "," << y;
    }
  }
  // Neither the scissor nor a write mask holds a clear back.
  GpuBlendDesc redOnly =
      gpu_test::Blend(false, GPU_BLEND_ONE, GPU_BLEND_ZERO, GPU_BLEND_OP_ADD, GPU_WRITE_RED);
  device_->SetBlendState(scene_.MakeBlend(redOnly), nullptr);
  scene_.Clear(kBlue);
  for (uint32_t pixel : scene_.Read(target, {0, 0, 8, 4})) EXPECT_EQ(kBlue, pixel);
}

// Setting the viewport or scissor it holds already changes nothing, and
// going back to an earlier one applies it again.
TEST_F(GpuHeadlessTest, ViewportsAndScissorsSetAgainKeepApplying) {
  GpuTexture* target = scene_.MakeTarget(4, 1);
  scene_.Viewport(4, 1);
  ASSERT_NO_FATAL_FAILURE(UseScissor());
  struct Case {
    float left, width;  // the viewport's columns
    int32_t from, to;   // the scissor's
    const char* drawn;  // W where the quad over the viewport lands
  };
  const Case cases[] = {
      {0, 2, 0, 4, "WW.."}, {2, 2, 0, 4, "..WW"}, {0, 2, 0, 4, "WW.."}, {0, 2, 0, 4, "WW.."},
      {0, 4, 1, 3, ".WW."}, {0, 4, 1, 3, ".WW."}, {0, 4, 0, 4, "WWWW"}, {0, 4, 1, 3, ".WW."},
  };
  for (const Case& test : cases) {
    device_->SetViewport({test.left, 0, test.width, 1, 0, 1});
    device_->SetScissorRect({test.from, 0, test.to, 1});
    scene_.Clear(kBlack);
    // The transform maps 4 x 1 pixels onto whatever viewport is set.
    scene_.DrawQuad(0, 0, 4, 1, kWhite);
    for (int32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(test.drawn[x] == 'W' ? kWhite : kBlack, scene_.Pixel(target, x, 0))
          << "viewport " << test.left << "+" << test.width << ", scissor " << test.from << ".."
          << test.to << ", column " << x;
    }
  }
}

TEST_F(GpuHeadlessTest, RenderedTextureSamplesRightWayUp) {
  GpuTexture* first = scene_.MakeTarget(4, 4);
  scene_.Viewport(4, 4);
  scene_.Clear(kBlue);
  scene_.DrawQuad(0, 0, 2, 2, kRed);
  GpuTexture* second = scene_.MakeTarget(4, 4);
  scene_.Clear(kBlack);
  scene_.UseTexture(first);
  scene_.DrawQuad(0, 0, 4, 4, kWhite);
  std::vector<uint32_t> drawn = scene_.Read(second, {0, 0, 4, 4});
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(x < 2 && y < 2 ? kRed : kBlue, drawn[y * 4 + x]) << "at " << x << "," << y;
    }
  }
}

TEST_F(GpuHeadlessTest, MultisampledEdgeResolvesToCoverage) {
  int32_t levels = 0;
  ASSERT_EQ(GPU_OK, device_->CheckMultisampleQualityLevels(GPU_FORMAT_RGBA8, 4, &levels));
  ASSERT_GT(levels, 0) << "the renderer offers no 4x multisampling";
  EXPECT_EQ(GPU_OK, device_->CheckMultisampleQualityLevels(GPU_FORMAT_RGBA8, 3, &levels));
  EXPECT_EQ(0, levels);

  GpuTexture* samples = scene_.MakeTarget(8, 8, 4);
  scene_.Viewport(8, 8);
  scene_.Clear(kBlack);
  const gpu_test::Vertex triangle[3] = {
      {0, 0, kRed, 0, 0, 0}, {0, 0, kRed, 8, 0, 0}, {0, 0, kRed, 0, 8, 0}};
  scene_.DrawVertices(triangle, 3);
  GpuTexture* resolved = nullptr;
  ASSERT_EQ(GPU_OK, device_->CreateTexture({8, 8, 1, 1, GPU_FORMAT_RGBA8,
                                            GPU_BIND_SHADER_RESOURCE | GPU_BIND_RENDER_TARGET},
                                           &resolved));
  scene_.Keep(resolved);
  ASSERT_EQ(GPU_OK, device_->ResolveTexture(resolved, samples));
  std::vector<uint32_t> drawn = scene_.Read(resolved, {0, 0, 8, 8});
  EXPECT_EQ(kRed, drawn[1 * 8 + 1]);
  EXPECT_EQ(kBlack, drawn[7 * 8 + 7]);
  int32_t partial = 0;
  for (uint32_t pixel : drawn) {
    uint32_t red = pixel & 0xFF;
    if (red > 0 && red < 255) ++partial;
  }
  EXPECT_GT(partial, 0) << "the diagonal edge has no partly covered pixel";
  // A multisampled texture is read only through its resolve.
  EXPECT_EQ(GPU_ERROR_INVALID_ARG, device_->ReadTexture(samples, {0, 0, 1, 1}, drawn.data()));
}

// A copy moves every texel as it is, whatever the blend and the write mask;
// what does not match the destination is refused.
TEST_F(GpuHeadlessTest, CopiesATextureTexelForTexel) {
  GpuTexture* source = scene_.MakeTarget(4, 4);
  scene_.Viewport(4, 4);
  scene_.Clear(kBlue);
  scene_.DrawQuad(0, 0, 2, 2, kRed);
  GpuTexture* dest = scene_.MakeTarget(4, 4);
  scene_.Clear(kBlack);
  GpuBlendState* nothing = nullptr;
  ASSERT_EQ(GPU_OK,
            device_->CreateBlendState(gpu_test::Blend(true, GPU_BLEND_ZERO, GPU_BLEND_ONE,
                                                      GPU_BLEND_OP_ADD, 0),
                                      &nothing));
  device_->SetBlendState(scene_.Keep(nothing), nullptr);
  ASSERT_EQ(GPU_OK, device_->CopyTexture(dest, source));
  EXPECT_EQ(scene_.Read(source, {0, 0, 4, 4}), scene_.Read(dest, {0, 0, 4, 4}));
  EXPECT_EQ(kRed, scene_.Pixel(dest, 1, 1)) << "the top row stays on top";
  EXPECT_EQ(kBlue, scene_.Pixel(dest, 3, 3));

  GpuTexture* narrower = scene_.MakeTarget(4, 2);
  GpuTexture* samples = scene_.MakeTarget(4, 4, 4);
  GpuTexture* depth = nullptr;
  ASSERT_EQ(GPU_OK,
            device_->CreateTexture({4, 4, 1, 1, GPU_FORMAT_D24S8, GPU_BIND_DEPTH_STENCIL}, &depth));
  scene_.Keep(depth);
  const std::pair<GpuTexture*, GpuTexture*> refused[] = {
      {narrower, source}, {source, narrower}, {dest, samples}, {samples, source},
      {dest, depth},      {source, source},   {nullptr, source}, {dest, nullptr}};
  for (const auto& [to, from] : refused) {
    EXPECT_EQ(GPU_ERROR_INVALID_ARG, device_->CopyTexture(to, from));
  }
  EXPECT_EQ(kRed, scene_.Pixel(dest, 0, 0));
}

TEST_F(GpuHeadlessTest, DepthIsZOverW) {
  GpuTexture* target = scene_.MakeTarget(2, 2);
  GpuTexture* depth = nullptr;
  ASSERT_EQ(GPU_OK,
            device_->CreateTexture({2, 2, 1, 1, GPU_FORMAT_D24S8, GPU_BIND_DEPTH_STENCIL}, &depth));
  scene_.Keep(depth);
  scene_.Target(target, depth);
  scene_.Viewport(2, 2);
  scene_.Clear(kBlack);
  // Depth 0.6 in the buffer: a quad at z 0.5 is nearer, one at 0.7 farther.
  scene_.ClearDepth(0.6f);
  device_->SetDepthStencilState(scene_.Keep(scene_.MakeDepthState(true, GPU_COMPARE_LESS)), 0);
  scene_.DrawQuad(0, 0, 2, 2, kGreen, 0.7f);
  EXPECT_EQ(kBlack, scene_.Pixel(target, 0, 0));
  scene_.DrawQuad(0, 0, 2, 2, kRed, 0.5f);
  EXPECT_EQ(kRed, scene_.Pixel(target, 0, 0));
  scene_.DrawQuad(0, 0, 2, 2, kBlue, 0.55f);
  EXPECT_EQ(kRed, scene_.Pixel(target, 0, 0));
}

// Depth clears wait for a draw that tests depth: what that draw meets is
// the last clear, whatever drew in between without the test.
TEST_F(GpuHeadlessTest, OwedDepthClearHoldsForTheNextDepthTest) {
  GpuTexture* target = scene_.MakeTarget(2, 2);
  GpuTexture* depth = nullptr;
  ASSERT_EQ(GPU_OK,
            device_->CreateTexture({2, 2, 1, 1, GPU_FORMAT_D24S8, GPU_BIND_DEPTH_STENCIL}, &depth));
  scene_.Keep(depth);
  scene_.Target(target, depth);
  scene_.Viewport(2, 2);
  scene_.Clear(kBlack);
  scene_.ClearDepth(0.2f);
  scene_.DrawQuad(0, 0, 2, 2, kGreen, 0.9f);
  EXPECT_EQ(kGreen, scene_.Pixel(target, 0, 0));
  scene_.ClearDepth(0.6f);
  device_->SetDepthStencilState(scene_.Keep(scene_.MakeDepthState(true, GPU_COMPARE_LESS)), 0);
  scene_.DrawQuad(0, 0, 2, 2, kRed, 0.5f);
  EXPECT_EQ(kRed, scene_.Pixel(target, 0, 0));
  scene_.ClearDepth(0.4f);
  scene_.DrawQuad(0, 0, 2, 2, kBlue, 0.45f);
  EXPECT_EQ(kRed, scene_.Pixel(target, 0, 0));
  scene_.DrawQuad(0, 0, 2, 2, kBlue, 0.3f);
  EXPECT_EQ(kBlue, scene_.Pixel(target, 0, 0));
}

TEST_F(GpuHeadlessTest, FrontFacesAreClockwiseOnScreen) {
  GpuTexture* target = scene_.MakeTarget(4, 4);
  scene_.Viewport(4, 4);
  // Top-left, top-right, bottom-left: clockwise with y growing downwards.
  const gpu_test::Vertex clockwise[3] = {
      {0, 0, kRed, 0, 0, 0}, {0, 0, kRed, 4, 0, 0}, {0, 0, kRed, 0, 4, 0}};
  struct Case {
    GpuCull cull;
    uint32_t expected;
  };
  for (const Case& test : {Case{GPU_CULL_BACK, kRed}, Case{GPU_CULL_FRONT, kBlack}}) {
    GpuRasterizerState* state = nullptr;
    ASSERT_EQ(GPU_OK, device_->CreateRasterizerState({GPU_FILL_SOLID, test.cull, false}, &state));
    scene_.Keep(state);
    device_->SetRasterizerState(state);
    scene_.Clear(kBlack);
    scene_.DrawVertices(clockwise, 3);
    EXPECT_EQ(test.expected, scene_.Pixel(target, 0, 0)) << "cull " << test.cull;
  }
}

// A discarding map gives the draws after it new vertices while the draws
// before it keep theirs; a no-overwrite map keeps the bytes it does not
// write, which draws after it still read.
TEST_F(GpuHeadlessTest, MapsKeepWhatEarlierDrawsRead) {
  GpuTexture* target = scene_.MakeTarget(4, 2);
  scene_.Viewport(4, 2);
  scene_.Clear(kBlack);
  GpuBuffer* buffer = nullptr;
  ASSERT_EQ(GPU_OK, device_->CreateBuffer(
                        {12 * sizeof(gpu_test::Vertex), GPU_BUFFER_VERTEX, GPU_USAGE_DYNAMIC},
                        &buffer));
  scene_.Keep(buffer);
  auto quad = [](float left, uint32_t colour, gpu_test::Vertex* out) {
    const float right = left + 1.0f;
    const gpu_test::Vertex corners[6] = {
        {0, 0, colour, left, 0, 0},  {0, 0, colour, right, 0, 0}, {0, 0, colour, left, 2, 0},
        {0, 0, colour, right, 0, 0}, {0, 0, colour, right, 2, 0}, {0, 0, colour, left, 2, 0}};
    std::copy(corners, corners + 6, out);
  };
  auto map = [&](GpuMapMode mode) {
    void* data = nullptr;
    EXPECT_EQ(GPU_OK, device_->MapBuffer(buffer, mode, &data));
    return static_cast<gpu_test::Vertex*>(data);
  };
  device_->SetVertexBuffer(buffer, sizeof(gpu_test::Vertex), 0);
  gpu_test::Vertex* vertices = map(GPU_MAP_DISCARD);
  ASSERT_NE(nullptr, vertices);
  quad(0, kRed, vertices);
  ASSERT_EQ(GPU_OK, device_->UnmapBuffer(buffer));
  EXPECT_EQ(GPU_OK, device_->Draw(6, 0));
  vertices = map(GPU_MAP_NO_OVERWRITE);
  ASSERT_NE(nullptr, vertices);
  quad(1, kGreen, vertices + 6);
  ASSERT_EQ(GPU_OK, device_->UnmapBuffer(buffer));
  scene_.Clear(kBlack);
  EXPECT_EQ(GPU_OK, device_->Draw(12, 0));
  vertices = map(GPU_MAP_DISCARD);
  ASSERT_NE(nullptr, vertices);
  quad(3, kBlue, vertices);
  ASSERT_EQ(GPU_OK, device_->UnmapBuffer(buffer));
  EXPECT_EQ(GPU_OK, device_->Draw(6, 0));
  const uint32_t expected[4] = {kRed, kGreen, kBlack, kBlue};
  for (int32_t x = 0; x < 4; ++x) {
    EXPECT_EQ(expected[x], scene_.Pixel(target, x, 1)) << "column " << x;
  }
}

TEST_F(GpuHeadlessTest, PixelConstantsUseTheirOwnBindings) {
  GpuTexture* target = scene_.MakeTarget(2, 2);
  scene_.Viewport(2, 2);
  scene_.Clear(kBlack);
  scene_.SetTint(0.0f, 1.0f, 0.0f, 1.0f);
  scene_.DrawQuad(0, 0, 2, 2, kWhite);
  EXPECT_EQ(kGreen, scene_.Pixel(target, 1, 1));
}

// The device leaves out calls that would set what the context holds. A
// deleted texture or buffer is unbound by the context itself, and the next
// one made may get its name where the driver reuses names: binding that
// one must still reach the context.
TEST_F(GpuHeadlessTest, ObjectsMadeAfterDeletedOnesAreBoundAfresh) {
  Scene& scene = scene_;
  IGpuDevice* device = device_;
  GpuTexture* target = scene.MakeTarget(2, 2);
  scene.Viewport(2, 2);
  const uint32_t colours[] = {kRed, kGreen, kBlue};
  for (uint32_t colour : colours) {
    GpuTexture* texture = scene.MakeTexture(1, 1, &colour);
    GpuView* view = nullptr;
    ASSERT_EQ(GPU_OK, device->CreateShaderResourceView(texture, &view));
    device->SetShaderResource(0, view);
    scene.Clear(kBlack);
    scene.DrawQuad(0, 0, 2, 2, kWhite);
    EXPECT_EQ(colour, scene.Pixel(target, 1, 1));
    device->Release(view);
    device->Release(texture);
  }
  scene.UseTexture(scene.white());
  for (uint32_t colour : colours) {
    const float tint[4] = {(colour & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f,
                           ((colour >> 16) & 0xFF) / 255.0f, 1.0f};
    GpuBuffer* buffer = nullptr;
    ASSERT_EQ(GPU_OK, device->CreateBuffer({16, GPU_BUFFER_CONSTANT, GPU_USAGE_DEFAULT}, &buffer));
    ASSERT_EQ(GPU_OK, device->UpdateBuffer(buffer, 0, sizeof tint, tint));
    device->SetPixelConstantBuffer(0, buffer);
    scene.Clear(kBlack);
    scene.DrawQuad(0, 0, 2, 2, kWhite);
    EXPECT_EQ(colour, scene.Pixel(target, 1, 1));
    device->Release(buffer);
  }
}

// A clear ignores the scissor and write mask, and leaves both in force for
// the draws after it, whether the scissor box covers the target or not and
// whichever target was bound when the box was set.
TEST_F(GpuHeadlessTest, DrawsAfterAClearKeepTheirScissorAndMask) {
  GpuTexture* other = scene_.MakeTarget(4, 2);
  GpuTexture* target = scene_.MakeTarget(8, 4);
  scene_.Viewport(8, 4);
  ASSERT_NO_FATAL_FAILURE(UseScissor());
  struct Case {
    GpuRect scissor;
    GpuRect drawn;  // within the target
  };
  const Case cases[] = {{{2, 1, 6, 3}, {2, 1, 6, 3}}, {{-1, -1, 9, 5}, {0, 0, 8, 4}},
                        {{0, 0, 8, 4}, {0, 0, 8, 4}}, {{0, 2, 8, 4}, {0, 2, 8, 4}}};
  for (const Case& c : cases) {
    device_->SetScissorRect(c.scissor);
    scene_.Clear(kBlue);
    scene_.DrawQuad(0, 0, 8, 4, kGreen);
    std::vector<uint32_t> drawn = scene_.Read(target, {0, 0, 8, 4});
    for (int32_t y = 0; y < 4; ++y) {
      for (int32_t x = 0; x < 8; ++x) {
        const bool inside =
            x >= c.drawn.left && x < c.drawn.right && y >= c.drawn.top && y < c.drawn.bottom;
        EXPECT_EQ(inside ? kGreen : kBlue, drawn[y * 8 + x])
            << "scissor " << c.scissor.left << "," << c.scissor.top << " at " << x << "," << y;
      }
    }
  }
  // The box was set for the larger target: the smaller one, cleared while
  // not bound and then drawn into, has its lower half cut.
  device_->SetScissorRect({0, 1, 8, 4});
  GpuView* view = nullptr;
  ASSERT_EQ(GPU_OK, device_->CreateRenderTargetView(other, &view));
  scene_.Keep(view);
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  EXPECT_EQ(GPU_OK, device_->ClearRenderTarget(view, red));
  for (uint32_t pixel : scene_.Read(other, {0, 0, 4, 2})) EXPECT_EQ(kRed, pixel);
  GpuBlendDesc greenOnly =
      gpu_test::Blend(false, GPU_BLEND_ONE, GPU_BLEND_ZERO, GPU_BLEND_OP_ADD, GPU_WRITE_GREEN);
  device_->SetBlendState(scene_.MakeBlend(greenOnly), nullptr);
  scene_.Target(other);
  scene_.Viewport(4, 2);
  scene_.Clear(kBlack);
  scene_.DrawQuad(0, 0, 4, 2, kWhite);
  std::vector<uint32_t> drawn = scene_.Read(other, {0, 0, 4, 2});
  for (int32_t x = 0; x < 4; ++x) {
    EXPECT_EQ(kBlack, drawn[x]) << "at " << x << ",0";
    EXPECT_EQ(kGreen, drawn[4 + x]) << "at " << x << ",1";
  }
}

// The state manager releases its sampler and makes the next one, often with
// a description it used before, on every change: each draw must sample as
// the sampler bound for it says, whether the device made it anew, handed
// back an earlier one or deleted the old one first (past the samplers it
// keeps, where a new sampler may get a deleted one's name).
TEST_F(GpuHeadlessTest, RemadeSamplersSampleAsDescribed) {
  const uint32_t pixels[2] = {kBlack, kWhite};
  GpuTexture* texture = scene_.Keep(scene_.MakeTexture(2, 1, pixels));
  GpuTexture* target = scene_.MakeTarget(8, 1);
  scene_.Viewport(8, 1);
  scene_.UseTexture(texture);
  for (int32_t i = 0; i < 160; ++i) {
    // Three in four repeat a description; the rest, forty, are all new.
    const bool linear = i % 2 == 1;
    const float bias = i % 4 == 3 ? float(i) * 0.001f : 0.0f;
    const GpuFilter filter = linear ? GPU_FILTER_LINEAR : GPU_FILTER_POINT;
    const GpuSamplerDesc desc = {filter, filter, GPU_FILTER_POINT, false, GPU_ADDRESS_CLAMP,
                                 GPU_ADDRESS_CLAMP, bias, 1, 0.0f, 1000.0f};
    GpuSampler* sampler = nullptr;
    ASSERT_EQ(GPU_OK, device_->CreateSampler(desc, &sampler));
    device_->SetSamplers(0, 1, &sampler);
    scene_.Clear(kRed);
    scene_.DrawQuad(0, 0, 8, 1, kWhite);
    const uint32_t left = scene_.Pixel(target, 3, 0);
    const uint32_t right = scene_.Pixel(target, 4, 0);
    if (linear) {
      EXPECT_TRUE(left != kBlack && left != kWhite && left != kRed) << "draw " << i;
      EXPECT_TRUE(right != kBlack && right != kWhite && right != kRed) << "draw " << i;
    } else {
      EXPECT_EQ(kBlack, left) << "draw " << i;
      EXPECT_EQ(kWhite, right) << "draw " << i;
    }
    device_->Release(sampler);
  }
}

// Draws take their vertices from the buffer, layout, stride and offset
// bound for them, however the inputs change between draws and whichever
// came before; a buffer or layout made after one released is read afresh,
// even where it gets the old one's address or name.
TEST_F(GpuHeadlessTest, DrawsReadTheVertexInputBoundForThem) {
  GpuTexture* target = scene_.MakeTarget(2, 2);
  scene_.Viewport(2, 2);
  // Position, colour, texture coordinates: the engine's order turned about.
  const GpuInputElement turned[] = {{GPU_SEMANTIC_POSITION, 0, GPU_ELEMENT_FLOAT3, 0},
                                    {GPU_SEMANTIC_COLOR, 0, GPU_ELEMENT_RGBA8_UNORM, 12},
                                    {GPU_SEMANTIC_TEXCOORD, 0, GPU_ELEMENT_FLOAT2, 16}};
  GpuInputLayout* layouts[2] = {nullptr, nullptr};
  const GpuInputElement engine[] = {{GPU_SEMANTIC_TEXCOORD, 0, GPU_ELEMENT_FLOAT2, 0},
                                    {GPU_SEMANTIC_COLOR, 0, GPU_ELEMENT_RGBA8_UNORM, 8},
                                    {GPU_SEMANTIC_POSITION, 0, GPU_ELEMENT_FLOAT3, 12}};
  ASSERT_EQ(GPU_OK, device_->CreateInputLayout(engine, 3, scene_.vertexShader(), &layouts[0]));
  ASSERT_EQ(GPU_OK, device_->CreateInputLayout(turned, 3, scene_.vertexShader(), &layouts[1]));
  GpuBuffer* buffers[2] = {nullptr, nullptr};
  for (GpuBuffer*& buffer : buffers) {
    ASSERT_EQ(GPU_OK, device_->CreateBuffer({1024, GPU_BUFFER_VERTEX, GPU_USAGE_DYNAMIC}, &buffer));
  }
  enum Remake { kNothing, kBuffer, kLayout };
  struct Case {
    int32_t buffer;
    int32_t layout;  // 0 the engine's, 1 turned about
    int32_t stride;
    int32_t offset;  // in bytes, not always whole vertices
    Remake remake;   // released and made anew before the draw
    uint32_t colour;
  };
  const Case cases[] = {
      {0, 0, 24, 0, kNothing, kRed},      {1, 0, 24, 0, kNothing, kGreen},
      {0, 0, 24, 0, kNothing, kBlue},     {1, 0, 24, 0, kNothing, kWhite},
      {0, 1, 24, 0, kNothing, kRed},      {0, 0, 24, 0, kNothing, kGreen},
      {0, 0, 32, 0, kNothing, kBlue},     {0, 0, 24, 8, kNothing, kRed},
      {0, 0, 24, 48, kNothing, kGreen},   {0, 0, 24, 8, kNothing, kWhite},
      {1, 0, 24, 0, kBuffer, kBlue},      {1, 0, 24, 0, kNothing, kRed},
      {1, 1, 24, 0, kLayout, kGreen},     {0, 1, 32, 8, kNothing, kBlue},
      {1, 1, 24, 0, kBuffer, kWhite},
  };
  int32_t step = 0;
  for (const Case& test : cases) {
    if (test.remake == kBuffer) {
      device_->Release(buffers[test.buffer]);
      ASSERT_EQ(GPU_OK, device_->CreateBuffer({1024, GPU_BUFFER_VERTEX, GPU_USAGE_DYNAMIC},
                                              &buffers[test.buffer]));
    } else if (test.remake == kLayout) {
      device_->SetInputLayout(nullptr);
      device_->Release(layouts[test.layout]);
      ASSERT_EQ(GPU_OK, device_->CreateInputLayout(test.layout == 0 ? engine : turned, 3,
                                                   scene_.vertexShader(), &layouts[test.layout]));
    }
    void* data = nullptr;
    ASSERT_EQ(GPU_OK, device_->MapBuffer(buffers[test.buffer], GPU_MAP_DISCARD, &data));
    auto* bytes = static_cast<uint8_t*>(data);
    std::memset(bytes, 0, 1024);
    const float corners[6][2] = {{0, 0}, {2, 0}, {0, 2}, {2, 0}, {2, 2}, {0, 2}};
    for (int32_t i = 0; i < 6; ++i) {
      const float position[3] = {corners[i][0], corners[i][1], 0.0f};
      const float uv[2] = {0.0f, 0.0f};
      uint8_t* vertex = bytes + test.offset + i * test.stride;
      const int32_t at[3] = {test.layout == 0 ? 12 : 0, test.layout == 0 ? 8 : 12,
                             test.layout == 0 ? 0 : 16};
      std::memcpy(vertex + at[0], position, sizeof position);
      std::memcpy(vertex + at[1], &test.colour, sizeof test.colour);
      std::memcpy(vertex + at[2], uv, sizeof uv);
    }
    ASSERT_EQ(GPU_OK, device_->UnmapBuffer(buffers[test.buffer]));
    device_->SetInputLayout(layouts[test.layout]);
    device_->SetVertexBuffer(buffers[test.buffer], test.stride, test.offset);
    scene_.Clear(kBlack);
    EXPECT_EQ(GPU_OK, device_->Draw(6, 0));
    EXPECT_EQ(test.colour, scene_.Pixel(target, 1, 1)) << "step " << step;
    ++step;
  }
  device_->ClearState();
  for (GpuBuffer* buffer : buffers) device_->Release(buffer);
  for (GpuInputLayout* layout : layouts) device_->Release(layout);
  scene_.Bind();
}

TEST_F(GpuHeadlessTest, RefusesWhatTheDesignRefuses) {
  GpuShader* shader = nullptr;
  static const char kNotGlsl[] = "DXBC\x01\x02";
  EXPECT_EQ(GPU_ERROR_INVALID_ARG, device_->CreateVertexShader(kNotGlsl, sizeof kNotGlsl, &shader));
  EXPECT_EQ(nullptr, shader);
  static const char kBroken[] = "#version 330 core\nvoid main() { undefined_call(); }\n";
  EXPECT_EQ(GPU_ERROR_INVALID_ARG,
            device_->CreatePixelShader(kBroken, sizeof kBroken - 1, &shader));

  // The shader reads colour at location 1; a layout without it fails.
  const GpuInputElement noColour[] = {{GPU_SEMANTIC_TEXCOORD, 0, GPU_ELEMENT_FLOAT2, 0},
                                      {GPU_SEMANTIC_POSITION, 0, GPU_ELEMENT_FLOAT3, 12}};
  GpuInputLayout* layout = nullptr;
  EXPECT_EQ(GPU_ERROR_INVALID_ARG,
            device_->CreateInputLayout(noColour, 2, scene_.vertexShader(), &layout));
  EXPECT_EQ(nullptr, layout);

  GpuTexture* texture = nullptr;
  int32_t tooLarge = device_->GetMaxTextureSize() + 1;
  EXPECT_EQ(GPU_ERROR_INVALID_ARG,
            device_->CreateTexture({tooLarge, 1, 1, 1, GPU_FORMAT_RGBA8, GPU_BIND_SHADER_RESOURCE},
                                   &texture));
  GpuBlendState* blend = nullptr;
  GpuBlendDesc colourForAlpha = gpu_test::Blend(true, GPU_BLEND_SRC_COLOR, GPU_BLEND_ZERO);
  EXPECT_EQ(GPU_ERROR_INVALID_ARG, device_->CreateBlendState(colourForAlpha, &blend));
}

}  // namespace
