// The render-target stack: nine levels of four colour targets and a depth
// entry, applied to the device as one set. With no target at all the swap
// chain's back buffer is drawn into.
#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"
#include "runner/render/vertex_batch.h"

// Zero-initialised, so every level starts with no targets, which means drawing goes to the back
// buffer.
RenderTargetLevel g_RenderTargetStack[RENDER_TARGET_LEVELS] = {};
int32_t g_RenderTargetLevel = 0;

namespace {

// Objects of a target, made without mips when missing.
D3DTextureObjects* TargetObjects(D3DTexture* texture) {
  if (texture->objects == nullptr) SetupD3DTexture(texture, MIP_MODE_NONE);
  return texture->objects;
}

}  // namespace

bool GR_D3D_PushRenderTargets() {
  // The top level refuses the push. Otherwise the new level starts as a copy of the current one,
  // so its targets stay in place until they are changed.
  if (g_RenderTargetLevel == RENDER_TARGET_LEVELS - 1) return false;
  g_RenderTargetStack[g_RenderTargetLevel + 1] = g_RenderTargetStack[g_RenderTargetLevel];
  ++g_RenderTargetLevel;
  return true;
}

bool GR_D3D_PopRenderTargets() {
  // Flushes before the level changes so that queued vertices land in the old targets. Popping at
  // level 0 stays at 0 but still reapplies, and the result is always true.
  GR_D3D_FlushVerts();
  if (g_RenderTargetLevel > 0) --g_RenderTargetLevel;
  GR_D3D_ApplyRenderTargets();
  return true;
}

bool GR_D3D_SetRenderTarget(int32_t slot, D3DTexture* texture) {
  // The flush happens even for a slot that is then rejected; the unsigned cast also rejects
  // negative slots.
  GR_D3D_FlushVerts();
  if (uint32_t(slot) > 3) return false;
  RenderTargetLevel& level = g_RenderTargetStack[g_RenderTargetLevel];
  level.colour[slot] = texture;
  // Slot 0 sets the depth entry too, so that texture's depth view is used, and clearing slot 0
  // clears the depth entry as well.
  if (slot == 0) level.depth = texture;
  GR_D3D_ApplyRenderTargets();
  return true;
}

void GR_D3D_ApplyRenderTargets() {
  IGpuDevice* device = g_D3DDisplay.device;
  // With no device nothing is bound, and the stack change waits for the next apply.
  if (device == nullptr) return;
  const RenderTargetLevel& level = g_RenderTargetStack[g_RenderTargetLevel];
  GpuView* views[4] = {};
  bool all_empty = true;
  for (int32_t slot = 0; slot < 4; ++slot) {
    D3DTexture* texture = level.colour[slot];
    if (texture == nullptr) continue;
    D3DTextureObjects* objects = TargetObjects(texture);
    if (objects != nullptr) {
      // A multisampled texture bound as a target is marked unresolved.
      if ((objects->flags & TEXTURE_OBJECTS_MULTISAMPLED) != 0) {
        objects->flags |= TEXTURE_OBJECTS_UNRESOLVED;
      }
      views[slot] = objects->target_view;
      // A texture without a target view leaves its slot null and does not count as a target.
      if (views[slot] != nullptr) all_empty = false;
    }
    // A target cannot be sampled while drawn into.
    for (int32_t stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage) {
      if (g_TextureStages[stage] != texture) continue;
      g_TextureStages[stage] = nullptr;
      device->SetShaderResource(stage, Texture_PlaceholderView());
      // The counter rises once for each stage that is rebound to the placeholder.
      ++g_TextureBindCount;
    }
  }
  GpuView* depth_view = nullptr;
  if (level.depth != nullptr) {
    D3DTextureObjects* objects = TargetObjects(level.depth);
    if (objects != nullptr) depth_view = objects->depth_view;
  }
  // The back buffer is used only when there is neither a colour view nor a depth view; a level
  // with only a depth view draws with null colour views.
  if (all_empty && depth_view == nullptr) {
    views[0] = g_D3DDisplay.back_buffer_view;
    depth_view = g_D3DDisplay.back_buffer_depth_view;
  }
  device->SetRenderTargets(4, views, depth_view);
}

namespace {

// The objects of a texture of the back buffer's size while the back buffer
// alone is the target (no target set, no screen target); null otherwise.
const D3DTextureObjects* BackBufferSized(D3DTexture* texture) {
  const D3DDisplay& display = g_D3DDisplay;
  // Null whenever there is no device or no back buffer, a screen target exists, or the current
  // level has any colour or depth target.
  if (display.device == nullptr || display.back_buffer == nullptr || texture == nullptr ||
      g_ScreenTarget != nullptr) {
    return nullptr;
  }
  const RenderTargetLevel& level = g_RenderTargetStack[g_RenderTargetLevel];
  for (const D3DTexture* target : level.colour) {
    if (target != nullptr) return nullptr;
  }
  if (level.depth != nullptr) return nullptr;
  GR_D3D_EnsureTexture(texture, true, MIP_MODE_NONE);
  const D3DTextureObjects* objects = texture->objects;
  // Only a texture whose size equals the swap chain's width and height qualifies.
  if (objects == nullptr || objects->texture == nullptr ||
      objects->desc.width != display.swap_width ||
      objects->desc.height != display.swap_height) {
    return nullptr;
  }
  return objects;
}

}  // namespace

bool GR_D3D_CopyOverBackBuffer(D3DTexture* texture) {
  const D3DTextureObjects* objects = BackBufferSized(texture);
  if (objects == nullptr) return false;
  // Flushes first so that queued drawing is done before the copy.
  GR_D3D_FlushVerts();
  return !Gpu_Failed(g_D3DDisplay.device->CopyTexture(g_D3DDisplay.back_buffer, objects->texture));
}

bool GR_D3D_BackBufferDrawsLike(D3DTexture* texture) {
  const D3DTextureObjects* objects = BackBufferSized(texture);
  // True only when the texture matches the back buffer's size, is not multisampled, and has a
  // depth view exactly when the back buffer has one.
  return objects != nullptr && (objects->flags & TEXTURE_OBJECTS_MULTISAMPLED) == 0 &&
         (objects->depth_view != nullptr) == (g_D3DDisplay.back_buffer_depth_view != nullptr);
}

bool GR_D3D_CopyBackBufferInto(D3DTexture* texture) {
  const D3DTextureObjects* objects = BackBufferSized(texture);
  if (objects == nullptr) return false;
  GR_D3D_FlushVerts();
  return !Gpu_Failed(g_D3DDisplay.device->CopyTexture(objects->texture, g_D3DDisplay.back_buffer));
}
