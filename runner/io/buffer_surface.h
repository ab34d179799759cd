// What buffers need of surfaces, which live in a higher layer: the surfaces
// install these entries at start-up. Until then no surface exists.
#pragma once

#include <cstdint>

struct BufferSurfaceServices {
  bool (*exists)(int32_t surface);
  int32_t (*get_texture)(int32_t surface);
  // -1 for an id without a surface.
  int32_t (*get_width)(int32_t surface);
  int32_t (*get_height)(int32_t surface);
  // A new memory-manager block of width * height * 4 bytes, rows top to
  // bottom (the caller frees it), or null.
  uint8_t* (*read_pixels)(int32_t texture, int32_t x, int32_t y, int32_t width, int32_t height);
  // Uploads width * height * 4 bytes as the pixels of that rectangle.
  void (*from_buffer)(const uint8_t* bytes, int32_t texture, int32_t x, int32_t y, int32_t width,
                      int32_t height);
};
extern BufferSurfaceServices g_BufferSurfaceServices;
