// Surfaces: off-screen render-target textures with script-visible ids that
// are never handed out twice; the table of them, the application surface's
// id and cached size, the four current targets and the surface stack over
// the back end's render-target stack, and the pixel transfers between
// surfaces and memory.
#pragma once

#include <cstdint>

struct D3DTexture;
class TBitmap;

struct CSurface {
  int32_t id;
  int32_t texture;  // texture id; -1 while a new one is being made
  int32_t width;
  int32_t height;
};

constexpr int32_t SURFACE_NONE = int32_t(0xFEEEDEAD);
constexpr int32_t SURFACE_STACK_SIZE = 17;

// The application surface's id (SURFACE_NONE when there is none) and its
// cached size (-1 before the first creation).
extern int32_t g_ApplicationSurface;
extern int32_t g_ApplicationSurfaceWidth;
extern int32_t g_ApplicationSurfaceHeight;

bool Surface_Exists(int32_t id);
CSurface* Surface_Find(int32_t id);
int32_t Surface_GetWidth(int32_t id);
int32_t Surface_GetHeight(int32_t id);
int32_t Surface_GetTexture(int32_t id);
// The number of surfaces in the table.
int32_t Surface_Count();
// Every surface id in the table's order: bucket by bucket, each in the
// order its surfaces were added.
void Surface_ForEach(void (*visit)(int32_t id, void* context), void* context);

// id < 0: a new surface with a new id; id >= 0: a new texture for that
// surface. The id, or -1 (the surface then leaves no trace).
int32_t Surface_Create(int32_t width, int32_t height, int32_t id);
// The application surface goes only when forced.
void Surface_Free(int32_t id, bool force);
bool Surface_Resize(int32_t id, int32_t width, int32_t height);
void Surface_FreeAll();
// Every surface record dropped without touching its texture (the whole
// texture table is gone); the application surface's id and the id counter
// stay.
void Surface_ForgetAll();

// Targets: index 0 pushes the stack; 1-3 bind extra targets.
bool Surface_SetTarget(int32_t index, int32_t id);
bool Surface_ResetTarget();
bool Surface_IsOnStack(int32_t id);
// One of the four current targets.
bool Surface_IsCurrentTarget(int32_t id);
int32_t Surface_GetTarget();
int32_t Surface_GetTargetExt(int32_t index);
int32_t Surface_StackDepth();

// Drawing a surface's texture.
void Surface_Draw(int32_t id, float x, float y);
void Surface_DrawExt(int32_t id, float x, float y, float xscale, float yscale, float rotation,
                     uint32_t colour, float alpha);
void Surface_DrawStretched(int32_t id, float x, float y, float width, float height,
                           uint32_t colour, float alpha);
bool Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x,
                      float y, float xscale, float yscale, uint32_t colour, float alpha);
void Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x,
                         float y, float xscale, float yscale, float rotation, uint32_t c1,
                         uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
void Surface_DrawTiled(int32_t id, float x, float y, float xscale, float yscale, bool htiled,
                       bool vtiled, float left, float top, float width, float height,
                       uint32_t colour, float alpha);

// Pixels. Sizes come from scripts: a rectangle whose bytes do not fit an
// int32 is refused (null, nothing written).
uint8_t* Screen_ReadRect(int32_t x, int32_t y, int32_t w, int32_t h);
// The rectangle as a 32-bit bitmap, zeros outside the surface; null
// without a device, surface or texture object.
TBitmap* Surface_ReadRect(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h);
// w x h pixels from memory into the texture at (x, y), clipped to it.
void Surface_FromBuffer(const uint8_t* pixels, D3DTexture* texture, int32_t x, int32_t y,
                        int32_t w, int32_t h);
// Draws the source rectangle 1:1 at (x, y) of the current target, which is
// the destination's.
void GR_Texture_CopyRect(D3DTexture* destination, int32_t x, int32_t y, D3DTexture* source,
                         int32_t sx, int32_t sy, int32_t sw, int32_t sh);

// Program exit and test resets: every surface and stack entry gone, the
// counter back to 0.
void Surface_Reset();
// The stack empty, no current target.
void SurfaceStack_Reset();
