// Native shaders: parsing the reflection blocks, making the device objects,
// the uniform writes with their 16-byte packing, binding before a draw, and
// their release and re-creation across device loss.
#include "runner/render/native_shader.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "platform/gpu/gpu_device.h"
#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/render/display.h"
#include "runner/render/shader_table.h"
#include "runner/render/vertex_format.h"

namespace {

// Source tag passed with the failing line number to GR_D3D_CheckHResult when a constant buffer
// cannot be made.
constexpr char kSource[] = "Files/Graphics_API/WinMetro/ShaderM";
// The header is read up to the code offset at 48, a 4-byte field, so a blob shorter than 52 bytes
// parses as empty.
constexpr uint32_t kHeaderSize = 52;

// Every native shader ever created, indexed by the value NativeShader_Create returns; entries are
// never removed before NativeShader_FreeAll, so indices stay valid across device loss.
std::vector<NativeShader*> g_native;

// The unsigned field is reinterpreted as signed, so a stored 0xFFFFFFFF reads as -1 and is
// rejected wherever a count or size must be positive.
int32_t I32(const DataImage& blob, uint64_t offset) {
  uint32_t value = 0;
  DataImage_ReadU32(blob, offset, &value);
  return int32_t(value);
}

// The text at the offset, empty for offset 0; false when it does not end
// inside the blob.
bool Name(const DataImage& blob, uint32_t offset, std::string* out) {
  // Offset 0 means "no name" rather than the blob's first byte.
  if (offset == 0) {
    out->clear();
    return true;
  }
  const char* text = DataImage_Text(blob, offset);
  if (text == nullptr) return false;
  *out = text;
  return true;
}

// Calls read(entry offset) for the entries of a list that lie inside the blob.
template <typename Read>
void ForEachEntry(const DataImage& blob, uint32_t count_at, uint32_t list_at, uint32_t entry_size,
                  Read read) {
  // Counts are read signed, so a huge stored count turns negative and the list is skipped
  // entirely.
  const int32_t count = I32(blob, count_at);
  const uint32_t list = uint32_t(I32(blob, list_at));
  if (list == 0 || count <= 0) return;
  // Offsets are computed in 64 bits so that list + i * entry_size cannot wrap around to a small,
  // in-range value.
  for (int64_t i = 0; i < count; ++i) {
    const uint64_t at = uint64_t(list) + uint64_t(i) * entry_size;
    // Stops rather than skips: entries are contiguous, so once one runs past the end every later
    // one would too.
    if (!DataImage_Contains(blob, at, entry_size)) return;
    read(at);
  }
}

bool Failed(int32_t result) { return Gpu_Failed(result); }

IGpuDevice* Device() { return g_D3DDisplay.device; }

// The device buffers, samplers, uniforms and inputs of a shader whose
// reflections and CPU copies are in place.
void MakeDerived(NativeShader* shader) {
  IGpuDevice* device = Device();
  for (ShaderConstantBuffer& buffer : shader->buffers) {
    buffer.dirty = true;
    // A zero-sized buffer, or one zeroed by the parser, gets no device object; NativeShader_Bind
    // skips buffers whose object is null.
    if (device == nullptr || buffer.size <= 0) continue;
    // The device takes uniform blocks in whole registers.
    const GpuBufferDesc desc = {(buffer.size + 15) & ~15, GPU_BUFFER_CONSTANT, GPU_USAGE_DEFAULT};
    // Example: a 20-byte block is rounded to 32, two registers; the upload in NativeShader_Bind
    // still sends only buffer.size bytes.
    GR_D3D_CheckHResult(device->CreateBuffer(desc, &buffer.buffer),
                        "GR_D3D_Device->CreateBuffer", kSource, __LINE__);
  }
  // Samplers and uniforms are appended, so callers must clear them first; ReleaseDevice does,
  // which is why NativeShader_CreateAll calls it before this.
  const ShaderReflection* blobs[2] = {shader->vertex_reflection, shader->pixel_reflection};
  for (int32_t stage = 0; stage < 2; ++stage) {
    for (const ShaderReflectionSampler& sampler : blobs[stage]->samplers) {
      shader->samplers.push_back({sampler.name, sampler.slot, stage});
    }
  }
  // Pixel-stage variables number their buffers from 0 within their own blob, while shader->buffers
  // holds the vertex ones first; the vertex count is the offset between the two.
  const int32_t vertex_buffers = int32_t(blobs[0]->buffers.size());
  for (int32_t stage = 0; stage < 2; ++stage) {
    const int32_t own = int32_t(blobs[stage]->buffers.size());
    for (const ShaderReflectionVariable& v : blobs[stage]->variables) {
      // A variable must lie inside a buffer of its own blob.
      if (v.buffer < 0 || v.buffer >= own) continue;
      // Example: with 2 vertex buffers, a pixel variable in its buffer 0 maps to
      // shader->buffers[2].
      const int32_t index = v.buffer + (stage == 1 ? vertex_buffers : 0);
      ShaderConstantBuffer& buffer = shader->buffers[size_t(index)];
      // Checked in 64 bits so offset + size cannot overflow; variables that would write past their
      // buffer's CPU copy get no uniform and no handle.
      if (v.offset < 0 || v.size < 0 || int64_t(v.offset) + v.size > buffer.size) continue;
      // The pointer into buffer.data stays valid because the buffers vector is filled once in
      // NativeShader_Create and never resized afterwards.
      shader->uniforms.push_back({v.name, buffer.data.data() + v.offset, index, v.offset, v.size,
                                  v.kind, v.columns, v.rows, v.elements});
    }
  }
  // Only the vertex stage takes vertex inputs; the pixel reflection's inputs are ignored.
  for (const ShaderReflectionInput& input : blobs[0]->inputs) {
    shader->inputs.push_back(
        {NativeShader_UsageOfSemantic(input.name.c_str()), input.semantic_index});
  }
}

// The device shaders from the reflections' code: -1 or -2 when refused.
int32_t MakeShaders(NativeShader* shader) {
  IGpuDevice* device = Device();
  // No device yet or any more: the shader stays CPU-side, and
  // NativeShader_CreateAll gives it its objects on the next device.
  if (device == nullptr) return 0;
  // Returns at the first refusal; when only the pixel shader fails, the caller's Delete releases
  // the vertex shader already made.
  const std::vector<uint8_t>& vertex = shader->vertex_reflection->bytecode;
  if (Failed(device->CreateVertexShader(vertex.data(), vertex.size(), &shader->vertex))) return -1;
  const std::vector<uint8_t>& pixel = shader->pixel_reflection->bytecode;
  if (Failed(device->CreatePixelShader(pixel.data(), pixel.size(), &shader->pixel))) return -2;
  return 0;
}

// Drops only device objects and what MakeDerived builds; the reflections and each buffer's CPU
// copy survive, so values written before a device loss are uploaded again afterwards.
void ReleaseDevice(NativeShader* shader) {
  IGpuDevice* device = Device();
  if (device != nullptr) {
    device->Release(shader->vertex);
    device->Release(shader->pixel);
    for (ShaderConstantBuffer& buffer : shader->buffers) device->Release(buffer.buffer);
  }
  // The pointers are cleared even without a device so nothing later releases or binds an object
  // from a device that is gone.
  shader->vertex = nullptr;
  shader->pixel = nullptr;
  for (ShaderConstantBuffer& buffer : shader->buffers) buffer.buffer = nullptr;
  shader->samplers.clear();
  shader->uniforms.clear();
  shader->inputs.clear();
  NativeShader_FreeLayoutCache(&shader->layouts, &shader->last_layout);
}

// Releases device objects first, while the shader still holds them, then the owned reflections and
// the record itself.
void Delete(NativeShader* shader) {
  ReleaseDevice(shader);
  delete shader->vertex_reflection;
  delete shader->pixel_reflection;
  delete shader;
}

// The applied shader's native shader and the uniform, or null.
NativeShader* Target(int32_t handle) {
  // Setters always target whichever shader is currently applied; a handle from another shader is
  // only rejected if it exceeds the applied one's uniform count.
  const Shader* applied = g_ShaderState.applied;
  if (handle < 0 || applied == nullptr) return nullptr;
  NativeShader* native = NativeShader_Get(applied->native);
  if (native == nullptr || handle >= int32_t(native->uniforms.size())) return nullptr;
  return native;
}

// A copy of the text stored in place of a missing blob pair: bounded by the
// bytes the blob may occupy.
char* CopyMessage(const uint8_t* blob, size_t available) {
  // strnlen bounds the scan by available, so text without a terminator is cut there; the copy is
  // always terminated.
  const size_t length = strnlen(reinterpret_cast<const char*>(blob), available);
  char* text = new char[length + 1];
  std::memcpy(text, blob, length);
  text[length] = '\0';
  return text;
}

}  // namespace

void ShaderReflection_Parse(const uint8_t* blob, size_t available, ShaderReflection* out) {
  *out = ShaderReflection{};
  // The result is reset first, so a null or too-short blob yields an empty reflection with no
  // bytecode.
  const DataImage image = {blob, uint64_t(available)};
  if (blob == nullptr || available < kHeaderSize) return;
  // Header layout: entry counts at 4, 8, 12 and 20, list offsets at 28, 32, 36 and 44, code size
  // at 24 and code offset at 48; entries are 20, 32, 12 and 20 bytes.
  ForEachEntry(image, 4, 28, 20, [&](uint64_t at) {
    ShaderReflectionBuffer b;
    // An entry whose name does not end inside the blob is dropped; for buffers this shifts the
    // positions of later ones.
    if (!Name(image, uint32_t(I32(image, at)), &b.name)) return;
    b.slot = I32(image, at + 4);
    b.unread[0] = I32(image, at + 8);
    b.unread[1] = I32(image, at + 12);
    b.size = I32(image, at + 16);
    // Kept, so later buffers keep their positions; unusable ones hold nothing.
    if (b.size < 0 || b.size > SHADER_MAX_CONSTANT_BUFFER) b.size = 0;
    out->buffers.push_back(std::move(b));
  });
  // Variables are kept unchecked here; MakeDerived drops those whose buffer index or byte range
  // does not fit.
  ForEachEntry(image, 8, 32, 32, [&](uint64_t at) {
    ShaderReflectionVariable v;
    if (!Name(image, uint32_t(I32(image, at)), &v.name)) return;
    v.buffer = I32(image, at + 4);
    v.offset = I32(image, at + 8);
    v.size = I32(image, at + 12);
    v.kind = I32(image, at + 16);
    v.columns = I32(image, at + 20);
    v.rows = I32(image, at + 24);
    v.elements = I32(image, at + 28);
    out->variables.push_back(std::move(v));
  });
  ForEachEntry(image, 12, 36, 12, [&](uint64_t at) {
    ShaderReflectionSampler s;
    if (!Name(image, uint32_t(I32(image, at)), &s.name)) return;
    s.slot = I32(image, at + 4);
    s.unread = I32(image, at + 8);
    // Samplers name texture stages.
    if (s.slot < 0 || s.slot >= SHADER_TEXTURE_STAGES) return;
    out->samplers.push_back(std::move(s));
  });
  ForEachEntry(image, 20, 44, 20, [&](uint64_t at) {
    ShaderReflectionInput in;
    if (!Name(image, uint32_t(I32(image, at)), &in.name)) return;
    in.semantic_index = I32(image, at + 4);
    for (int32_t k = 0; k < 3; ++k) in.unread[k] = I32(image, at + 8 + 4 * uint64_t(k));
    out->inputs.push_back(std::move(in));
  });
  // The code is copied only when its whole range lies inside the blob; otherwise bytecode stays
  // empty and the device is given zero bytes.
  const int32_t size = I32(image, 24);
  const uint32_t code = uint32_t(I32(image, 48));
  if (code != 0 && size > 0 && DataImage_Contains(image, code, uint64_t(size))) {
    out->bytecode.assign(blob + code, blob + code + size);
  }
}

int32_t NativeShader_UsageOfSemantic(const char* name) {
  static const char* const kNames[] = {"POSITION", "COLOR",     "NORMAL",       "TEXCOORD",
                                       "BLENDWEIGHT", "BLENDINDICES", "PSIZE", "TANGENT",
                                       "BINORMAL", "TESSFACTOR", "POSITIONT",    "FOG"};
  // The result is the name's position plus one, so POSITION gives 1 and FOG 12; matching ignores
  // case.
  for (int32_t i = 0; i < 12; ++i) {
    if (strcasecmp(name, kNames[i]) == 0) return i + 1;
  }
  return VERTEX_USAGE_TEXCOORD;
}

int32_t NativeShader_Create(const ShaderReflection& vertex, const ShaderReflection& pixel) {
  // Value-initialised, so the device pointers start null; with no device, MakeShaders leaves them
  // that way.
  auto* shader = new NativeShader();
  shader->vertex_reflection = new ShaderReflection(vertex);
  shader->pixel_reflection = new ShaderReflection(pixel);
  const ShaderReflection* blobs[2] = {shader->vertex_reflection, shader->pixel_reflection};
  // Vertex buffers are pushed before pixel ones, the order MakeDerived's index mapping relies on.
  for (int32_t stage = 0; stage < 2; ++stage) {
    for (const ShaderReflectionBuffer& b : blobs[stage]->buffers) {
      ShaderConstantBuffer buffer;
      buffer.slot = b.slot;
      buffer.size = b.size;
      buffer.stage = stage;
      // Zero-filled CPU copy of b.size bytes; the parser has already clamped the size to
      // 0..SHADER_MAX_CONSTANT_BUFFER.
      buffer.data.assign(size_t(b.size), 0);
      buffer.buffer = nullptr;
      buffer.dirty = true;
      shader->buffers.push_back(std::move(buffer));
    }
  }
  const int32_t result = MakeShaders(shader);
  if (result < 0) {
    Delete(shader);
    return result;
  }
  MakeDerived(shader);
  // Only accepted shaders get an index; a refused one is deleted and never enters the list.
  g_native.push_back(shader);
  return int32_t(g_native.size()) - 1;
}

bool NativeShader_Init(Shader* shader) {
  // Set before anything can fail, so a record that fails has no native shader.
  shader->native = -1;
  const bool vertex = shader->vertex_blob != nullptr;
  const bool pixel = shader->pixel_blob != nullptr;
  if (vertex && pixel) {
    ShaderReflection v, p;
    ShaderReflection_Parse(shader->vertex_blob, shader->vertex_available, &v);
    ShaderReflection_Parse(shader->pixel_blob, shader->pixel_available, &p);
    const int32_t index = NativeShader_Create(v, p);
    // These two codes are the only negatives NativeShader_Create returns; the error strings are
    // literals, so owns_error is left as it is.
    if (index == -1 || index == -2) {
      shader->error = index == -1 ? "Vertex shader not compatible with this device"
                                  : "Pixel shader not compatible with this device";
      shader->error_stage = index == -1 ? 0 : 1;
      return false;
    }
    shader->native = index;
    // Looked up after native is set, since both Find functions resolve the record through it.
    shader->base_texture_slot = NativeShader_FindSampler(shader, "bl_BaseTexture");
    static const char* const kBuiltins[SHADER_BUILTIN_UNIFORMS] = {
        "bl_Matrices",      "bl_Lights_Direction", "bl_Lights_PosRange",
        "bl_Lights_Colour", "bl_AmbientColour",    "bl_LightingEnabled"};
    for (int32_t i = 0; i < SHADER_BUILTIN_UNIFORMS; ++i) {
      shader->uniforms[i] = NativeShader_FindUniform(shader, kBuiltins[i]);
    }
    return true;
  }
  if (vertex || pixel) {
    // The compiler's message stands in the blob's place.
    shader->error = vertex ? CopyMessage(shader->vertex_blob, shader->vertex_available)
                           : CopyMessage(shader->pixel_blob, shader->pixel_available);
    // Marks the copied message as heap-owned by the record; when both blobs are null the error is
    // left untouched.
    shader->owns_error = true;
    shader->error_stage = vertex ? 0 : 1;
  }
  return false;
}

NativeShader* NativeShader_Get(int32_t index) {
  if (index < 0 || index >= int32_t(g_native.size())) return nullptr;
  return g_native[size_t(index)];
}

void NativeShader_ReleaseAll() {
  for (NativeShader* shader : g_native) ReleaseDevice(shader);
}

// Calls ReleaseDevice itself, so it is harmless whether or not NativeShader_ReleaseAll ran first.
void NativeShader_CreateAll() {
  IGpuDevice* device = Device();
  if (device == nullptr) return;
  for (NativeShader* shader : g_native) {
    ReleaseDevice(shader);
    const std::vector<uint8_t>& vertex = shader->vertex_reflection->bytecode;
    // Unlike NativeShader_Create, a refusal here keeps the shader in the list with a null device
    // shader, so existing indices stay valid.
    if (Failed(device->CreateVertexShader(vertex.data(), vertex.size(), &shader->vertex))) {
      shader->vertex = nullptr;
    }
    const std::vector<uint8_t>& pixel = shader->pixel_reflection->bytecode;
    if (Failed(device->CreatePixelShader(pixel.data(), pixel.size(), &shader->pixel))) {
      shader->pixel = nullptr;
    }
    // Rebuilt from the unchanged reflections in the same order, so uniform handles and sampler
    // slots found earlier still apply.
    MakeDerived(shader);
  }
}

void NativeShader_FreeAll() {
  for (NativeShader* shader : g_native) Delete(shader);
  g_native.clear();
  // Releases the vector's storage as well, not just its elements.
  g_native.shrink_to_fit();
}

int32_t NativeShader_FindUniform(const Shader* shader, const char* name) {
  const NativeShader* native = shader != nullptr ? NativeShader_Get(shader->native) : nullptr;
  if (native == nullptr || name == nullptr) return -1;
  for (size_t i = 0; i < native->uniforms.size(); ++i) {
    const std::string& own = native->uniforms[i].name;
    // A stored name with one leading underscore also matches, e.g. "_bl_Matrices" answers
    // "bl_Matrices".
    if (own == name || (own.size() > 1 && own[0] == '_' && own.compare(1, own.npos, name) == 0)) {
      return int32_t(i);
    }
  }
  return -1;
}

int32_t NativeShader_FindSampler(const Shader* shader, const char* name) {
  const NativeShader* native = shader != nullptr ? NativeShader_Get(shader->native) : nullptr;
  if (native == nullptr || name == nullptr) return -1;
  // A stored "sampler__" + name also matches; the result is the texture stage slot, not a position
  // in samplers.
  static const char kPrefix[] = "sampler__";
  constexpr size_t kPrefixLength = sizeof kPrefix - 1;
  for (const ShaderSampler& sampler : native->samplers) {
    const std::string& own = sampler.name;
    if (own == name || (own.compare(0, kPrefixLength, kPrefix) == 0 &&
                        own.compare(kPrefixLength, own.npos, name) == 0)) {
      return sampler.slot;
    }
  }
  return -1;
}

bool NativeShader_SetUniformF(int32_t handle, int32_t count, const double* values) {
  NativeShader* native = Target(handle);
  if (native == nullptr) return false;
  // At most four components; count 0 writes nothing but still marks the buffer for upload.
  count = std::clamp(count, 0, 4);
  float floats[4];
  // Example: count 3 converts three doubles and passes 12 bytes.
  for (int32_t i = 0; i < count; ++i) floats[i] = float(values[i]);
  NativeShader_SetUniformData(native, handle, floats, 4 * count);
  return true;
}

bool NativeShader_SetUniformI(int32_t handle, int32_t count, const double* values) {
  NativeShader* native = Target(handle);
  if (native == nullptr) return false;
  count = std::clamp(count, 0, 4);
  int32_t ints[4];
  for (int32_t i = 0; i < count; ++i) {
    const double v = values[i];
    // Truncation; values outside int32 saturate rather than being undefined.
    ints[i] = v != v ? 0 : v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN
                                                                              : int32_t(v);
  }
  // Byte count is four per converted value, so unfilled slots in ints are never read.
  NativeShader_SetUniformData(native, handle, ints, 4 * count);
  return true;
}

bool NativeShader_SetUniformFArray(int32_t handle, int32_t count, const float* values) {
  NativeShader* native = Target(handle);
  if (native == nullptr || count < 0) return false;
  // Computed in 64 bits and capped, so a large count cannot overflow the int32 byte count.
  NativeShader_SetUniformData(native, handle, values, int32_t(std::min<int64_t>(
                                                          int64_t(count) * 4, INT32_MAX)));
  return true;
}

bool NativeShader_SetUniformIArray(int32_t handle, int32_t count, const int32_t* values) {
  NativeShader* native = Target(handle);
  if (native == nullptr || count < 0) return false;
  NativeShader_SetUniformData(native, handle, values, int32_t(std::min<int64_t>(
                                                          int64_t(count) * 4, INT32_MAX)));
  return true;
}

bool NativeShader_SetUniformMatrix(int32_t handle, int32_t count, const float* matrices) {
  NativeShader* native = Target(handle);
  if (native == nullptr || count < 0) return false;
  // 64 bytes per 4x4 float matrix.
  NativeShader_SetUniformData(native, handle, matrices, int32_t(std::min<int64_t>(
                                                            int64_t(count) * 64, INT32_MAX)));
  return true;
}

void NativeShader_SetUniformData(NativeShader* shader, int32_t handle, const void* data,
                                 int32_t bytes) {
  if (shader == nullptr || handle < 0 || handle >= int32_t(shader->uniforms.size())) return;
  ShaderUniform& u = shader->uniforms[size_t(handle)];
  const auto* in = static_cast<const uint8_t*>(data);
  // A negative byte count is treated as 0.
  const int64_t n = std::max(bytes, 0);
  // Arrays of non-4-column rows are spread over registers; 4-column data already fills a register
  // and takes the plain copy below.
  if (u.columns != 4 && u.elements != 0 && u.rows == 1) {
    // Each element takes a 16-byte register; the data comes packed.
    const int64_t e = int64_t(u.columns) * 4;
    // k counts whole elements supplied; e.g. a float3 array with 48 bytes gives e = 12 and k = 4.
    const int64_t k = e > 0 ? n / e : 0;
    if (k < 1) {
      OutputConsole->Output("Trying to set too little data for shader uniform %s...\n",
                            u.name.c_str());
      return;
    }
    // The last element needs only e bytes, so four float3s need 16 * 3 + 12 = 60 bytes of the
    // uniform.
    if (16 * (k - 1) + e > u.size) {
      OutputConsole->Output("Trying to set too much data for shader uniform %s...\n",
                            u.name.c_str());
      return;
    }
    for (int64_t i = 0; i < k; ++i) std::memcpy(u.data + 16 * i, in + e * i, size_t(e));
    // A partial trailing element is copied only as far as the uniform has room; e.g. 26 bytes of
    // float3 give k = 2 and 2 extra bytes at offset 32.
    const int64_t rest = std::min(n - k * e, std::max<int64_t>(u.size - 16 * k, 0));
    if (rest > 0) std::memcpy(u.data + 16 * k, in + k * e, size_t(rest));
  } else if (g_ShaderState.applied != nullptr && g_ShaderState.applied->type == 1 &&
             u.columns == 4 && u.rows == 4 && u.kind == 5) {
    // Only whole matrices that fit both the input and the uniform are written; a trailing partial
    // matrix is ignored.
    const int64_t count = std::min<int64_t>(n / 64, u.size / 64);
    const auto* m = static_cast<const float*>(data);
    auto* out = reinterpret_cast<float*>(u.data);
    for (int64_t k = 0; k < count; ++k) {
      float t[16];
      for (int32_t r = 0; r < 4; ++r) {
        // Transposes: row r, column c of the output takes element c * 4 + r of the input; memcpy
        // copies the bits without aliasing casts.
        for (int32_t c = 0; c < 4; ++c) std::memcpy(&t[r * 4 + c], &m[k * 16 + c * 4 + r], 4);
      }
      std::memcpy(out + k * 16, t, 64);
    }
  } else {
    // Plain case: copies the leading bytes, truncated to the uniform's size.
    const int64_t copy = std::min<int64_t>(n, u.size);
    if (copy > 0) std::memcpy(u.data, in, size_t(copy));
  }
  // Every path that reaches here marks the uniform's buffer, even when it copied nothing.
  shader->buffers[size_t(u.buffer)].dirty = true;
}

void NativeShader_Bind(NativeShader* shader) {
  IGpuDevice* device = Device();
  if (device == nullptr || shader == nullptr) return;
  for (ShaderConstantBuffer& buffer : shader->buffers) {
    if (buffer.buffer == nullptr) continue;
    // Uploads happen only at bind time, so several uniform writes between draws cost one upload
    // per buffer.
    if (buffer.dirty) {
      device->UpdateBuffer(buffer.buffer, 0, buffer.size, buffer.data.data());
      buffer.dirty = false;
    }
    // A buffer with no slot is still uploaded but never bound.
    if (buffer.slot < 0) continue;
    if (buffer.stage == 1) {
      device->SetPixelConstantBuffer(buffer.slot, buffer.buffer);
    } else {
      device->SetVertexConstantBuffer(buffer.slot, buffer.buffer);
    }
  }
}

// The cache lives per native shader because layouts are validated against its vertex shader.
GpuInputLayout* NativeShader_GetInputLayout(NativeShader* shader, int32_t format) {
  if (shader == nullptr) return nullptr;
  return NativeShader_CreateInputLayout(format, &shader->last_layout, &shader->layouts,
                                        shader->inputs.data(), int32_t(shader->inputs.size()),
                                        shader->vertex);
}

namespace {

struct BuiltinElement {
  int32_t usage;
  GpuElementFormat format;
  int32_t offset;
};

// The built-in layouts' elements by stride: position, colour, normal, texcoord.
bool BuiltinElementOf(int32_t stride, int32_t usage, BuiltinElement* out) {
  static const BuiltinElement k16[] = {{VERTEX_USAGE_POSITION, GPU_ELEMENT_FLOAT3, 0},
                                       {VERTEX_USAGE_COLOR, GPU_ELEMENT_RGBA8_UNORM, 12}};
  static const BuiltinElement k24[] = {{VERTEX_USAGE_POSITION, GPU_ELEMENT_FLOAT3, 12},
                                       {VERTEX_USAGE_COLOR, GPU_ELEMENT_RGBA8_UNORM, 8},
                                       {VERTEX_USAGE_TEXCOORD, GPU_ELEMENT_FLOAT2, 0}};
  static const BuiltinElement k36[] = {{VERTEX_USAGE_POSITION, GPU_ELEMENT_FLOAT3, 0},
                                       {VERTEX_USAGE_COLOR, GPU_ELEMENT_RGBA8_UNORM, 24},
                                       {VERTEX_USAGE_NORMAL, GPU_ELEMENT_FLOAT3, 12},
                                       {VERTEX_USAGE_TEXCOORD, GPU_ELEMENT_FLOAT2, 28}};
  // For built-in formats the format value is the vertex stride; any other stride yields no
  // elements.
  const BuiltinElement* table = stride == 16 ? k16 : stride == 24 ? k24 : stride == 36 ? k36
                                                                                        : nullptr;
  // n is only used after table is known to be non-null, so the fall-through value 4 belongs to the
  // 36-byte table.
  const int32_t n = stride == 16 ? 2 : stride == 24 ? 3 : 4;
  if (table == nullptr) return false;
  for (int32_t i = 0; i < n; ++i) {
    if (table[i].usage == usage) {
      *out = table[i];
      return true;
    }
  }
  return false;
}

}  // namespace

GpuInputLayout* NativeShader_CreateInputLayout(int32_t format, int32_t* last_layout,
                                               std::vector<InputLayoutCacheEntry*>* cache,
                                               const ShaderInput* inputs, int32_t input_count,
                                               GpuShader* vertex_shader) {
  std::vector<InputLayoutCacheEntry*>& entries = *cache;
  // Fast path: repeated draws with the same format skip the search.
  const int32_t last = *last_layout;
  if (last >= 0 && last < int32_t(entries.size()) && entries[size_t(last)]->format == format) {
    return entries[size_t(last)]->layout;
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i]->format == format) {
      *last_layout = int32_t(i);
      return entries[i]->layout;
    }
  }
  // Kept even when no layout can be made, so a failure is not retried.
  auto* entry = new InputLayoutCacheEntry();
  // Created with (), so layout is zero-initialised and stays null when nothing can be made.
  entry->format = format;
  entries.push_back(entry);
  GpuInputElement elements[VERTEX_FORMAT_MAX_ELEMENTS];
  int32_t count = 0;
  if ((format & VERTEX_FORMAT_CUSTOM) != 0) {
    const VertexFormat* vf = VertexFormat_Find(format);
    if (vf != nullptr && vf->input_elements != nullptr) {
      // Elements follow the shader's input order; inputs with no matching usage and index in the
      // format are left out.
      for (int32_t i = 0; i < input_count && count < VERTEX_FORMAT_MAX_ELEMENTS; ++i) {
        for (int32_t k = 0; k < vf->element_count; ++k) {
          const GpuInputElement& e = vf->input_elements[k];
          if (int32_t(e.semantic) == inputs[i].usage && e.index == inputs[i].semantic_index) {
            elements[count++] = e;
            break;
          }
        }
      }
    }
  } else {
    for (int32_t i = 0; i < input_count && count < VERTEX_FORMAT_MAX_ELEMENTS; ++i) {
      BuiltinElement e;
      // Shader inputs the built-in format lacks are skipped, e.g. NORMAL for a 24-byte format.
      if (!BuiltinElementOf(format, inputs[i].usage, &e)) continue;
      elements[count++] = {GpuSemantic(e.usage), inputs[i].semantic_index, e.format, e.offset};
    }
  }
  IGpuDevice* device = Device();
  // With no matching elements or no device the entry keeps a null layout, which later lookups
  // return without retrying.
  if (count > 0 && device != nullptr) {
    if (Failed(device->CreateInputLayout(elements, count, vertex_shader, &entry->layout))) {
      entry->layout = nullptr;
      DebugOutputConsole->Output(
          "Could not generate input layout (is there a mismatch between your shader and vertex "
          "format?)\n");
    }
  }
  return entry->layout;
}

void NativeShader_FreeLayoutCache(std::vector<InputLayoutCacheEntry*>* cache, int32_t* last) {
  IGpuDevice* device = Device();
  // Entries are owned by the cache and deleted here; last is reset so the fast path cannot index a
  // freed entry.
  for (InputLayoutCacheEntry* entry : *cache) {
    if (device != nullptr) device->Release(entry->layout);
    delete entry;
  }
  cache->clear();
  *last = -1;
}
