// Vertex buffers on the headless OpenGL device, beside bench/gpu_quads_bench
// (the same kind of quads straight into the device): vertices per second at
// 6,000 and 60,000 vertices a frame of 32-pixel quads of a (position 3d,
// colour, texcoord) format, submitted from a CPU buffer through the batch,
// drawn from a frozen buffer, and the same quads as sprites through
// Draw_Sprite. A LÖVE 11.4 Mesh draws the same counts, dynamic and static,
// when love is installed (under Xvfb). Uniform: one vec4 written to a user
// shader and its buffer bound, as for one draw, in ns.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <time.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/bench_smoke.h"
#include "bench/support/bench_temp.h"
#include "bench/support/love_run.h"
#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/graphics/sprites/draw_sprites.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/render/display.h"
#include "runner/render/frame.h"
#include "runner/render/native_shader.h"
#include "runner/render/shader_table.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"
#include "runner/render/vertex_buffer.h"
#include "runner/render/vertex_format.h"
#include "runner/render/view_projection.h"
#include "tests/platform/xvfb_server.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/shader_chunk.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
// The side of every quad and of the disc texture, in pixels.
constexpr int32_t kSize = 32;

int32_t HeadlessDevice(const GpuBackend&, GpuDriverKind driver, IGpuDevice** device) {
  return Gpu_CreateDevice({GPU_BACKEND_GL_HEADLESS, nullptr}, driver, device);
}

// Returns false when no headless device can be made. Callers still call Stop, so Stop must cope
// with a partial start.
bool Start() {
  // The heap as the runner sets it at startup, so the driver's per-frame
  // blocks reuse pages rather than fault in fresh ones every frame.
  MemoryManager::EnablePools();
  GR_D3D_SetDeviceFactory(HeadlessDevice);
  GR_D3D_Init({GPU_BACKEND_GL_HEADLESS, nullptr}, kWidth, kHeight, DISPLAY_INTERPOLATE);
  if (g_D3DDisplay.device == nullptr) return false;
  GR_D3D_SetViewProjection(0, 0, float(kWidth), float(kHeight), 0);
  GR_D3D_InvalidateViewBounds();
  return true;
}

// Frees every table the benchmarks fill: buffers, formats, shaders, sprites, then the device and
// textures.
void Stop() {
  VertexBuffer_FreeAll();
  VertexFormat_FreeAll();
  Shader_FreeAll();
  NativeShader_FreeAll();
  Sprite_Free();
  GR_D3D_Release();
  GR_Texture_FreeAll();
}

// Top-left corners of the quads, the same for every way of drawing.
std::vector<float> Corners(int32_t quads) {
  std::vector<float> corners;
  // A fixed seed, so every way of drawing, and the LÖVE programs, get the same corners.
  uint32_t seed = 12345;
  auto next = [&seed](int32_t range) {
    // Each step of this linear congruential generator keeps bits 8 and up, reduced to the range.
    // With range 1,280 - 32 = 1,248, x stays within 0 to 1,247, so each quad ends inside the
    // frame.
    seed = seed * 1664525u + 1013904223u;
    return float((seed >> 8) % uint32_t(range));
  };
  // Two floats per quad: x, then y.
  for (int32_t i = 0; i < quads; ++i) {
    corners.push_back(next(kWidth - kSize));
    corners.push_back(next(kHeight - kSize));
  }
  return corners;
}

// 24 bytes per vertex, laid out in the same order as the three elements QuadBuffer's format
// declares.
struct PctVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};

// A vertex buffer of the quads, ended and ready to submit.
int32_t QuadBuffer(int32_t quads) {
  // A new format is registered on every call. Stop's VertexFormat_FreeAll releases it.
  auto* format = new VertexFormat();
  VertexFormat_AddElement(format, VERTEX_TYPE_FLOAT3, VERTEX_USAGE_POSITION, 1);
  VertexFormat_AddElement(format, VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOR, 2);
  VertexFormat_AddElement(format, VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD, 4);
  const int32_t id = VertexFormat_Register(format);
  // Six vertices per quad, two triangles with no index buffer. For example, 6,000 vertices make
  // 1,000 quads, or 144,000 bytes.
  const int32_t index = VertexBuffer_Create(uint32_t(quads) * 6 * sizeof(PctVertex));
  VertexBuffer* buffer = VertexBuffer_Get(index);
  auto* v = reinterpret_cast<PctVertex*>(buffer->data);
  const std::vector<float> corners = Corners(quads);
  const uint32_t colour = 0xC0FFFFFF;
  for (int32_t i = 0; i < quads; ++i) {
    const float l = corners[2 * i], t = corners[2 * i + 1], r = l + kSize, b = t + kSize;
    // The triangles are (l,t) (r,t) (l,b) and (r,t) (r,b) (l,b), with texture coordinates running
    // 0 to 1 across the quad.
    const PctVertex quad[6] = {{l, t, 0, colour, 0, 0}, {r, t, 0, colour, 1, 0},
                               {l, b, 0, colour, 0, 1}, {r, t, 0, colour, 1, 0},
                               {r, b, 0, colour, 1, 1}, {l, b, 0, colour, 0, 1}};
    for (int32_t k = 0; k < 6; ++k) v[6 * i + k] = quad[k];
  }
  // The data is written straight into the buffer, so its write position, count, format and stride
  // are set by hand to mark it complete.
  buffer->write_position = uint32_t(quads) * 6 * sizeof(PctVertex);
  buffer->vertex_count = quads * 6;
  buffer->contents_format = id;
  buffer->stride = sizeof(PctVertex);
  return index;
}

// A soft disc, as the other quad benchmarks draw.
std::vector<uint32_t> Disc() {
  std::vector<uint32_t> pixels(size_t(kSize) * kSize);
  for (int32_t y = 0; y < kSize; ++y) {
    for (int32_t x = 0; x < kSize; ++x) {
      const int32_t dx = x - kSize / 2, dy = y - kSize / 2;
      // Alpha falls with squared distance from the centre, over a radius of 16. At the centre it
      // is 255; at dx = 8, dy = 0 it is 255 - 16320 / 256 = 192; at radius 16 it reaches 0, and
      // further out it is clamped to 0.
      const int32_t alpha = 255 - (dx * dx + dy * dy) * 255 / (kSize * kSize / 4);
      pixels[size_t(y) * kSize + x] = (uint32_t(alpha < 0 ? 0 : alpha) << 24) | 0x40C0FF;
    }
  }
  return pixels;
}

// Times one full frame per iteration: begin, draw, present, then read back one back-buffer pixel.
// The pixel is kept through DoNotOptimize.
void Frames(benchmark::State& state, int32_t vertices, const std::function<void()>& draw) {
  uint32_t pixel = 0;
  for (auto _ : state) {
    GR_D3D_BeginFrame();
    draw();
    GR_D3D_PresentFrame(true);
    g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer, {0, 0, 1, 1}, &pixel);
  }
  benchmark::DoNotOptimize(pixel);
  state.SetItemsProcessed(state.iterations() * vertices);
  // The rate is vertices times iterations over the elapsed time.
  state.counters["vertices_per_s"] =
      benchmark::Counter(double(state.iterations()) * vertices, benchmark::Counter::kIsRate);
}

// Builds vertices / 6 quads, for example 10,000 for 60,000 vertices. It submits the same buffer
// every frame, either as a CPU buffer or frozen once before timing.
void Buffer(benchmark::State& state, bool frozen) {
  const auto vertices = int32_t(state.range(0));
  if (!Start()) {
    state.SkipWithError("no headless OpenGL device");
    Stop();
    return;
  }
  const int32_t texture = GR_Texture_CreateFromPixels(kSize, kSize, Disc().data(),
                                                      kSize * kSize * 4);
  // The texture object is resolved once, outside the timed frames.
  D3DTexture* object = GR_Texture_GetD3DTexture(texture);
  VertexBuffer* buffer = VertexBuffer_Get(QuadBuffer(vertices / 6));
  if (frozen) VertexBuffer_Freeze(buffer);
  Frames(state, vertices, [&] { VertexBuffer_Submit(buffer, PRIMITIVE_TRIANGLE_LIST, object); });
  Stop();
}

void BM_VertexSubmitCpu(benchmark::State& state) { Buffer(state, false); }
BENCHMARK(BM_VertexSubmitCpu)->Arg(6000)->Arg(60000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VertexSubmitFrozen(benchmark::State& state) { Buffer(state, true); }
BENCHMARK(BM_VertexSubmitFrozen)
    ->Arg(6000)
    ->Arg(60000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Draws the same corners as sprites, one Draw_Sprite per quad. Items are still counted as
// vertices, six per sprite, so the rate compares directly with the buffer benchmarks.
void BM_DrawSpriteQuads(benchmark::State& state) {
  const auto vertices = int32_t(state.range(0));
  if (!Start()) {
    state.SkipWithError("no headless OpenGL device");
    Stop();
    return;
  }
  const int32_t sprite = Sprite_AddEmpty();
  SpriteLoadOptions options;
  Sprite_Get(sprite)->LoadFromImage(Disc().data(), kSize, kSize, options);
  const std::vector<float> corners = Corners(vertices / 6);
  Frames(state, vertices, [&] {
    for (size_t i = 0; i < corners.size(); i += 2) {
      Draw_Sprite(nullptr, sprite, 0, corners[i], corners[i + 1]);
    }
  });
  Stop();
}
BENCHMARK(BM_DrawSpriteQuads)->Arg(6000)->Arg(60000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same quads through a LÖVE Mesh; its seconds over the frames drawn.
void Mesh(benchmark::State& state, const char* mode) {
  // Each iteration starts LÖVE once with the vertex count, the mode and the frame count. The
  // seconds it prints, divided by frames, become that iteration's manual time.
  const auto vertices = int32_t(state.range(0));
  if (!fs::exists("/usr/bin/love")) {
    state.SkipWithError("love is not installed: no LÖVE figures");
    return;
  }
  // An empty display name means the server did not start.
  test_support::XvfbServer server;
  if (server.display().empty()) {
    state.SkipWithError("Xvfb could not be started");
    return;
  }
  // 100 frames, or 2 when BenchSmoke_Pick chooses the smaller figure.
  const int32_t frames = int32_t(BenchSmoke_Pick(100, 2));
  const fs::path out = BenchTempPath("vertex_buffers_bench_love.txt");
  const std::string count = std::to_string(vertices), drawn = std::to_string(frames);
  const std::string display = "DISPLAY=" + server.display();
  for (auto _ : state) {
    // argv needs mutable char arrays, so the strings are copied into locals on each iteration.
    std::string love = "/usr/bin/love", dir = LOVE_MESH_DIR, m = mode;
    std::string n = count, f = drawn;
    char* argv[] = {love.data(), dir.data(), n.data(), m.data(), f.data(), nullptr};
    // The child's environment holds only DISPLAY.
    char* envp[] = {const_cast<char*>(display.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes to the out file, truncated on each run, so each reading
    // comes from that run alone.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int status = 0;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp) == 0;
    posix_spawn_file_actions_destroy(&actions);
    double seconds = 0;
    // A failed spawn or wait, an unreadable number, or a number that is not positive skips the
    // benchmark and stops the loop.
    if (!spawned || waitpid(pid, &status, 0) != pid || !(std::ifstream(out) >> seconds) ||
        seconds <= 0) {
      state.SkipWithError("love drew no frames");
      break;
    }
    // For example, 0.5 s over 100 frames gives 5 ms per iteration.
    state.SetIterationTime(seconds / frames);
  }
  fs::remove(out);
  state.counters["vertices_per_s"] =
      benchmark::Counter(double(state.iterations()) * vertices, benchmark::Counter::kIsRate);
}

void BM_MeshDynamic_Love(benchmark::State& state) { Mesh(state, "dynamic"); }
BENCHMARK(BM_MeshDynamic_Love)->Arg(6000)->Arg(60000)->UseManualTime()->Iterations(3);

void BM_MeshStatic_Love(benchmark::State& state) { Mesh(state, "static"); }
BENCHMARK(BM_MeshStatic_Love)->Arg(6000)->Arg(60000)->UseManualTime()->Iterations(3);

// The position at location 0 is passed straight through as the clip position.
const char kVertex[] =
    "#version 330\nlayout(location = 0) in vec3 p;\nvoid main() { gl_Position = vec4(p, 1.0); }\n";
// The colour comes from one vec4 in the Colours block at binding 16.
const char kPixel[] =
    "#version 330\nlayout(std140, binding = 16) uniform Colours { vec4 u_colour; };\n"
    "out vec4 c;\nvoid main() { c = u_colour; }\n";

// One vec4 written into the applied shader and its buffers bound, per draw.
void BM_UniformWriteApply(benchmark::State& state) {
  if (!Start()) {
    state.SkipWithError("no headless OpenGL device");
    Stop();
    return;
  }
  datafile::ShaderBlob vertex, pixel;
  vertex.inputs = {{"POSITION", 0}};
  vertex.code = kVertex;
  pixel.buffers = {{"Colours", 0, 16}};
  pixel.variables = {{"u_colour", 0, 0, 16, 3, 4, 1, 0}};
  pixel.code = kPixel;
  datafile::ShaderRecord record;
  record.name = "sh_colour";
  record.vertex = datafile::ShaderBlob_Bytes(vertex);
  record.pixel = datafile::ShaderBlob_Bytes(pixel);
  datafile::DataFileWriter writer;
  writer.Strg();
  datafile::WriteShdr(writer, {record});
  std::vector<uint8_t> image = writer.Finish();
  // Walks the image's chunks, starting after the first 8 bytes. Each chunk is a 4-byte tag and a
  // 4-byte length, then its body. For example, a chunk at 8 with length 100 puts the next chunk at
  // 116. The walk stops on SHDR, so body + 8 and length then give that chunk's data.
  uint64_t body = 8;
  uint32_t length = 0;
  while (body + 8 <= image.size()) {
    std::memcpy(&length, &image[body + 4], 4);
    if (std::memcmp(&image[body], "SHDR", 4) == 0) break;
    body += 8 + length;
  }
  Shader_LoadAll(DataImage{image.data(), image.size()}, body + 8, length);
  Shader_SetCurrent(0);
  NativeShader* native = Shader_CurrentNative();
  // The uniform handle is looked up once, outside the loop.
  const int32_t handle = NativeShader_FindUniform(Shader_Get(0), "u_colour");
  double values[4] = {1, 0.5, 0.25, 1};
  for (auto _ : state) {
    // values[0] starts at 1 and then alternates 0.25, 0.75, 0.25, so each write differs from the
    // one before.
    values[0] = values[0] > 0.5 ? 0.25 : 0.75;
    NativeShader_SetUniformF(handle, 4, values);
    // The bind follows the write, as it would before one draw.
    NativeShader_Bind(native);
  }
  // The current shader is cleared before teardown.
  Shader_SetCurrent(-1);
  Stop();
}
BENCHMARK(BM_UniformWriteApply);

// Transforms by bl_Matrices[4] and passes the colour and texture coordinates on.
const char kShadedVertex[] =
    "#version 330\nlayout(std140, binding = 3) uniform Matrices { mat4 bl_Matrices[5]; };\n"
    "layout(location = 0) in vec3 in_position;\nlayout(location = 1) in vec4 in_colour;\n"
    "layout(location = 3) in vec2 in_texcoord;\nout vec4 v_colour;\nout vec2 v_texcoord;\n"
    "void main() { gl_Position = bl_Matrices[4] * vec4(in_position, 1.0);\n"
    "  v_colour = in_colour; v_texcoord = in_texcoord; }\n";
// Turns the texel to grey by luminance, keeps its alpha, and multiplies by the vertex colour.
const char kShadedPixel[] =
    "#version 330\nlayout(binding = 0) uniform sampler2D bl_BaseTexture;\n"
    "in vec4 v_colour;\nin vec2 v_texcoord;\nout vec4 c;\n"
    "void main() { vec4 t = texture(bl_BaseTexture, v_texcoord);\n"
    "  c = vec4(vec3(dot(t.rgb, vec3(0.299, 0.587, 0.114))), t.a) * v_colour; }\n";

// The shader loaded as script shader 0.
void LoadGreyShader() {
  datafile::ShaderBlob vertex, pixel;
  vertex.inputs = {{"POSITION", 0}, {"COLOR", 0}, {"TEXCOORD", 0}};
  vertex.buffers = {{"Matrices", 3, 320}};
  vertex.variables = {{"bl_Matrices", 0, 0, 320, 5, 4, 4, 5}};
  vertex.code = kShadedVertex;
  pixel.samplers = {{"bl_BaseTexture", 0}};
  pixel.code = kShadedPixel;
  datafile::ShaderRecord record;
  record.name = "sh_grey";
  record.vertex = datafile::ShaderBlob_Bytes(vertex);
  record.pixel = datafile::ShaderBlob_Bytes(pixel);
  datafile::DataFileWriter writer;
  writer.Strg();
  datafile::WriteShdr(writer, {record});
  // static, so the image's bytes outlive this call; each call replaces them.
  static std::vector<uint8_t> image;
  image = writer.Finish();
  uint64_t body = 8;
  uint32_t length = 0;
  while (body + 8 <= image.size()) {
    std::memcpy(&length, &image[body + 4], 4);
    if (std::memcmp(&image[body], "SHDR", 4) == 0) break;
    body += 8 + length;
  }
  Shader_LoadAll(DataImage{image.data(), image.size()}, body + 8, length);
}

double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Ours per sprite count: CPU seconds per frame of the thread and process.
std::map<int64_t, std::pair<double, double>> g_shaded;

// Records its per-frame CPU figures in g_shaded for this sprite count. BM_ShadedSprites_Love reads
// them, so it has them only if this one ran first.
void BM_ShadedSprites(benchmark::State& state) {
  const auto sprites = int32_t(state.range(0));
  if (!Start()) {
    state.SkipWithError("no headless OpenGL device");
    Stop();
    return;
  }
  const int32_t sprite = Sprite_AddEmpty();
  SpriteLoadOptions options;
  Sprite_Get(sprite)->LoadFromImage(Disc().data(), kSize, kSize, options);
  LoadGreyShader();
  const std::vector<float> corners = Corners(sprites);
  // The shader is made current inside each frame and cleared before the present.
  auto frame = [&] {
    GR_D3D_BeginFrame();
    Shader_SetCurrent(0);
    for (size_t i = 0; i < corners.size(); i += 2) {
      Draw_Sprite(nullptr, sprite, 0, corners[i], corners[i + 1]);
    }
    Shader_SetCurrent(-1);
    GR_D3D_PresentFrame(true);
  };
  uint32_t pixel = 0;
  // One frame is drawn before timing so the result can be checked.
  frame();
  // The disc's middle shows grey: the shader drew it.
  const int32_t x = int32_t(corners[0]) + kSize / 2, y = int32_t(corners[1]) + kSize / 2;
  // Reads the middle pixel of the first disc.
  g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer, {x, y, x + 1, y + 1}, &pixel);
  // Red is taken from the low byte. Grey means three equal, nonzero channels; the disc's own
  // colour has unequal ones, so a missing shader or an unshaded draw leads to a skip.
  const uint32_t r = pixel & 0xFF, g = (pixel >> 8) & 0xFF, b = (pixel >> 16) & 0xFF;
  if (Shader_Get(0) == nullptr || r == 0 || r != g || g != b) {
    state.SkipWithError("the shader did not draw the discs grey");
    Stop();
    return;
  }
  // The CPU clocks start after the check frame, so only timed frames count.
  const double thread = Seconds(CLOCK_THREAD_CPUTIME_ID);
  const double process = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  for (auto _ : state) {
    frame();
    g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer, {0, 0, 1, 1}, &pixel);
  }
  benchmark::DoNotOptimize(pixel);
  const double frames = double(state.iterations());
  const std::pair<double, double> figures = {(Seconds(CLOCK_THREAD_CPUTIME_ID) - thread) / frames,
                                             (Seconds(CLOCK_PROCESS_CPUTIME_ID) - process) / frames};
  g_shaded[sprites] = figures;
  // Thread and process CPU time per frame, in microseconds.
  state.counters["thread_us_per_frame"] = figures.first * 1e6;
  state.counters["process_us_per_frame"] = figures.second * 1e6;
  Stop();
}
BENCHMARK(BM_ShadedSprites)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The LÖVE program: the disc, the same corners, the same shader.
std::string ShadedLoveMain(int32_t sprites) {
  std::string table;
  const std::vector<float> corners = Corners(sprites);
  // The corners become a Lua table of integers. Each came from a whole number, so nothing is lost.
  for (float c : corners) table += std::to_string(int32_t(c)) + ",";
  // 30 warm-up and 300 measured frames, or 2 and 10 as BenchSmoke_Pick chooses.
  const int32_t warm = int32_t(BenchSmoke_Pick(30, 2));
  const int32_t frames = int32_t(BenchSmoke_Pick(300, 10));
  return std::string(bench_love::CpuClocksLua()) + "local corners = {" + table + "}\n" +
         "local warm, frames = " + std::to_string(warm) + ", " + std::to_string(frames) + "\n" +
         "local out = arg[2]\n" + bench_love::FrameReportLua() + R"(local disc, shader
function love.load()
  local data = love.image.newImageData(32, 32)
  data:mapPixel(function(x, y)
    local dx, dy = x - 16, y - 16
    local a = math.max(0, 255 - math.floor((dx * dx + dy * dy) * 255 / 256))
    return 1, 0xC0 / 255, 0x40 / 255, a / 255
  end)
  disc = love.graphics.newImage(data)
  shader = love.graphics.newShader([[
    vec4 effect(vec4 colour, Image tex, vec2 uv, vec2 screen) {
      vec4 t = Texel(tex, uv);
      return vec4(vec3(dot(t.rgb, vec3(0.299, 0.587, 0.114))), t.a) * colour;
    }
  ]])
end
function love.draw()
  love.graphics.setShader(shader)
  for i = 1, #corners, 2 do love.graphics.draw(disc, corners[i], corners[i + 1]) end
  love.graphics.setShader()
  frame_drawn()
end
)";
}

void BM_ShadedSprites_Love(benchmark::State& state) {
  const auto sprites = int32_t(state.range(0));
  // If ours has no figures for this count, nullptr is passed instead.
  const auto ours = g_shaded.find(state.range(0));
  bench_love::MeasureSceneBeside(state, "vertex_buffers_bench_shaded", ShadedLoveMain(sprites),
                                 kWidth, kHeight,
                                 ours != g_shaded.end() ? &ours->second : nullptr);
}
// Manual time, with the iteration count given by BenchSmoke_Iterations(3).
BENCHMARK(BM_ShadedSprites_Love)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchSmoke_Iterations(3));

}  // namespace
