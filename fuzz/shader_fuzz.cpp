// Fuzz target of the shader chunk: each input is a data image whose "SHDR"
// chunk (the whole input when it has none) is read into the shader table on
// the headless device behind the recording device, which here takes every
// shader (it compiles a fixed pair in place of the given code). Then every
// shader is applied and each of its uniforms found by name and written
// with arrays of several lengths, and the constant buffers are bound.
// Nothing may read outside the input, crash or leak.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_setup.h"
#include "platform/gpu/recording/gpu_forwarding_device.h"
#include "platform/gpu/recording/gpu_recording_device.h"
#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/data/chunk_walk.h"
#include "runner/render/display.h"
#include "runner/render/native_shader.h"
#include "runner/render/shader_table.h"

namespace {

const char kVertex[] =
    "#version 330\nlayout(location = 0) in vec3 p;\nvoid main() { gl_Position = vec4(p, 1.0); }\n";
const char kPixel[] = "#version 330\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";

// Every shader the chunk brings is accepted.
class AcceptingDevice final : public GpuForwardingDevice {
 public:
  explicit AcceptingDevice(IGpuDevice* inner) : GpuForwardingDevice(inner) {}
  int32_t CreateVertexShader(const void*, size_t, GpuShader** shader) override {
    return GpuForwardingDevice::CreateVertexShader(kVertex, sizeof kVertex - 1, shader);
  }
  int32_t CreatePixelShader(const void*, size_t, GpuShader** shader) override {
    return GpuForwardingDevice::CreatePixelShader(kPixel, sizeof kPixel - 1, shader);
  }
};

int32_t Factory(const GpuBackend&, GpuDriverKind driver, IGpuDevice** device) {
  *device = nullptr;
  IGpuDevice* inner = nullptr;
  const int32_t result = Gpu_CreateDevice({GPU_BACKEND_GL_HEADLESS, nullptr}, driver, &inner);
  if (Gpu_Failed(result)) return result;
  *device = new AcceptingDevice(new GpuRecordingDevice(inner));
  return GPU_OK;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_QuietConsoles();
  GR_D3D_SetDeviceFactory(Factory);
  GR_D3D_Init({GPU_BACKEND_GL_HEADLESS, nullptr}, 64, 48, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const DataImage image{data, size};
  uint64_t body = 0;
  uint64_t length = size;
  ChunkWalk walk(image);
  ChunkHeader chunk;
  while (DataFile_HasFormMagic(image) && walk.Next(&chunk)) {
    if (Chunk_Is(chunk, "SHDR")) {
      body = chunk.body;
      length = chunk.length;
      break;
    }
  }
  Shader_LoadAll(image, body, length);
  std::vector<float> values(80);
  for (size_t i = 0; i < values.size(); ++i) values[i] = float(i);
  for (int32_t i = 0; i < g_ShaderState.count; ++i) {
    const ErrorSuppressScope quiet;
    Shader_SetCurrent(i);
    const Shader* shader = Shader_Get(i);
    NativeShader* native = NativeShader_Get(shader->native);
    if (native == nullptr) continue;
    for (size_t h = 0; h < native->uniforms.size(); ++h) {
      const int32_t handle = NativeShader_FindUniform(shader, native->uniforms[h].name.c_str());
      for (int32_t n : {1, 3, 4, 13, 16, 80}) {
        NativeShader_SetUniformFArray(handle, n, values.data());
        NativeShader_SetUniformMatrix(handle, n / 16, values.data());
      }
    }
    NativeShader_Bind(native);
    NativeShader_FindSampler(shader, "bl_BaseTexture");
  }
  Shader_SetCurrent(-1);
  Shader_FreeAll();
  NativeShader_FreeAll();
  return 0;
}
