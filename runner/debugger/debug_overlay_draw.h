// The debug overlay's drawing: filled rectangles and printed lines in the
// debug font, the render state around them, the timing bars with the
// frame-rate line, and the menu. All of it goes into the vertex batch in
// the display's pixels, y downwards.
#pragma once

#include <cstdint>

// The display's size, the space the overlay draws in.
int32_t DebugOverlay_BaseWidth();
int32_t DebugOverlay_BaseHeight();

void DebugOverlay_FillRect(float x, float y, float width, float height, uint32_t colour);
// Centred in width.
void DebugOverlay_Print(float y, int32_t width, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void DebugOverlay_PrintAt(float x, float y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Outlined one pixel each way; the text's width + 2, 0 for a null format.
int32_t DebugOverlay_PrintOutlined(float x, float y, uint32_t outline, uint32_t colour,
                                   const char* format, ...) __attribute__((format(printf, 5, 6)));

// The overlay's own projection, states and font texture, and back.
void DebugOverlay_SaveRenderState();
void DebugOverlay_RestoreRenderState();

// The frame's bars (left out while the debugger holds the game) and the
// frame-rate line.
void DebugOverlay_DrawBars(float frame_rate);
// The banner panel with the close box, and the items once unlocked.
void DebugOverlay_DrawMenu(uint32_t flags);
