// The placeholder texture every empty sampler stage shows, and the screen
// target frames are drawn into while multisampling is chosen. Otherwise
// there is none: frames are drawn straight into the swap chain's back
// buffer, which spares a copy of the whole window each frame.
#include <algorithm>

#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"

D3DTexture* g_PlaceholderTexture = nullptr;
D3DTexture* g_ScreenTarget = nullptr;

void GR_D3D_CreateDefaultTextures() {
  GR_D3D_FreeDefaultTextures();
  g_PlaceholderTexture = GR_D3D_CreateTexture(16, 16, 1, 0, TEXTURE_FORMAT_RGBA8);
  uint32_t white[16 * 16];
  std::fill(white, white + 16 * 16, 0xFFFFFFFFu);
  GR_D3D_SetTexturePixels(g_PlaceholderTexture, 16, 16, white);
  GR_D3D_CreateScreenTarget();
}

void GR_D3D_CreateScreenTarget() {
  g_ScreenTarget = nullptr;
  // The back buffer takes no samples of its own, so a multisampled frame
  // is drawn apart and resolved into it at present.
  if (g_D3DDisplay.multisample_level == 0) return;
  g_ScreenTarget = GR_D3D_CreateTexture(
      std::max(g_D3DDisplay.back_buffer_width, 1), std::max(g_D3DDisplay.back_buffer_height, 1), 1,
      TEXTURE_REQUEST_EXACT | TEXTURE_REQUEST_KEEP, TEXTURE_FORMAT_RGBA8);
  SetupD3DTexture(g_ScreenTarget, MIP_MODE_NONE);
}

void GR_D3D_RecreateScreenTarget() {
  GR_D3D_FreeTexture(g_ScreenTarget);
  g_ScreenTarget = nullptr;
  GR_D3D_CreateScreenTarget();
}

void GR_D3D_FreeDefaultTextures() {
  GR_D3D_FreeTexture(g_PlaceholderTexture);
  GR_D3D_FreeTexture(g_ScreenTarget);
  g_PlaceholderTexture = nullptr;
  g_ScreenTarget = nullptr;
}
