// The eight sampler stages' textures. A stage without a texture shows the
// placeholder texture (white, 16 x 16), so untextured sampling stays
// defined.
#include "runner/base/console.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"
#include "runner/render/render_state.h"
#include "runner/render/state_manager.h"

// The texture each stage records as bound. Null means the stage shows the placeholder, or nothing
// if there is no placeholder. A texture is recorded only when it had a shader view.
D3DTexture* g_TextureStages[TEXTURE_STAGE_COUNT] = {};
// Counts every SetShaderResource call made here, including forced rebinds and each stage of a
// reset.
int32_t g_TextureBindCount = 0;

namespace {

// Scans the level's colour targets and is true when any of them is this texture.
bool IsTargetOfLevel(const D3DTexture* texture, const RenderTargetLevel& level) {
  for (const D3DTexture* colour : level.colour) {
    if (colour == texture) return true;
  }
  return false;
}

}  // namespace

// Returns null when there is no placeholder texture or it has no objects. The placeholder is
// readied with mip mode none on every call.
GpuView* Texture_PlaceholderView() {
  if (g_PlaceholderTexture == nullptr) return nullptr;
  GR_D3D_EnsureTexture(g_PlaceholderTexture, true, MIP_MODE_NONE);
  const D3DTextureObjects* objects = g_PlaceholderTexture->objects;
  return objects != nullptr ? objects->shader_view : nullptr;
}

// An unforced bind: an unchanged stage is skipped, and textures bound as render targets are
// refused.
void GR_D3D_SetTextureStage(int32_t stage, D3DTexture* texture) {
  GR_D3D_BindTextureStage(stage, texture, false);
}

void GR_D3D_BindTextureStage(int32_t stage, D3DTexture* texture, bool force) {
  // The unsigned cast also rejects negative stages: -1 becomes 0xFFFFFFFF, which is above the
  // count.
  if (uint32_t(stage) >= uint32_t(TEXTURE_STAGE_COUNT)) return;
  if (!force) {
    // Only unforced binds skip a stage that already records this texture; a forced bind reissues
    // it.
    if (g_TextureStages[stage] == texture) return;
    // The conflict checks run only above render-target level 0 and only for a real texture, so
    // null can always be bound. A refused bind leaves the stage's previous texture in place.
    if (g_RenderTargetLevel > 0 && texture != nullptr) {
      const RenderTargetLevel& level = g_RenderTargetStack[g_RenderTargetLevel];
      if (texture == level.depth) {
        DebugOutputConsole->Output(
            "Trying to set texture that is also bound as depth buffer - bailing...\n");
        return;
      }
      if (IsTargetOfLevel(texture, level)) {
        DebugOutputConsole->Output(
            "Trying to set texture that is also bound as surface - bailing...\n");
        return;
      }
    }
  }
  IGpuDevice* device = g_D3DDisplay.device;
  if (device == nullptr) return;
  // The sampler dirty bit is set only when a stage goes from empty to textured; for stage 2 that
  // is SM_DIRTY_SAMPLER0 << 2.
  if (g_TextureStages[stage] == nullptr && texture != nullptr) {
    g_StateManager.dirty |= SM_DIRTY_SAMPLER0 << stage;
  }
  GpuView* view = nullptr;
  if (texture != nullptr) {
    // Made (or remade for the mip mode) before the stage records it:
    // remaking forgets the texture at every stage.
    GR_D3D_EnsureTexture(texture, true,
                         int32_t(RenderState_GetAppliedSampler(&g_RenderState, stage,
                                                               SS_MIPENABLE)));
    if (texture->objects != nullptr) view = texture->objects->shader_view;
  }
  // A texture without a shader view is recorded as null, so binding it again is not skipped as
  // unchanged.
  g_TextureStages[stage] = view != nullptr ? texture : nullptr;
  // When the texture has no view, the placeholder is bound instead; that can itself be null.
  device->SetShaderResource(stage, view != nullptr ? view : Texture_PlaceholderView());
  ++g_TextureBindCount;
}

// With no device this returns early and leaves the records untouched. Otherwise it clears every
// stage's record and binds the placeholder to every stage.
void GR_D3D_ResetTextureStages() {
  IGpuDevice* device = g_D3DDisplay.device;
  if (device == nullptr) return;
  // Made ready once for every stage: readying it again changes nothing.
  GpuView* placeholder = Texture_PlaceholderView();
  for (int32_t stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage) {
    g_TextureStages[stage] = nullptr;
    device->SetShaderResource(stage, placeholder);
    ++g_TextureBindCount;
  }
}

// Ignores the stage it is given.
void GR_D3D_TextureStageHook(int32_t) {}
