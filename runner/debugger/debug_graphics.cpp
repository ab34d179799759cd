// The graphics records of debugger replies: the render state, the texture
// and surface list of the state read, and images read back from textures
// and surfaces.
#include <cstring>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/debugger/debug_link.h"
#include "runner/debugger/debug_serialise.h"
#include "runner/foundation/ibuffer.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"
#include "runner/render/draw_states.h"
#include "runner/render/render_state.h"
#include "runner/render/texture_read.h"
#include "runner/render/texture_table.h"

DebugDrawServices g_DebugDrawServices;

namespace {

// The render states, the draw colour and alpha, the forced-depth flag.
constexpr uint32_t kRenderStateWords = 38;
// One reply carries at most this many image bytes; a request past it is
// answered as absent, so a batch naming one large texture many times
// cannot grow the reply without bound.
constexpr int64_t kImageBytesPerReply = int64_t(256) << 20;

void U32(IBuffer* reply, uint32_t value) { reply->WriteBytes(BUFFER_U8, &value, 4); }

bool ReadWord(IBuffer* request, uint32_t* out) {
  if (request->size - request->position < 4) return false;
  std::memcpy(out, request->data + request->position, 4);
  request->position += 4;
  return true;
}

void CollectSurface(int32_t id, void* context) {
  static_cast<std::vector<int32_t>*>(context)->push_back(id);
}

// The whole texture read back, or false with nothing written.
bool WriteImage(IBuffer* reply, int32_t texture_id, int32_t surface_id, int64_t* budget) {
  if (g_D3DDisplay.device == nullptr || !GR_Texture_Exists(texture_id)) return false;
  D3DTexture* texture = GR_Texture_GetD3DTexture(texture_id);
  if (texture == nullptr || texture->width <= 0 || texture->height <= 0) return false;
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
  MM_Free(pixels);
  return true;
}

}  // namespace

void Debug_WriteRenderState(IBuffer* reply, bool on) {
  if (!on) {
    U32(reply, 0);
    return;
  }
  U32(reply, kRenderStateWords);
  RenderState_WriteToBuffer(&g_RenderState, reply);
  const DebugDrawServices& draw = g_DebugDrawServices;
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
  if (textures <= 0) return;
  const DebugDrawServices& draw = g_DebugDrawServices;
  std::vector<int32_t> surfaces;
  if (draw.for_each_surface != nullptr) draw.for_each_surface(CollectSurface, &surfaces);
  U32(reply, uint32_t(draw.application_surface != nullptr ? draw.application_surface() : -1));
  U32(reply, uint32_t(surfaces.size()));
  for (const int32_t id : surfaces) U32(reply, uint32_t(id));
}

void Debug_ReadImageData(IBuffer* request, IBuffer* reply) {
  uint32_t n = 0;
  ReadWord(request, &n);
  const uint32_t fitting = uint32_t((request->size - request->position) / 8);
  if (n > fitting) n = fitting;
  U32(reply, n);
  int64_t budget = kImageBytesPerReply;
  const DebugDrawServices& draw = g_DebugDrawServices;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t id = 0;
    uint32_t is_texture = 0;
    ReadWord(request, &id);
    ReadWord(request, &is_texture);
    int32_t texture_id = int32_t(id);
    int32_t surface_id = -1;
    if (is_texture == 0) {
      surface_id = int32_t(id);
      texture_id = draw.surface_texture != nullptr ? draw.surface_texture(surface_id) : -1;
    }
    if (!WriteImage(reply, texture_id, surface_id, &budget)) U32(reply, uint32_t(-1));
  }
}
