// Shared helpers of the graphics device tests: a headless device with the
// engine's textured stride-24 vertex layout, a pixel-space transform, point
// sampling, and quads drawn through a dynamic vertex buffer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gpu/gpu_device.h"

namespace gpu_test {

// The engine's stride-24 vertex: texture coordinates, colour, position.
struct Vertex {
  float u, v;
  uint32_t colour;  // 0xAABBGGRR: bytes red, green, blue, alpha
  float x, y, z;
};

// Colours in the Vertex byte order, each with alpha 0xFF, so kBlack clears to opaque black.
constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFFFF0000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;

// Row-major matrix times row vector, as the design's shaders compute it.
constexpr char kVertexShader[] = R"(#version 330 core
layout(std140, binding = 0) uniform Transform { mat4 worldviewproj; };
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;
layout(location = 3) in vec2 texcoord;
out vec4 v_colour;
out vec2 v_texcoord;
void main() {
  gl_Position = worldviewproj * vec4(position, 1.0);
  v_colour = colour;
  v_texcoord = texcoord;
}
)";

// The constructor binds a 1x1 white texture and sets the tint to 1, 1, 1, 1, so by default a
// pixel's output equals its vertex colour.
constexpr char kPixelShader[] = R"(#version 330 core
layout(std140, binding = 16) uniform Tint { vec4 tint; };
layout(binding = 0) uniform sampler2D image;
in vec4 v_colour;
in vec2 v_texcoord;
layout(location = 0) out vec4 result;
void main() {
  result = texture(image, v_texcoord) * v_colour * tint;
}
)";

// The second call's result is not checked; callers test the returned pointer instead, as the
// long-draws test does in SetUp.
inline IGpuDevice* CreateHeadlessDevice() {
  IGpuDevice* device = nullptr;
  GpuBackend backend = {GPU_BACKEND_GL_HEADLESS, nullptr};
  if (Gpu_Failed(Gpu_CreateDevice(backend, GPU_DRIVER_HARDWARE, &device))) {
    Gpu_CreateDevice(backend, GPU_DRIVER_SOFTWARE, &device);
  }
  return device;
}

// Colour and alpha use the same factors and operation. For example, Blend(true,
// GPU_BLEND_SRC_ALPHA, GPU_BLEND_INV_SRC_ALPHA) blends both by source alpha.
inline GpuBlendDesc Blend(bool enable, GpuBlend source, GpuBlend dest,
                          GpuBlendOp op = GPU_BLEND_OP_ADD, uint8_t mask = GPU_WRITE_ALL) {
  return GpuBlendDesc{enable, source, dest, op, source, dest, op, mask};
}

// Owns a device (possibly a decorator) and what the quads need; binds it all.
class Scene {
 public:
  // A null device leaves every handle null and makes the destructor do nothing, so no other method
  // may be called then. The vertex shader is made before the layout, which is checked against it.
  // The white texture is made before Bind, which builds its view.
  explicit Scene(IGpuDevice* device) : device_(device) {
    if (device_ == nullptr) return;
    EXPECT_EQ(GPU_OK,
              device_->CreateVertexShader(kVertexShader, sizeof kVertexShader - 1, &vertexShader_));
    EXPECT_EQ(GPU_OK,
              device_->CreatePixelShader(kPixelShader, sizeof kPixelShader - 1, &pixelShader_));
    // Offsets 0, 8 and 12 follow the fields of Vertex, whose 24 bytes become the stride passed to
    // SetVertexBuffer.
    const GpuInputElement elements[] = {
        {GPU_SEMANTIC_TEXCOORD, 0, GPU_ELEMENT_FLOAT2, 0},
        {GPU_SEMANTIC_COLOR, 0, GPU_ELEMENT_RGBA8_UNORM, 8},
        {GPU_SEMANTIC_POSITION, 0, GPU_ELEMENT_FLOAT3, 12},
    };
    EXPECT_EQ(GPU_OK, device_->CreateInputLayout(elements, 3, vertexShader_, &layout_));
    // Room for 6 * 64 vertices of 24 bytes: 64 quads, or 384 vertices for DrawVertices.
    EXPECT_EQ(GPU_OK, device_->CreateBuffer({6 * 64 * 24, GPU_BUFFER_VERTEX, GPU_USAGE_DYNAMIC},
                                            &vertices_));
    // 64 bytes hold the 4x4 float matrix written by Viewport; the tint buffer below holds one vec4
    // of 16 bytes.
    EXPECT_EQ(GPU_OK,
              device_->CreateBuffer({64, GPU_BUFFER_CONSTANT, GPU_USAGE_DEFAULT}, &transform_));
    EXPECT_EQ(GPU_OK, device_->CreateBuffer({16, GPU_BUFFER_CONSTANT, GPU_USAGE_DEFAULT}, &tint_));
    // Point filtering with clamped addressing makes each pixel take exactly one texel, so texture
    // reads compare exactly.
    GpuSamplerDesc point = {GPU_FILTER_POINT,
                            GPU_FILTER_POINT,
                            GPU_FILTER_POINT,
                            false,
                            GPU_ADDRESS_CLAMP,
                            GPU_ADDRESS_CLAMP,
                            0.0f,
                            1,
                            0.0f,
                            1000.0f};
    EXPECT_EQ(GPU_OK, device_->CreateSampler(point, &sampler_));
    const uint32_t white = kWhite;
    white_ = MakeTexture(1, 1, &white);
    SetTint(1.0f, 1.0f, 1.0f, 1.0f);
    Bind();
  }

  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // ClearState unbinds everything before the objects are released; all of them are released before
  // the device itself is deleted.
  ~Scene() {
    if (device_ == nullptr) return;
    device_->ClearState();
    void* objects[] = {vertexShader_, pixelShader_, layout_,    vertices_, transform_,
                       tint_,         sampler_,     whiteView_, white_,    noCull_};
    for (void* object : objects) device_->Release(object);
    for (void* object : made_) device_->Release(object);
    delete device_;
  }

  IGpuDevice* device() { return device_; }
  GpuShader* vertexShader() { return vertexShader_; }
  GpuTexture* white() { return white_; }

  // Shaders, layout, buffers, sampler, no culling and a white texture.
  void Bind() {
    device_->SetVertexShader(vertexShader_);
    device_->SetPixelShader(pixelShader_);
    device_->SetInputLayout(layout_);
    device_->SetTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
    device_->SetVertexConstantBuffer(0, transform_);
    device_->SetPixelConstantBuffer(0, tint_);
    device_->SetSamplers(0, 1, &sampler_);
    if (noCull_ == nullptr) {
      EXPECT_EQ(GPU_OK,
                device_->CreateRasterizerState({GPU_FILL_SOLID, GPU_CULL_NONE, false}, &noCull_));
    }
    device_->SetRasterizerState(noCull_);
    device_->SetDepthStencilState(Keep(MakeDepthState(false, GPU_COMPARE_ALWAYS)), 0);
    if (whiteView_ == nullptr) device_->CreateShaderResourceView(white_, &whiteView_);
    device_->SetShaderResource(0, whiteView_);
  }

  // The pixel shader multiplies every pixel by this. For example, SetTint(1, 1, 1, 0.5) halves the
  // output alpha.
  void SetTint(float r, float g, float b, float a) {
    const float tint[4] = {r, g, b, a};
    EXPECT_EQ(GPU_OK, device_->UpdateBuffer(tint_, 0, sizeof tint, tint));
  }

  // A texture of width x height RGBA pixels given top row first.
  GpuTexture* MakeTexture(int32_t width, int32_t height, const uint32_t* pixels) {
    GpuTexture* texture = nullptr;
    GpuTextureDesc desc = {
        width, height, 1, 1, GPU_FORMAT_RGBA8, GPU_BIND_SHADER_RESOURCE | GPU_BIND_RENDER_TARGET};
    EXPECT_EQ(GPU_OK, device_->CreateTexture(desc, &texture));
    EXPECT_EQ(GPU_OK, device_->UpdateTexture(texture, 0, {0, 0, width, height}, pixels, width * 4));
    return texture;
  }

  // A render target of that size bound as target 0 with a full viewport;
  // kept until the scene ends, as are its views.
  GpuTexture* MakeTarget(int32_t width, int32_t height, int32_t samples = 1) {
    GpuTexture* texture = nullptr;
    uint32_t bind = GPU_BIND_RENDER_TARGET | (samples == 1 ? GPU_BIND_SHADER_RESOURCE : 0);
    EXPECT_EQ(GPU_OK, device_->CreateTexture({width, height, 1, samples, GPU_FORMAT_RGBA8, bind},
                                             &texture));
    made_.push_back(texture);
    Target(texture);
    return texture;
  }

  // Makes the texture target 0, with a viewport and transform of its size.
  void Target(GpuTexture* texture, GpuTexture* depth = nullptr) {
    GpuView* view = nullptr;
    EXPECT_EQ(GPU_OK, device_->CreateRenderTargetView(texture, &view));
    made_.push_back(view);
    GpuView* depthView = nullptr;
    if (depth != nullptr) {
      EXPECT_EQ(GPU_OK, device_->CreateDepthStencilView(depth, &depthView));
      made_.push_back(depthView);
    }
    EXPECT_EQ(GPU_OK, device_->SetRenderTargets(1, &view, depthView));
    target_ = view;
    depthTarget_ = depthView;
  }

  // GLSL reads the 16 floats as columns, so worldviewproj * v equals the row vector times the
  // matrix as stored. With width 48, x = 24 gives 24 * 2/48 - 1 = 0, the centre. A pixel y of 0
  // maps to +1, the top.
  void Viewport(int32_t width, int32_t height) {
    device_->SetViewport(
        {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f});
    // Pixel coordinates, y down, z passed through; stored row after row.
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float matrix[16] = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    EXPECT_EQ(GPU_OK, device_->UpdateBuffer(transform_, 0, sizeof matrix, matrix));
  }

  // Unpacks 0xAABBGGRR byte by byte into 0..1 floats. kBlack gives 0, 0, 0, 1.
  void Clear(uint32_t colour) {
    const float rgba[4] = {(colour & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f,
                           ((colour >> 16) & 0xFF) / 255.0f, (colour >> 24) / 255.0f};
    EXPECT_EQ(GPU_OK, device_->ClearRenderTarget(target_, rgba));
  }

  GpuView* depthTarget() const { return depthTarget_; }

  void ClearDepth(float depth) {
    EXPECT_EQ(GPU_OK, device_->ClearDepthStencil(depthTarget_, GPU_CLEAR_DEPTH, depth, 0));
  }

  // Replaces the white texture at slot 0 with a new view, kept until the scene ends. Bind puts the
  // white texture back.
  void UseTexture(GpuTexture* texture) {
    GpuView* view = nullptr;
    EXPECT_EQ(GPU_OK, device_->CreateShaderResourceView(texture, &view));
    made_.push_back(view);
    EXPECT_EQ(GPU_OK, device_->SetShaderResource(0, view));
  }

  GpuBlendState* MakeBlend(const GpuBlendDesc& desc) {
    GpuBlendState* state = nullptr;
    EXPECT_EQ(GPU_OK, device_->CreateBlendState(desc, &state));
    made_.push_back(state);
    return state;
  }

  // enable turns on both the depth test and depth writes; stencil stays off with keep operations.
  // The state is not added to made_, unlike MakeBlend; Bind passes it through Keep.
  GpuDepthStencilState* MakeDepthState(bool enable, GpuComparison comparison) {
    GpuStencilFace keep = {GPU_STENCIL_KEEP, GPU_STENCIL_KEEP, GPU_STENCIL_KEEP,
                           GPU_COMPARE_ALWAYS};
    GpuDepthStencilState* state = nullptr;
    EXPECT_EQ(GPU_OK, device_->CreateDepthStencilState(
                          {enable, enable, comparison, false, 0xFF, 0xFF, keep, keep}, &state));
    return state;
  }

  // Stores any created object in made_ so the destructor releases it, and returns it so the call
  // can wrap a creation.
  template <typename T>
  T* Keep(T* object) {
    made_.push_back(object);
    return object;
  }

  // Writes the vertices through a discarding map and draws them as a list.
  void DrawVertices(const Vertex* vertices, int32_t count) {
    void* data = nullptr;
    ASSERT_EQ(GPU_OK, device_->MapBuffer(vertices_, GPU_MAP_DISCARD, &data));
    std::memcpy(data, vertices, sizeof(Vertex) * static_cast<size_t>(count));
    ASSERT_EQ(GPU_OK, device_->UnmapBuffer(vertices_));
    device_->SetVertexBuffer(vertices_, sizeof(Vertex), 0);
    EXPECT_EQ(GPU_OK, device_->Draw(count, 0));
  }

  // A rectangle in pixels with texture coordinates 0..1 over it.
  void DrawQuad(float left, float top, float right, float bottom, uint32_t colour, float z = 0.0f) {
    const Vertex quad[6] = {
        {0, 0, colour, left, top, z},     {1, 0, colour, right, top, z},
        {0, 1, colour, left, bottom, z},  {1, 0, colour, right, top, z},
        {1, 1, colour, right, bottom, z}, {0, 1, colour, left, bottom, z},
    };
    DrawVertices(quad, 6);
  }

  // The target's pixels as 0xAABBGGRR, top row first.
  std::vector<uint32_t> Read(GpuTexture* texture, const GpuRect& box) {
    std::vector<uint32_t> pixels(
        static_cast<size_t>((box.right - box.left) * (box.bottom - box.top)));
    EXPECT_EQ(GPU_OK, device_->ReadTexture(texture, box, pixels.data()));
    return pixels;
  }

  // A one-pixel box, {x, y, x + 1, y + 1}.
  uint32_t Pixel(GpuTexture* texture, int32_t x, int32_t y) {
    return Read(texture, {x, y, x + 1, y + 1})[0];
  }

 private:
  // Owned: deleted in the destructor. Copying is deleted, so the device is deleted only once.
  IGpuDevice* device_;
  GpuShader* vertexShader_ = nullptr;
  GpuShader* pixelShader_ = nullptr;
  GpuInputLayout* layout_ = nullptr;
  GpuBuffer* vertices_ = nullptr;
  GpuBuffer* transform_ = nullptr;
  GpuBuffer* tint_ = nullptr;
  GpuSampler* sampler_ = nullptr;
  GpuTexture* white_ = nullptr;
  GpuView* whiteView_ = nullptr;
  GpuRasterizerState* noCull_ = nullptr;
  GpuView* target_ = nullptr;
  GpuView* depthTarget_ = nullptr;
  // Objects of mixed types, released in the order they were pushed.
  std::vector<void*> made_;
};

// Channel-wise comparison allowing one step of rounding.
inline bool Near(uint32_t a, uint32_t b) {
  // Each of the four bytes may differ by at most 1. For example, 0x80 against 0x81 passes, but
  // 0x80 against 0x82 fails.
  for (int shift = 0; shift < 32; shift += 8) {
    int difference = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (difference < -1 || difference > 1) return false;
  }
  return true;
}

}  // namespace gpu_test
