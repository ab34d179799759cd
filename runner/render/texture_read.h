// Reading a rectangle of a texture back from the graphics device into
// memory: 32-bit pixels in the texture's byte order (R, G, B, A), rows
// packed top first.
#pragma once

#include <cstdint>

struct D3DTexture;

// A new zero-filled block of w x h x 4 bytes (the caller frees it) holding
// the part of the rectangle that lies inside the texture; null when none
// of it does, or without a device or texture objects.
uint8_t* GR_Texture_ReadPixels(D3DTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h);
// The same, under its other name.
uint8_t* GR_Texture_GrabRect(D3DTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h);
// The same for the frame being drawn: the screen target when frames are
// drawn into one, else the swap chain's back buffer.
uint8_t* GR_D3D_ReadScreen(int32_t x, int32_t y, int32_t w, int32_t h);
// That pixel of the frame being drawn, its bytes R, G, B, A from the low
// byte up; 0 when it cannot be read.
uint32_t GR_D3D_GetPixel(int32_t x, int32_t y);
