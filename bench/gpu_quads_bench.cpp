// Textured quads per second through the graphics device layer on the
// headless OpenGL backend: batches of 10,000 alpha-blended quads of one
// texture, in the engine's stride-24 vertex layout, into a 1280 x 720 target.
// Each batch is written through a discarding map and drawn as one triangle
// list; reading one pixel back afterwards makes the time include the
// rasterising.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gpu/gpu_device.h"
#include "runner/base/memory_manager.h"

namespace {

// Builds one device with a render target, a soft-disc texture, two shaders, a pixel-space
// transform and fixed blend, depth and raster states, then times only the upload and drawing of a
// vertex array built once per argument by MakeQuads. Each iteration copies that array into the
// dynamic buffer, draws it and reads a pixel, so vertex generation stays outside the timing but
// the copy does not. Nothing bound before the loop is changed inside it. After the loop ClearState
// unbinds everything and each created object is released in the reverse of its creation order.
constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int32_t kQuads = 10000;
constexpr int32_t kTextureSize = 64;

// Field order fixes the stride-24 layout: u and v at offset 0, the packed colour at 8, x, y, z at
// 12, the same offsets the three input elements below give; moving a field means changing those
// offsets too.
struct Vertex {
  float u, v;
  uint32_t colour;
  float x, y, z;
};

// Multiplies each pixel-space position by the block at binding 0, which SetVertexConstantBuffer(0,
// transform) fills before any draw.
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

// With every vertex colour 0xC0FFFFFF, the top byte 0xC0 (192 of 255) scales the sampled alpha, so
// even the disc's centre is only about three-quarters opaque.
constexpr char kPixelShader[] = R"(#version 330 core
layout(binding = 0) uniform sampler2D image;
in vec4 v_colour;
in vec2 v_texcoord;
layout(location = 0) out vec4 result;
void main() { result = texture(image, v_texcoord) * v_colour; }
)";

// Quads of the given size at scattered places, six vertices each.
std::vector<Vertex> MakeQuads(float size) {
  std::vector<Vertex> vertices;
  vertices.reserve(kQuads * 6);
  uint32_t seed = 12345;
  // The low 8 bits of the state are dropped before the modulo; range is the target side minus the
  // quad size, so for size 64 left falls in 0..1215 and right is at most 1279, keeping every quad
  // inside the target.
  auto next = [&seed](int32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>((seed >> 8) % static_cast<uint32_t>(range));
  };
  for (int32_t i = 0; i < kQuads; ++i) {
    float left = next(kWidth - static_cast<int32_t>(size));
    float top = next(kHeight - static_cast<int32_t>(size));
    float right = left + size;
    float bottom = top + size;
    uint32_t colour = 0xC0FFFFFFu;
    // Two triangles sharing the top-right and bottom-left corners, with texture coordinates
    // spanning 0 to 1 so the whole disc is drawn.
    const Vertex quad[6] = {
        {0, 0, colour, left, top, 0},     {1, 0, colour, right, top, 0},
        {0, 1, colour, left, bottom, 0},  {1, 0, colour, right, top, 0},
        {1, 1, colour, right, bottom, 0}, {0, 1, colour, left, bottom, 0},
    };
    vertices.insert(vertices.end(), quad, quad + 6);
  }
  return vertices;
}

void BM_TexturedQuads(benchmark::State& state) {
  // The heap as the runner sets it at startup, so the driver's per-frame
  // blocks reuse pages rather than fault in fresh ones every frame.
  MemoryManager::EnablePools();
  IGpuDevice* device = nullptr;
  GpuBackend backend = {GPU_BACKEND_GL_HEADLESS, nullptr};
  // The hardware driver is tried first and the software driver only if it fails; the benchmark is
  // skipped only when both fail.
  if (Gpu_Failed(Gpu_CreateDevice(backend, GPU_DRIVER_HARDWARE, &device)) &&
      Gpu_Failed(Gpu_CreateDevice(backend, GPU_DRIVER_SOFTWARE, &device))) {
    state.SkipWithError("no headless OpenGL device");
    return;
  }
  GpuAdapterDesc adapter;
  device->GetAdapterDesc(&adapter);
  state.SetLabel(adapter.description);

  GpuTexture* target = nullptr;
  device->CreateTexture(
      {kWidth, kHeight, 1, 1, GPU_FORMAT_RGBA8, GPU_BIND_SHADER_RESOURCE | GPU_BIND_RENDER_TARGET},
      &target);
  GpuView* targetView = nullptr;
  device->CreateRenderTargetView(target, &targetView);
  device->SetRenderTargets(1, &targetView, nullptr);
  device->SetViewport({0, 0, kWidth, kHeight, 0, 1});

  // A soft disc: opaque in the middle, fading to clear at the edge.
  std::vector<uint32_t> pixels(kTextureSize * kTextureSize);
  for (int32_t y = 0; y < kTextureSize; ++y) {
    for (int32_t x = 0; x < kTextureSize; ++x) {
      int32_t dx = x - kTextureSize / 2;
      int32_t dy = y - kTextureSize / 2;
      // Squared distance from the centre is scaled by a quarter of the side squared: the centre
      // gives 255, a point 32 pixels out gives 255 - 1024 * 255 / 1024 = 0, and the corners go
      // negative and are clamped to 0.
      int32_t alpha = 255 - (dx * dx + dy * dy) * 255 / (kTextureSize * kTextureSize / 4);
      pixels[y * kTextureSize + x] =
          (static_cast<uint32_t>(alpha < 0 ? 0 : alpha) << 24) | 0x40C0FF;
    }
  }
  GpuTexture* texture = nullptr;
  device->CreateTexture(
      {kTextureSize, kTextureSize, 1, 1, GPU_FORMAT_RGBA8, GPU_BIND_SHADER_RESOURCE}, &texture);
  device->UpdateTexture(texture, 0, {0, 0, kTextureSize, kTextureSize}, pixels.data(),
                        kTextureSize * 4);
  GpuView* textureView = nullptr;
  device->CreateShaderResourceView(texture, &textureView);
  device->SetShaderResource(0, textureView);
  GpuSampler* sampler = nullptr;
  device->CreateSampler({GPU_FILTER_LINEAR, GPU_FILTER_LINEAR, GPU_FILTER_POINT, false,
                         GPU_ADDRESS_CLAMP, GPU_ADDRESS_CLAMP, 0, 1, 0, 1000},
                        &sampler);
  device->SetSamplers(0, 1, &sampler);

  GpuShader* vertexShader = nullptr;
  GpuShader* pixelShader = nullptr;
  // The length passed drops the string literal's terminating null.
  device->CreateVertexShader(kVertexShader, sizeof kVertexShader - 1, &vertexShader);
  device->CreatePixelShader(kPixelShader, sizeof kPixelShader - 1, &pixelShader);
  const GpuInputElement elements[] = {{GPU_SEMANTIC_TEXCOORD, 0, GPU_ELEMENT_FLOAT2, 0},
                                      {GPU_SEMANTIC_COLOR, 0, GPU_ELEMENT_RGBA8_UNORM, 8},
                                      {GPU_SEMANTIC_POSITION, 0, GPU_ELEMENT_FLOAT3, 12}};
  GpuInputLayout* layout = nullptr;
  device->CreateInputLayout(elements, 3, vertexShader, &layout);
  device->SetVertexShader(vertexShader);
  device->SetPixelShader(pixelShader);
  device->SetInputLayout(layout);
  device->SetTopology(GPU_TOPOLOGY_TRIANGLE_LIST);

  GpuBuffer* transform = nullptr;
  device->CreateBuffer({64, GPU_BUFFER_CONSTANT, GPU_USAGE_DEFAULT}, &transform);
  // Column-major, mapping x from 0..1280 to -1..1 and y from 0..720 to 1..-1, so y grows downward;
  // for example (640, 360) lands at (0, 0).
  const float matrix[16] = {
      2.0f / kWidth, 0, 0, 0, 0, -2.0f / kHeight, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
  device->UpdateBuffer(transform, 0, sizeof matrix, matrix);
  device->SetVertexConstantBuffer(0, transform);

  GpuBlendState* blend = nullptr;
  device->CreateBlendState(
      {true, GPU_BLEND_SRC_ALPHA, GPU_BLEND_INV_SRC_ALPHA, GPU_BLEND_OP_ADD, GPU_BLEND_SRC_ALPHA,
       GPU_BLEND_INV_SRC_ALPHA, GPU_BLEND_OP_ADD, GPU_WRITE_ALL},
      &blend);
  device->SetBlendState(blend, nullptr);
  GpuDepthStencilState* noDepth = nullptr;
  GpuStencilFace keep = {GPU_STENCIL_KEEP, GPU_STENCIL_KEEP, GPU_STENCIL_KEEP, GPU_COMPARE_ALWAYS};
  // Depth testing and writing are off, so overlapping quads are resolved by draw order and
  // blending alone.
  device->CreateDepthStencilState({false, false, GPU_COMPARE_ALWAYS, false, 0xFF, 0xFF, keep, keep},
                                  &noDepth);
  device->SetDepthStencilState(noDepth, 0);
  GpuRasterizerState* noCull = nullptr;
  device->CreateRasterizerState({GPU_FILL_SOLID, GPU_CULL_NONE, false}, &noCull);
  device->SetRasterizerState(noCull);

  std::vector<Vertex> vertices = MakeQuads(static_cast<float>(state.range(0)));
  // For 10,000 quads this is 10,000 * 6 * 24 = 1,440,000 bytes, well inside int32_t.
  int32_t bytes = static_cast<int32_t>(vertices.size() * sizeof(Vertex));
  GpuBuffer* buffer = nullptr;
  device->CreateBuffer({bytes, GPU_BUFFER_VERTEX, GPU_USAGE_DYNAMIC}, &buffer);
  device->SetVertexBuffer(buffer, sizeof(Vertex), 0);
  const float clear[4] = {0.1f, 0.1f, 0.1f, 1.0f};
  // The target is cleared only once, so every batch blends onto the previous ones and no clear is
  // timed.
  device->ClearRenderTarget(targetView, clear);

  uint32_t pixel = 0;
  for (auto _ : state) {
    void* data = nullptr;
    // Discard mapping asks for fresh storage, so the copy need not wait for the previous draw to
    // stop reading the buffer.
    device->MapBuffer(buffer, GPU_MAP_DISCARD, &data);
    std::memcpy(data, vertices.data(), static_cast<size_t>(bytes));
    device->UnmapBuffer(buffer);
    // On a refused draw the loop breaks rather than returning, so the teardown below still
    // releases every object.
    if (Gpu_Failed(device->Draw(kQuads * 6, 0))) {
      state.SkipWithError("draw refused");
      break;
    }
    device->ReadTexture(target, {0, 0, 1, 1}, &pixel);
  }
  benchmark::DoNotOptimize(pixel);
  state.SetItemsProcessed(state.iterations() * kQuads);

  // Unbinding first means no object is released while still bound to the device.
  device->ClearState();
  void* objects[] = {buffer,       noCull,  noDepth,     blend,   transform,  layout, pixelShader,
                     vertexShader, sampler, textureView, texture, targetView, target};
  for (void* object : objects) device->Release(object);
  // The device goes last, after every object it created has been released through it.
  delete device;
}

// The argument is the quad's side in pixels.
BENCHMARK(BM_TexturedQuads)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
