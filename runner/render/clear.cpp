// The clear: the bound colour targets (the back buffer when none is bound)
// and the depth buffer. When the viewport covers the whole first target the
// device clears; otherwise a quad per target fills just the viewport.
#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"
#include "runner/render/draw_states.h"
#include "runner/render/render_state.h"
#include "runner/render/shader_table.h"
#include "runner/render/state_manager.h"
#include "runner/render/transforms.h"
#include "runner/render/vertex_batch.h"

namespace {

// Up to four colour views, each paired with its texture, and the count in use. It also holds the
// depth view and the size of the first usable colour target, which GR_D3D_Clear compares with the
// viewport.
struct ClearTargets {
  GpuView* views[4];
  D3DTexture* textures[4];
  int32_t count;
  GpuView* depth_view;
  int32_t width;
  int32_t height;
};

// Walks the current level of the render-target stack. Each non-null colour texture is unpacked
// first so its device objects exist. Textures still lacking a target view afterwards are skipped.
ClearTargets CollectTargets() {
  ClearTargets targets = {};
  const RenderTargetLevel& level = g_RenderTargetStack[g_RenderTargetLevel];
  for (D3DTexture* texture : level.colour) {
    if (texture == nullptr) continue;
    GR_D3D_EnsureTexture(texture, false, MIP_MODE_NONE);
    if (texture->objects == nullptr || texture->objects->target_view == nullptr) continue;
    if (targets.count == 0) {
      targets.width = texture->width;
      targets.height = texture->height;
    }
    targets.views[targets.count] = texture->objects->target_view;
    targets.textures[targets.count] = texture;
    ++targets.count;
  }
  if (level.depth != nullptr) {
    GR_D3D_EnsureTexture(level.depth, false, MIP_MODE_NONE);
    if (level.depth->objects != nullptr) targets.depth_view = level.depth->objects->depth_view;
  }
  // When no colour target was usable, the back buffer stands in. Its depth view is used only if
  // the level gave none. The count stays 0 when there is no back-buffer view, so nothing is
  // cleared.
  if (targets.count == 0) {
    targets.views[0] = g_D3DDisplay.back_buffer_view;
    if (targets.depth_view == nullptr) targets.depth_view = g_D3DDisplay.back_buffer_depth_view;
    targets.count = targets.views[0] != nullptr ? 1 : 0;
    targets.width = g_D3DDisplay.current_width;
    targets.height = g_D3DDisplay.current_height;
  }
  return targets;
}

void FullClear(const ClearTargets& targets, uint32_t colour, int32_t flags) {
  IGpuDevice* device = g_D3DDisplay.device;
  StateManager_Save();
  StateManager_SetRenderState(RS_COLORWRITEENABLE, 15);
  if ((flags & CLEAR_COLOUR) != 0) {
    // Bytes from low to high are red, green, blue and alpha. For example, 0xFF0000FF gives {1, 0,
    // 0, 1}, which is opaque red.
    const float rgba[4] = {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                           float((colour >> 16) & 0xFF) / 255.0f, float(colour >> 24) / 255.0f};
    for (int32_t i = 0; i < targets.count; ++i) device->ClearRenderTarget(targets.views[i], rgba);
  }
  if ((flags & CLEAR_DEPTH_STENCIL) != 0 && targets.depth_view != nullptr) {
    // The device clear always writes depth 1.0 and stencil 0. GR_D3D_Clear's depth argument only
    // reaches PartialClear.
    device->ClearDepthStencil(targets.depth_view, GPU_CLEAR_DEPTH | GPU_CLEAR_STENCIL, 1.0f, 0);
  }
  StateManager_Restore();
}

// Only the viewport (and scissor) area: an untextured quad over it.
void PartialClear(const ClearTargets& targets, uint32_t colour, float depth, int32_t flags) {
  // The three transforms are saved and set to identity, so quad corners at ±1 land on the edges of
  // clip space and cover the whole viewport.
  const Matrix saved[3] = {g_Transforms[MATRIX_WORLD], g_Transforms[MATRIX_VIEW],
                           g_Transforms[MATRIX_PROJECTION]};
  Matrix identity;
  Matrix_SetIdentity(&identity);
  GR_D3D_SetMatrices(&identity, &identity, &identity);
  StateManager_Save();
  // Culling is turned off so the strip's winding cannot drop it. Alpha test and blending are off
  // so the colour is written as given.
  StateManager_SetRenderState(RS_CULLMODE, 0);
  StateManager_SetRenderState(RS_ALPHATESTENABLE, 0);
  StateManager_SetRenderState(RS_ALPHABLENDENABLE, 0);
  StateManager_SetRenderState(RS_COLORWRITEENABLE, (flags & CLEAR_COLOUR) != 0 ? 15 : 0);
  if ((flags & CLEAR_DEPTH_STENCIL) != 0) {
    StateManager_SetRenderState(RS_ZENABLE, 1);
    StateManager_SetRenderState(RS_ZFUNC, 8);
    StateManager_SetRenderState(RS_ZWRITEENABLE, 1);
  } else {
    StateManager_SetRenderState(RS_ZENABLE, 0);
  }
  // With several targets, the level is pushed and each texture is bound to slot 0 in turn. With
  // one target, the current binding is drawn into.
  const bool several = targets.count > 1;
  if (several) GR_D3D_PushRenderTargets();
  // The quads are plain colour: a script's shader would draw them as it
  // draws anything else.
  Shader* const script_shader = g_ShaderState.wanted;
  Shader_SetWanted(nullptr);
  Shader_Apply();
  for (int32_t i = 0; i < targets.count; ++i) {
    if (several) GR_D3D_SetRenderTarget(0, targets.textures[i]);
    // Four 16-byte vertices form a triangle strip. The flush draws them before the next target is
    // bound.
    Vertex16* quad = static_cast<Vertex16*>(
        GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_STRIP, nullptr, 16, 4));
    quad[0] = {-1.0f, -1.0f, depth, colour};
    quad[1] = {-1.0f, 1.0f, depth, colour};
    quad[2] = {1.0f, -1.0f, depth, colour};
    quad[3] = {1.0f, 1.0f, depth, colour};
    GR_D3D_FlushVerts();
  }
  // Everything is undone in order: the targets are popped, the matrices restored, the states
  // restored, then the script's shader is reapplied.
  if (several) GR_D3D_PopRenderTargets();
  GR_D3D_SetMatrices(&saved[0], &saved[1], &saved[2]);
  StateManager_Restore();
  Shader_SetWanted(script_shader);
  Shader_Apply();
}

}  // namespace

void GR_D3D_Clear(uint32_t colour, float depth, uint32_t, int32_t flags) {
  // Nothing happens without a device or with flags 0. The third argument is not used.
  if (g_D3DDisplay.device == nullptr || flags == 0) return;
  const ClearTargets targets = CollectTargets();
  const int32_t* viewport = g_D3DDisplay.viewport;
  // The viewport is compared with the first target's size. For example, 0, 0, 1024, 768 on a
  // 1024×768 target takes the device clear, while any offset or smaller area draws quads.
  if (viewport[0] == 0 && viewport[1] == 0 && viewport[2] == targets.width &&
      viewport[3] == targets.height) {
    FullClear(targets, colour, flags);
  } else {
    PartialClear(targets, colour, depth, flags);
  }
}
