// Encoded images in memory (PNG, GIF, JPEG) to plain 32-bit pixels, and
// 32-bit pixels to PNG files. Every decoded image is width x height pixels,
// rows top first, no row padding, bytes R, G, B, A, alpha not premultiplied.
// Each decode returns a block of its own, owned by the caller; blocks are
// read only within their given size.
#pragma once

#include <cstdint>

#include "runner/render/d3d_texture.h"

// The global texture scale (a power of two, 1 at start) that scaled PNG
// decodes halve by; the texture builtins set it.
extern int32_t g_TextureGlobalScale;

// The decoded pixels, or null with width and height -1. With scaled true
// the image is halved while the remaining scale factor is 2 or more and
// both sides are at least 2. Release the result with PNG_FreeReader.
uint8_t* PNG_DecodeToBuffer(const void* block, int32_t size, int32_t* width, int32_t* height,
                            bool scaled);
// Releases pixels from PNG_DecodeToBuffer (null does nothing).
void PNG_FreeReader(uint8_t* pixels);
// The size from the header alone; false with -1 x -1 when it cannot be read.
bool PNG_ReadSize(const void* block, int32_t size, int32_t* width, int32_t* height);
// Halves a width x height image in place to (width / 2) x (height / 2), each
// output pixel the floor of the mean of a 2 x 2 source square.
void PNG_HalveImage(uint8_t* pixels, int32_t width, int32_t height);
// Writes 8-bit RGBA pixels as a PNG file under the save area: 1 when the
// file was written, 0 otherwise.
int32_t write_png_file(const char* file_name, const uint8_t* pixels, int32_t width,
                       int32_t height);

// New pixels (free with MM_Free), or null; the GIF's first image.
uint8_t* GIF_DecodeFromMemory(const void* block, int32_t size, int32_t* width, int32_t* height);
// New pixels (free with MM_Free), or null when the header cannot be read. A
// fatal error of the library raises the runtime error with its message
// (after everything made here is released) and gives null when errors are
// suppressed.
uint8_t* JPEG_DecodeFromMemory(const void* block, int32_t size, int32_t* width, int32_t* height);

// Bytes of a width x height 32-bit image, or -1 when a side is not positive
// or the count would not fit in an int32 (sizes from headers are untrusted).
inline int64_t Image_PixelBytes(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return -1;
  const int64_t bytes = width * height * 4;
  return bytes <= INT32_MAX ? bytes : -1;
}

// The same for an image decoded from a file, which becomes a texture or a
// sprite's frames: also -1 when a side is longer than any texture's. The
// decoders check a header's size with it before they reserve anything.
inline int64_t Image_DecodedBytes(int64_t width, int64_t height) {
  if (width > TEXTURE_SIDE_LIMIT || height > TEXTURE_SIDE_LIMIT) return -1;
  return Image_PixelBytes(width, height);
}
