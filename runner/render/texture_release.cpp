// Flushing a texture back to packed (its data stays, so it unpacks again on
// next use) and freeing it.
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/data/data_file.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"
#include "runner/render/texture_mips.h"
#include "runner/render/vertex_batch.h"

namespace {

// Takes the texture out of every level up to the current one, without
// applying the targets again.
void RemoveFromTargets(const D3DTexture* texture) {
  for (int32_t level = 0; level <= g_RenderTargetLevel; ++level) {
    RenderTargetLevel& targets = g_RenderTargetStack[level];
    for (D3DTexture*& colour : targets.colour) {
      if (colour == texture) colour = nullptr;
    }
    if (targets.depth == texture) targets.depth = nullptr;
  }
}

bool IsColourTarget(const D3DTexture* texture) {
  for (int32_t level = 0; level <= g_RenderTargetLevel; ++level) {
    for (const D3DTexture* colour : g_RenderTargetStack[level].colour) {
      if (colour == texture) return true;
    }
  }
  return false;
}

void Unlink(const D3DTexture* texture) {
  for (D3DTexture** link = &g_TextureList; *link != nullptr; link = &(*link)->next) {
    if (*link == texture) {
      *link = texture->next;
      return;
    }
  }
}

}  // namespace

void GR_D3D_FlushTexture(D3DTexture* texture) {
  if (texture == nullptr) return;
  if (g_VertexBatch.texture == texture) g_VertexBatch.texture = nullptr;
  RemoveFromTargets(texture);
  GR_D3D_ReleaseTextureObjects(texture);
}

void GR_D3D_ReleaseTextureObjects(D3DTexture* texture) {
  D3DTextureObjects* objects = texture->objects;
  if (objects == nullptr) return;
  if ((texture->flags & TEXTURE_UNPACKED_NOTICE) != 0) {
    texture->flags &= ~TEXTURE_UNPACKED_NOTICE;
    Texture_LogFlushed(texture);
  }
  IGpuDevice* device = g_D3DDisplay.device;
  if (device != nullptr) {
    void* parts[] = {objects->target_view, objects->shader_view, objects->texture,
                     objects->depth_view,  objects->depth,       objects->multisampled};
    for (void* part : parts) device->Release(part);
  }
  delete objects;
  texture->objects = nullptr;
  // The device unbinds a released view, so a stage that showed this texture
  // must bind it afresh when asked for it again.
  for (D3DTexture*& stage : g_TextureStages) {
    if (stage == texture) stage = nullptr;
  }
}

void GR_D3D_FreeTexture(D3DTexture* texture) {
  if (texture == nullptr) return;
  if (g_VertexBatch.texture == texture) g_VertexBatch.texture = nullptr;
  if (texture != g_ScreenTarget && IsColourTarget(texture)) {
    VM_ReportError(
        "Cannot free this surface - call surface_reset_target before calling surface_free\n");
    return;
  }
  RemoveFromTargets(texture);
  for (int32_t stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage) {
    if (g_TextureStages[stage] == texture) GR_D3D_BindTextureStage(stage, nullptr, false);
  }
  GR_D3D_ReleaseTextureObjects(texture);
  if (texture->source != nullptr && !GameData_Contains(texture->source) &&
      !GR_D3D_IsInBuiltinTextureTable(texture->source)) {
    MM_Free(const_cast<uint8_t*>(texture->source));
  }
  MM_Free(texture->pixel_buffer);
  Unlink(texture);
  delete texture;
}
