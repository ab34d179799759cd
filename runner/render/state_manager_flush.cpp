// The state manager's device objects: right before a draw every dirty group
// whose description differs from the bound one is made anew (the old object
// released first) and bound, and the built-in constant buffers are uploaded
// whole when their bytes changed.
#include <cfloat>
#include <cstring>

#include "runner/render/display.h"
#include "runner/render/state_manager.h"

namespace {

// Source name passed to GR_D3D_CheckHResult for failures reported from this file.
const char kSource[] = "Files\\Graphics_API\\WinMetro\\StateManagerM";

// May be null before a device exists; StateManager_Flush checks for that before doing anything.
IGpuDevice* Device() { return g_D3DDisplay.device; }

// Releases the old object before its replacement is made.
template <typename T>
void Drop(T** slot) {
  // The slot is left null, so if the replacement cannot be made no released object stays stored.
  Device()->Release(*slot);
  *slot = nullptr;
}

// The bytes last uploaded into a built-in constant buffer: the same bytes
// again (a frame that sets the same matrices and material as the last)
// need no upload. A buffer made anew has none.
template <int32_t kSize>
struct Uploaded {
  // Stays false until the first upload, so the first flush always writes the buffer.
  bool valid = false;
  uint8_t bytes[kSize];
};
Uploaded<SM_MATRIX_BUFFER_SIZE> g_uploaded_matrices;
Uploaded<SM_VERTEX_MATERIAL_SIZE> g_uploaded_vertex_material;
Uploaded<SM_LIGHTING_SIZE> g_uploaded_lighting;
Uploaded<SM_PIXEL_MATERIAL_SIZE> g_uploaded_pixel_material;

// Makes the buffer on first use, uploads the bytes unless it holds them
// already, and binds it.
template <int32_t kSize>
void UploadConstants(GpuBuffer** buffer, Uploaded<kSize>* uploaded, const uint8_t* bytes,
                     int32_t slot, bool pixel) {
  IGpuDevice* device = Device();
  if (*buffer == nullptr) {
    // A freshly made buffer holds nothing yet, so the cached bytes must not suppress its first
    // upload.
    uploaded->valid = false;
    const int32_t result =
        device->CreateBuffer({kSize, GPU_BUFFER_CONSTANT, GPU_USAGE_DEFAULT}, buffer);
    GR_D3D_CheckHResult(result, "GR_D3D_Device->CreateBuffer", kSource, __LINE__);
    // Creation failed: nothing is uploaded or bound, and the null buffer makes the next flush try
    // again.
    if (*buffer == nullptr) return;
  }
  // The whole block is compared byte by byte; any single changed byte uploads all kSize bytes.
  if (!uploaded->valid || std::memcmp(uploaded->bytes, bytes, kSize) != 0) {
    device->UpdateBuffer(*buffer, 0, kSize, bytes);
    std::memcpy(uploaded->bytes, bytes, kSize);
    uploaded->valid = true;
  }
  // Slots used: matrices vertex 0, vertex material vertex 1, lighting vertex 2, pixel material
  // pixel 0.
  if (pixel) {
    device->SetPixelConstantBuffer(slot, *buffer);
  } else {
    device->SetVertexConstantBuffer(slot, *buffer);
  }
}

// Compares bit patterns rather than values, so a NaN level matches itself and does not force a new
// sampler on every flush.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameBlend(const GpuBlendDesc& a, const GpuBlendDesc& b) {
  return a.enable == b.enable && a.srcColor == b.srcColor && a.destColor == b.destColor &&
         a.colorOp == b.colorOp && a.srcAlpha == b.srcAlpha && a.destAlpha == b.destAlpha &&
         a.alphaOp == b.alphaOp && a.writeMask == b.writeMask;
}

bool SameFace(const GpuStencilFace& a, const GpuStencilFace& b) {
  return a.fail == b.fail && a.depthFail == b.depthFail && a.pass == b.pass && a.func == b.func;
}

bool SameDepthStencil(const GpuDepthStencilDesc& a, const GpuDepthStencilDesc& b) {
  return a.depthEnable == b.depthEnable && a.depthWrite == b.depthWrite &&
         a.depthFunc == b.depthFunc && a.stencilEnable == b.stencilEnable &&
         a.stencilReadMask == b.stencilReadMask && a.stencilWriteMask == b.stencilWriteMask &&
         SameFace(a.front, b.front) && SameFace(a.back, b.back);
}

bool SameRasterizer(const GpuRasterizerDesc& a, const GpuRasterizerDesc& b) {
  return a.fill == b.fill && a.cull == b.cull && a.scissorEnable == b.scissorEnable;
}

bool SameSampler(const GpuSamplerDesc& a, const GpuSamplerDesc& b) {
  return a.minFilter == b.minFilter && a.magFilter == b.magFilter && a.mipFilter == b.mipFilter &&
         a.anisotropic == b.anisotropic && a.addressU == b.addressU && a.addressV == b.addressV &&
         SameBits(a.mipBias, b.mipBias) && a.maxAnisotropy == b.maxAnisotropy &&
         SameBits(a.minLod, b.minLod) && SameBits(a.maxLod, b.maxLod);
}

// True only for groups whose object was made by a flush since bound_known was last cleared.
bool Known(uint32_t group) { return (g_StateManager.bound_known & group) != 0; }

// A group whose object could not be made stays unknown, so the next flush
// tries (and reports) again.
template <typename Desc>
void Remember(uint32_t group, bool made, Desc* bound, const Desc& desc) {
  if (made) {
    *bound = desc;
    g_StateManager.bound_known |= group;
  } else {
    g_StateManager.bound_known &= ~group;
  }
}

// Runs only for built-in shaders. The constant dirty bits are kept otherwise, so the buffers are
// sent when one is next current.
void FlushConstants(uint32_t dirty) {
  StateManager& sm = g_StateManager;
  if ((dirty & SM_DIRTY_MATRICES) != 0) {
    uint8_t bytes[SM_MATRIX_BUFFER_SIZE];
    StateManager_FillMatrices(bytes);
    UploadConstants(&sm.matrix_buffer, &g_uploaded_matrices, bytes, 0, false);
  }
  if ((dirty & SM_DIRTY_VERTEX_MATERIAL) != 0) {
    uint8_t bytes[SM_VERTEX_MATERIAL_SIZE];
    StateManager_FillVertexMaterial(bytes);
    UploadConstants(&sm.vertex_material, &g_uploaded_vertex_material, bytes, 1, false);
  }
  if ((dirty & SM_DIRTY_LIGHTING) != 0) {
    uint8_t bytes[SM_LIGHTING_SIZE];
    StateManager_FillLighting(bytes);
    UploadConstants(&sm.lighting, &g_uploaded_lighting, bytes, 2, false);
  }
  if ((dirty & SM_DIRTY_PIXEL_MATERIAL) != 0) {
    uint8_t bytes[SM_PIXEL_MATERIAL_SIZE];
    StateManager_FillPixelMaterial(bytes);
    UploadConstants(&sm.pixel_material, &g_uploaded_pixel_material, bytes, 0, true);
  }
}

void FlushBlend() {
  const StateManagerValues& v = g_StateManager.values;
  const GpuBlendDesc desc = {.enable = v.blend_enable,
                             .srcColor = StateManager_ColourFactor(v.src_colour),
                             .destColor = StateManager_ColourFactor(v.dest_colour),
                             .colorOp = GPU_BLEND_OP_ADD,
                             .srcAlpha = StateManager_AlphaFactor(v.src_alpha),
                             .destAlpha = StateManager_AlphaFactor(v.dest_alpha),
                             .alphaOp = GPU_BLEND_OP_ADD,
                             .writeMask = static_cast<uint8_t>(v.write_mask & 15)};
  StateManager& sm = g_StateManager;
  // The dirty bit only says the values changed. An unchanged description, such as a factor set and
  // then set back, keeps the bound object.
  if (Known(SM_DIRTY_BLEND) && SameBlend(sm.bound_blend, desc)) return;
  GpuBlendState* state = nullptr;
  Drop(&sm.blend);
  GR_D3D_CheckHResult(Device()->CreateBlendState(desc, &state), "GR_D3D_Device->CreateBlendState",
                      kSource, __LINE__);
  sm.blend = state;
  // The blend factor is always zero.
  const float factor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  Device()->SetBlendState(state, factor);
  Remember(SM_DIRTY_BLEND, state != nullptr, &sm.bound_blend, desc);
}

void FlushDepthStencil() {
  const StateManagerValues& v = g_StateManager.values;
  const GpuStencilFace face = {StateManager_StencilOp(v.stencil_fail),
                               StateManager_StencilOp(v.stencil_depth_fail),
                               StateManager_StencilOp(v.stencil_pass),
                               StateManager_Comparison(v.stencil_func)};
  const GpuDepthStencilDesc desc = {.depthEnable = v.depth_enable,
                                    .depthWrite = v.depth_write,
                                    .depthFunc = StateManager_Comparison(v.depth_func),
                                    .stencilEnable = v.stencil_enable,
                                    .stencilReadMask = static_cast<uint8_t>(v.stencil_read_mask),
                                    .stencilWriteMask = static_cast<uint8_t>(v.stencil_write_mask),
                                    .front = face,
                                    .back = face};
  StateManager& sm = g_StateManager;
  // The stencil reference is bound with the state object rather than being part of its
  // description. So a change of the reference alone also makes and binds the object anew.
  if (Known(SM_DIRTY_DEPTH_STENCIL) && SameDepthStencil(sm.bound_depth_stencil, desc) &&
      sm.bound_stencil_ref == v.stencil_ref) {
    return;
  }
  GpuDepthStencilState* state = nullptr;
  Drop(&sm.depth_stencil);
  GR_D3D_CheckHResult(Device()->CreateDepthStencilState(desc, &state),
                      "GR_D3D_Device->CreateDepthStencilState", kSource, __LINE__);
  sm.depth_stencil = state;
  Device()->SetDepthStencilState(state, v.stencil_ref);
  Remember(SM_DIRTY_DEPTH_STENCIL, state != nullptr, &sm.bound_depth_stencil, desc);
  // Recorded even when creation failed; Remember has then cleared the known bit, so the next flush
  // still rebuilds.
  sm.bound_stencil_ref = v.stencil_ref;
}

void FlushRasterizer() {
  const StateManagerValues& v = g_StateManager.values;
  const GpuCull cull =
      v.cull_mode == 1 ? GPU_CULL_FRONT : (v.cull_mode == 2 ? GPU_CULL_BACK : GPU_CULL_NONE);
  const GpuRasterizerDesc desc = {
      .fill = v.fill_mode == 1 || v.fill_mode == 2 ? GPU_FILL_WIREFRAME : GPU_FILL_SOLID,
      .cull = cull,
      .scissorEnable = true};
  StateManager& sm = g_StateManager;
  if (Known(SM_DIRTY_RASTERIZER) && SameRasterizer(sm.bound_rasterizer, desc)) return;
  GpuRasterizerState* state = nullptr;
  Drop(&sm.rasterizer);
  GR_D3D_CheckHResult(Device()->CreateRasterizerState(desc, &state),
                      "GR_D3D_Device->CreateRasterizerState", kSource, __LINE__);
  sm.rasterizer = state;
  Device()->SetRasterizerState(state);
  Remember(SM_DIRTY_RASTERIZER, state != nullptr, &sm.bound_rasterizer, desc);
}

// Whether the stage's sampler was made anew (then it is bound with the
// others).
bool FlushSampler(int32_t stage) {
  const StateManagerValues& v = g_StateManager.values;
  // At feature level 9_3 and below the sampler's maximum LOD is FLT_MAX, whatever the engine set.
  const bool old_level = g_D3DDisplay.feature_level <= GPU_FEATURE_LEVEL_9_3;
  const GpuSamplerDesc desc = {
      .minFilter = v.min_filter[stage] == 1 ? GPU_FILTER_LINEAR : GPU_FILTER_POINT,
      .magFilter = v.mag_filter[stage] == 1 ? GPU_FILTER_LINEAR : GPU_FILTER_POINT,
      .mipFilter = v.mip_filter[stage] == 1 ? GPU_FILTER_LINEAR : GPU_FILTER_POINT,
      .anisotropic = v.mip_filter[stage] == 2,
      .addressU = v.address_u[stage] != 0 ? GPU_ADDRESS_CLAMP : GPU_ADDRESS_WRAP,
      .addressV = v.address_v[stage] != 0 ? GPU_ADDRESS_CLAMP : GPU_ADDRESS_WRAP,
      .mipBias = v.mip_bias[stage],
      .maxAnisotropy = static_cast<int32_t>(v.max_anisotropy[stage]),
      .minLod = v.min_lod[stage],
      .maxLod = old_level ? FLT_MAX : v.max_lod[stage]};
  StateManager& sm = g_StateManager;
  const uint32_t bit = SM_DIRTY_SAMPLER0 << stage;
  if (Known(bit) && SameSampler(sm.bound_samplers[stage], desc)) return false;
  GpuSampler* sampler = nullptr;
  Drop(&sm.samplers[stage]);
  GR_D3D_CheckHResult(Device()->CreateSampler(desc, &sampler), "", "", 0);
  sm.samplers[stage] = sampler;
  Remember(bit, sampler != nullptr, &sm.bound_samplers[stage], desc);
  // Returns true whenever creation was tried, whether or not it succeeded, so the stage's slot is
  // part of the bind below.
  return true;
}

}  // namespace

void StateManager_Flush(bool built_in) {
  StateManager& sm = g_StateManager;
  // With no device the dirty bits stay set, so the changes are applied by the first flush after
  // one exists.
  if (sm.dirty == 0 || Device() == nullptr) return;
  // Copied first so every step works from the same set of bits.
  const uint32_t dirty = sm.dirty;
  if (built_in) FlushConstants(dirty);
  if ((dirty & SM_DIRTY_BLEND) != 0) FlushBlend();
  if ((dirty & SM_DIRTY_DEPTH_STENCIL) != 0) FlushDepthStencil();
  if ((dirty & SM_DIRTY_RASTERIZER) != 0) FlushRasterizer();
  int32_t highest = -1;
  for (int32_t stage = 0; stage < 8; ++stage) {
    if ((dirty & (SM_DIRTY_SAMPLER0 << stage)) == 0) continue;
    // Stages are visited in rising order, so the last one remade is the highest.
    if (FlushSampler(stage)) highest = stage;
  }
  // One call binds slots 0 to highest, including unchanged stages in between. Example: stages 1
  // and 4 remade give SetSamplers(0, 5).
  if (highest >= 0) Device()->SetSamplers(0, highest + 1, sm.samplers);
  // Without a built-in shader only the state groups count as done; the constant buffer bits stay
  // for a later built-in draw.
  sm.dirty = built_in ? 0 : (sm.dirty & SM_DIRTY_CONSTANTS);
}

void StateManager_ReleaseAll() {
  StateManager& sm = g_StateManager;
  IGpuDevice* device = Device();
  void* objects[] = {sm.matrix_buffer, sm.lighting, sm.vertex_material, sm.pixel_material,
                     sm.blend,         sm.depth_stencil, sm.rasterizer};
  if (device != nullptr) {
    for (void* object : objects) device->Release(object);
    for (GpuSampler* sampler : sm.samplers) device->Release(sampler);
  }
  // With the buffers null, the next UploadConstants makes them anew and clears its cached bytes,
  // so the first flush uploads again.
  sm.matrix_buffer = sm.lighting = sm.vertex_material = sm.pixel_material = nullptr;
  sm.blend = nullptr;
  sm.depth_stencil = nullptr;
  sm.rasterizer = nullptr;
  for (GpuSampler*& sampler : sm.samplers) sampler = nullptr;
  // Released objects are no longer bound, so every group must be made anew on the next flush.
  sm.bound_known = 0;
}
