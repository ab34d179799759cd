// The shader table: records of the "SHDR" chunk, each with its native
// shader, the wanted and applied shader, and applying the built-in uniforms.
// Records are untrusted: every offset and count is bounded by the chunk
// (texts by the image); what does not fit is left out.
#include "runner/render/shader_table.h"

#include <cstring>
#include <vector>

#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/data/chunk_handlers.h"
#include "runner/render/lights.h"
#include "runner/render/native_shader.h"
#include "runner/render/transforms.h"
#include "runner/render/vertex_batch.h"

// Holds the table of entries with its count, the wanted and applied shaders, the changed flag, and
// the base texture stage.
ShaderState g_ShaderState;

namespace {

// The high bit of a record's type word marks the extended layout and is stripped before the type
// is stored.
constexpr uint32_t kExtended = 0x80000000u;
// The fixed fields are eleven 32-bit words: name, type, six texts, vertex and pixel offsets, and
// the attribute count.
constexpr uint32_t kRecordSize = 44;

// The chunk's bytes: offsets must lie inside it.
struct Chunk {
  const DataImage* image;
  uint64_t body;
  uint64_t end;

  // Comparing size with end - offset avoids overflow in offset + size. With body 100 and end 200,
  // Holds(196, 4) is true and Holds(197, 4) is false.
  bool Holds(uint64_t offset, uint64_t size) const {
    return offset >= body && offset <= end && size <= end - offset;
  }
  // A word outside the chunk reads as 0, which the callers treat as an absent offset or a count of
  // zero.
  uint32_t U32(uint64_t offset) const {
    uint32_t value = 0;
    if (Holds(offset, 4)) DataImage_ReadU32(*image, offset, &value);
    return value;
  }
  // The place of an offset inside the chunk, or null.
  const uint8_t* Place(uint32_t offset, size_t* available) const {
    *available = 0;
    // Offset 0 means absent. available counts the bytes up to the chunk's end, not the size of the
    // blob.
    if (offset == 0 || !Holds(offset, 1)) return nullptr;
    *available = size_t(end - offset);
    return image->base + offset;
  }
  const char* Text(uint32_t offset) const {
    // Texts are not checked against the chunk here; offset 0 gives null.
    return offset != 0 ? DataImage_Text(*image, offset) : nullptr;
  }
};

void FreeEntry(Shader* shader) {
  // error is freed only when owns_error is set. attributes always comes from new[] in AddRecord,
  // so delete[] matches it.
  if (shader->owns_error) delete[] shader->error;
  delete[] shader->attributes;
  delete shader;
}

}  // namespace

void Shader_Add(Shader* shader) {
  ShaderState& state = g_ShaderState;
  // The array grows by exactly one entry per add and copies every pointer each time; each shader's
  // index is its position in the array.
  auto** grown = new Shader*[size_t(state.count) + 1];
  if (state.count > 0) std::memcpy(grown, state.entries, sizeof(Shader*) * size_t(state.count));
  delete[] state.entries;
  state.entries = grown;
  shader->index = state.count;
  state.entries[state.count++] = shader;
}

namespace {

// One record; false when its fixed fields do not fit the chunk.
bool AddRecord(const Chunk& chunk, uint32_t at) {
  // Holds(at, 44) also guarantees that at + 44 <= end, so the subtraction that computes fit cannot
  // underflow.
  if (!chunk.Holds(at, kRecordSize)) return false;
  auto* shader = new Shader();
  const char* name = chunk.Text(chunk.U32(at));
  shader->name = name != nullptr ? name : "";
  const uint32_t type = chunk.U32(at + 4);
  shader->type = int32_t(type & ~kExtended);
  // The six text offsets are at +8 through +28.
  for (int32_t i = 0; i < 6; ++i) shader->texts[i] = chunk.Text(chunk.U32(at + 8 + 4 * i));
  shader->vertex_blob = chunk.Place(chunk.U32(at + 32), &shader->vertex_available);
  shader->pixel_blob = chunk.Place(chunk.U32(at + 36), &shader->pixel_available);
  // Attribute offsets past the chunk are left out.
  const uint32_t count = chunk.U32(at + 40);
  // fit is how many 4-byte attribute offsets fit after the fixed fields. For example, 10 bytes
  // left with a count of 5 gives fit 2 and n 2.
  const uint64_t fit = (chunk.end - (at + kRecordSize)) / 4;
  const uint32_t n = uint32_t(count < fit ? count : fit);
  shader->attribute_count = int32_t(n);
  // At least one element is allocated so that FreeEntry always has an array to delete, even when n
  // is 0.
  shader->attributes = new const char*[n > 0 ? n : 1];
  for (uint32_t i = 0; i < n; ++i) shader->attributes[i] = chunk.Text(chunk.U32(at + 44 + 4 * i));
  // The extended block follows the attribute offsets, so it is read only when all of them fit.
  if ((type & kExtended) != 0 && n == count) {
    // The extended block holds a version word, then four offset/size pairs at +4 to +32, and from
    // version 2 two more offsets at +36 and +44.
    const uint64_t extra = uint64_t(at) + 44 + 4 * uint64_t(n);
    const uint32_t version = chunk.U32(extra);
    if (version >= 1) {
      for (int32_t i = 0; i < 4; ++i) {
        size_t available = 0;
        shader->further_blobs[i] = chunk.Place(chunk.U32(extra + 4 + 8 * i), &available);
        const uint32_t size = chunk.U32(extra + 8 + 8 * i);
        // A size is kept only when its blob exists and fits in the bytes left in the chunk;
        // otherwise it is 0.
        shader->further_sizes[i] = shader->further_blobs[i] != nullptr && size <= available
                                       ? int32_t(size)
                                       : 0;
      }
    }
    if (version >= 2) {
      size_t available = 0;
      shader->more_blobs[0] = chunk.Place(chunk.U32(extra + 36), &available);
      // No size is kept for these two blobs; available is just overwritten.
      shader->more_blobs[1] = chunk.Place(chunk.U32(extra + 44), &available);
    }
  }
  // -1 marks the native shader and each uniform handle as unset until NativeShader_Init assigns
  // them.
  shader->native = -1;
  for (int32_t& handle : shader->uniforms) handle = -1;
  // The shader is added before init, so its index is set and it stays in the table even when init
  // fails.
  Shader_Add(shader);
  // A failure that already set its own error keeps that message; otherwise the generic one is used
  // with stage 0.
  if (!NativeShader_Init(shader) && shader->error == nullptr) {
    DebugOutputConsole->Output(
        "Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
        shader->name);
    shader->error = "Invalid shader";
    shader->error_stage = 0;
  }
  return true;
}

// Puts the error context back however the report ends.
struct ShaderErrorContext {
  // The context lasts only for one report, and the destructor clears it however the report ends.
  ShaderErrorContext(const char* name, bool fragment) {
    g_CurrentEventContext.shader_name = name;
    g_CurrentEventContext.shader_is_fragment = fragment;
  }
  ~ShaderErrorContext() {
    g_CurrentEventContext.shader_name = nullptr;
    g_CurrentEventContext.shader_is_fragment = false;
  }
};

}  // namespace

bool Shader_LoadAll(const DataImage& image, uint64_t body, uint64_t length) {
  // Frees any previous table first. The result is always true: records that are bad are logged and
  // skipped.
  Shader_FreeAll();
  const Chunk chunk = {&image, body, body + length};
  const uint32_t count = chunk.U32(body);
  // The offset table follows the count word; for example, a length of 20 fits 4 offsets, so a
  // larger count is cut to 4.
  const uint64_t fit = length >= 4 ? (length - 4) / 4 : 0;
  if (count > fit) {
    DebugOutputConsole->Output("SHDR: %u shader records do not fit the chunk\n", count);
  }
  const uint32_t n = uint32_t(count < fit ? count : fit);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t at = chunk.U32(body + 4 + 4 * uint64_t(i));
    // A zero offset skips that slot without a message and without adding an entry.
    if (at == 0) continue;
    if (!AddRecord(chunk, at)) {
      DebugOutputConsole->Output("SHDR: shader record %u lies outside the chunk\n", i);
    }
  }
  return true;
}

void Shader_FreeAll() {
  ShaderState& state = g_ShaderState;
  for (int32_t i = 0; i < state.count; ++i) FreeEntry(state.entries[i]);
  delete[] state.entries;
  // Resetting the whole state also clears wanted and applied, so neither points at a freed shader.
  state = ShaderState{};
}

Shader* Shader_Get(int32_t index) {
  if (index < 0 || index >= g_ShaderState.count) return nullptr;
  return g_ShaderState.entries[index];
}

bool Shader_Exists(int32_t index) { return Shader_Get(index) != nullptr; }

const char* Shader_GetName(int32_t index) {
  const Shader* shader = Shader_Get(index);
  return shader != nullptr ? shader->name : "<undefined>";
}

// name must not be null. The search is linear and returns the first match.
int32_t Shader_Find(const char* name) {
  for (int32_t i = 0; i < g_ShaderState.count; ++i) {
    const Shader* shader = g_ShaderState.entries[i];
    if (shader != nullptr && std::strcmp(shader->name, name) == 0) return i;
  }
  return -1;
}

void Shader_SetCurrent(int32_t index) {
  Shader* shader = nullptr;
  // -1 selects no shader. Any other index that is not in the table reports an error and leaves the
  // current shader as it is.
  if (index != -1) {
    shader = Shader_Get(index);
    if (shader == nullptr) {
      VM_ReportError("Illegal shader handle");
      return;
    }
  }
  ShaderState& state = g_ShaderState;
  if (shader != state.wanted) {
    state.wanted = shader;
    // changed is true only when the new wanted shader differs from the applied one, so switching
    // back clears it.
    state.changed = state.applied != shader;
  }
  // Applies at once, while Shader_SetWanted only records the change for a later Shader_Apply.
  if (state.changed) Shader_Apply();
}

void Shader_SetWanted(Shader* shader) {
  ShaderState& state = g_ShaderState;
  if (shader == state.wanted) return;
  state.wanted = shader;
  state.changed = state.applied != shader;
}

void Shader_Apply() {
  // Flushes before switching so that queued vertices draw with the old shader.
  GR_D3D_FlushVerts();
  ShaderState& state = g_ShaderState;
  state.applied = state.wanted;
  state.changed = false;
  // A shader with an error reports it every time it is applied.
  Shader_ReportError(state.applied);
  const Shader* shader = state.applied;
  if (shader == nullptr) {
    // With no shader, the texture stages start at 0 and no uniforms are set.
    state.base_texture_stage = 0;
    return;
  }
  float matrices[MATRIX_COUNT * 16];
  for (int32_t i = 0; i < MATRIX_COUNT; ++i) {
    std::memcpy(&matrices[i * 16], g_Transforms[i].m, sizeof g_Transforms[i].m);
  }
  NativeShader_SetUniformMatrix(shader->uniforms[SHADER_UNIFORM_MATRICES], MATRIX_COUNT, matrices);
  const ScriptLightSet& lights = g_ScriptLights;
  const uint32_t ambient = lights.ambient;
  // The ambient word is 0xAABBGGRR, with red in the low byte; for example, 0xFF0000FF gives (1, 0,
  // 0, 1).
  const float ambient_colour[4] = {float(ambient & 0xFF) / 255.0f,
                                   float((ambient >> 8) & 0xFF) / 255.0f,
                                   float((ambient >> 16) & 0xFF) / 255.0f,
                                   float(ambient >> 24) / 255.0f};
  NativeShader_SetUniformFArray(shader->uniforms[SHADER_UNIFORM_AMBIENT_COLOUR], 4, ambient_colour);
  NativeShader_SetUniformFArray(shader->uniforms[SHADER_UNIFORM_LIGHTS_DIRECTION], LIGHT_COUNT * 4,
                                &lights.direction[0][0]);
  // A disabled light reaches the shader black.
  float colours[LIGHT_COUNT][4];
  for (int32_t i = 0; i < LIGHT_COUNT; ++i) {
    // Each colour is multiplied by its light's enabled value, so a light with enabled 0
    // contributes all zeros.
    for (int32_t c = 0; c < 4; ++c) colours[i][c] = lights.colour[i][c] * lights.enabled[i];
  }
  NativeShader_SetUniformFArray(shader->uniforms[SHADER_UNIFORM_LIGHTS_COLOUR], LIGHT_COUNT * 4,
                                &colours[0][0]);
  NativeShader_SetUniformFArray(shader->uniforms[SHADER_UNIFORM_LIGHTS_POSRANGE], LIGHT_COUNT * 4,
                                &lights.position_range[0][0]);
  const int32_t enabled = lights.lighting ? 1 : 0;
  NativeShader_SetUniformIArray(shader->uniforms[SHADER_UNIFORM_LIGHTING_ENABLED], 1, &enabled);
  state.base_texture_stage = shader->base_texture_slot;
}

void Shader_ReportError(const Shader* shader) {
  if (shader == nullptr || shader->error == nullptr) return;
  // The fragment flag is set only for error stage 1.
  const ShaderErrorContext context(shader->name, shader->error_stage == 1);
  VM_ReportError("%s", shader->error);
}

NativeShader* Shader_CurrentNative() {
  const Shader* shader = g_ShaderState.applied;
  return shader != nullptr ? NativeShader_Get(shader->native) : nullptr;
}

void Shader_InstallServices() {
  // Registers the loader and freer for the "SHDR" chunk.
  static constexpr ChunkHandler kRows[] = {
      {.tag = "SHDR", .load = Shader_LoadAll, .free = Shader_FreeAll}};
  ChunkHandlers_Register(kRows);
}
