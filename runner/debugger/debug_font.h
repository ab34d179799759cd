// The debug overlay's bitmap font: the built-in image table's entry 15
// (256 x 128) and its glyph table (runner/render/builtin_images.h), one
// record per code 32 to 136 of x, y, width and height in pixels. Codes 33
// to 136 are drawn; a space and any code above 136 advance by the space's
// width; a tab moves the pen to the next multiple of 64 pixels from the
// window's left; other codes below 32 draw and advance nothing.
#pragma once

#include <cstdint>

struct D3DTexture;

constexpr int32_t DEBUG_FONT_IMAGE = 15;
constexpr int32_t DEBUG_FONT_TAB = 64;

// Fetches the font's texture; the line height follows the glyph of '@'.
void DebugFont_Init();
D3DTexture* DebugFont_Texture();
// The height of the glyph of code 64 plus 2 pixels.
float DebugFont_LineHeight();
// Draws up to max characters of text at (x, y), scaled; the pen's advance
// in whole pixels.
int32_t DebugFont_DrawText(float x, float y, float sx, float sy, uint32_t colour,
                           const char* text, int32_t max);
// The glyph widths of the first n characters; a tab adds nothing.
int32_t DebugFont_TextWidth(const char* text, int32_t n);
// Where a tab at pen x continues.
float DebugFont_TabStop(float x);
void DebugFont_Reset();
