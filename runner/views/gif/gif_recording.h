// Animated GIF images recorded from surfaces: a table of open images, each
// encoding into a buffer of its own, frames taken from surfaces with the
// fixed palette or quantised, and the whole image handed over as a buffer
// or written to a file.
#pragma once

#include <cstdint>

// Dimensions a GIF screen can hold.
constexpr int32_t kGifLargestSide = 65535;

// Opens an image of that screen (sides 1 to kGifLargestSide) with the
// background colour's fixed-palette entry; its id, or -1.
int32_t Gif_Open(int32_t width, int32_t height, uint32_t background);
// Appends a frame taken from the surface at (x, y), the delay in hundredths
// of a second; quantised unless `fixed_palette`. False for an unknown gif
// or surface, or unreadable surface pixels. A quantised frame of fewer
// than 503 pixels reports "Gif too small".
bool Gif_AddSurface(int32_t gif, int32_t surface, int32_t delay, int32_t x, int32_t y,
                    bool fixed_palette);
// Encodes the whole image into its buffer and frees the slot; the buffer's
// id (the caller owns it), or -1 for an unknown gif.
int32_t Gif_Finish(int32_t gif);
// Gif_Finish, the buffer written to the file (through the save area) and
// deleted; false for an unknown gif or a failed write.
bool Gif_Save(int32_t gif, const char* name);
// Every open image dropped with its buffer; an empty table.
void Gif_FreeAll();

// The rows gif_add_surface, gif_save, gif_save_buffer and gif_open.
void Function_Gif_Register();
