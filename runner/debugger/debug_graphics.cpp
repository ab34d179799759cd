// The graphics records of debugger replies: the render state, the texture
// and surface list of the state read, and images read back from textures
// and surfaces.
#include <vector>

#include "runner/base/hook_tables.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/debugger/debug_link.h"
#include "runner/debugger/debug_serialise.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"
#include "runner/render/draw_states.h"
#include "runner/render/render_state.h"
#include "runner/render/texture_read.h"
#include "runner/render/texture_table.h"

constexpr DebugDrawServices kDebugDrawServicesDefaults = {};
DebugDrawServices g_DebugDrawServices = kDebugDrawServicesDefaults;
// Every service starts null and is registered with the hook table by name alongside its defaults.
const HookTable kDebugDrawServicesHooks("g_DebugDrawServices", g_DebugDrawServices,
                                        kDebugDrawServicesDefaults,
                                        {"draw_colour", "draw_alpha", "application_surface",
                                         "surface_texture", "for_each_surface"});

namespace {

// The render states, the draw colour and alpha, the forced-depth flag.
constexpr uint32_t kRenderStateWords = 38;

// Four raw bytes in memory order.
void U32(IBuffer* reply, uint32_t value) { reply->WriteBytes(BUFFER_U8, &value, 4); }

// Collects each surface id in the order for_each_surface visits them.
void CollectSurface(int32_t id, void* context) {
  static_cast<std::vector<int32_t>*>(context)->push_back(id);
}

}  // namespace

// The budget is the pixel bytes still allowed across images: an image larger than what remains
// returns false and leaves it untouched, and it is spent only once the read succeeds.
bool Debug_WriteImage(IBuffer* reply, int32_t texture_id, int32_t surface_id, int64_t* budget) {
  if (g_D3DDisplay.device == nullptr || !GR_Texture_Exists(texture_id)) return false;
  D3DTexture* texture = GR_Texture_GetD3DTexture(texture_id);
  if (texture == nullptr || texture->width <= 0 || texture->height <= 0) return false;
  // Four bytes per pixel in 64 bits, so large textures cannot overflow: 256 x 128 gives 131072
  // bytes.
  const int64_t bytes = int64_t(texture->width) * texture->height * 4;
  if (bytes > *budget) return false;
  // The read flushes the vertex batch first.
  uint8_t* pixels = GR_Texture_ReadPixels(texture, 0, 0, texture->width, texture->height);
  if (pixels == nullptr) return false;
  *budget -= bytes;
  U32(reply, uint32_t(texture_id));
  U32(reply, uint32_t(surface_id));
  U32(reply, uint32_t(texture->width));
  U32(reply, uint32_t(texture->height));
  U32(reply, uint32_t(bytes));
  reply->WriteBytes(BUFFER_U8, pixels, int32_t(bytes));
  // The read's buffer is freed here once copied into the reply.
  MM_Free(pixels);
  return true;
}

void Debug_WriteRenderState(IBuffer* reply, bool on) {
  // Off sends a single zero; on sends 38 words: the render state, then colour, alpha and the depth
  // flag.
  if (!on) {
    U32(reply, 0);
    return;
  }
  U32(reply, kRenderStateWords);
  RenderState_WriteToBuffer(&g_RenderState, reply);
  const DebugDrawServices& draw = g_DebugDrawServices;
  // A missing colour or alpha service sends 0.
  U32(reply, draw.draw_colour != nullptr ? draw.draw_colour() : 0);
  U32(reply, draw.draw_alpha != nullptr ? uint32_t(draw.draw_alpha()) : 0);
  U32(reply, g_DrawStates.force_draw_depth ? 1 : 0);
}

void Debug_WriteTextureList(IBuffer* reply, bool on) {
  if (!on) {
    U32(reply, 0);
    return;
  }
  const int32_t textures = g_TextureTable.entries != nullptr ? g_TextureTable.count : 0;
  U32(reply, uint32_t(textures));
  // An empty or absent table ends the record after its zero count; otherwise the application
  // surface (-1 without the service) and the surface ids follow.
  if (textures <= 0) return;
  const DebugDrawServices& draw = g_DebugDrawServices;
  std::vector<int32_t> surfaces;
  if (draw.for_each_surface != nullptr) draw.for_each_surface(CollectSurface, &surfaces);
  U32(reply, uint32_t(draw.application_surface != nullptr ? draw.application_surface() : -1));
  U32(reply, uint32_t(surfaces.size()));
  for (const int32_t id : surfaces) U32(reply, uint32_t(id));
}
