// Surface pixels into a buffer at its position, and a buffer's bytes up
// into a surface, through the surfaces' service entries.
#include "runner/io/buffer_surface.h"

#include "runner/base/hook_tables.h"
#include "runner/base/memory_manager.h"
#include "runner/io/buffer.h"

namespace {

bool NoSurface(int32_t) { return false; }
int32_t NoId(int32_t) { return -1; }
uint8_t* NoPixels(int32_t, int32_t, int32_t, int32_t, int32_t) { return nullptr; }
void NoUpload(const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t) {}

// Bytes of a width × height surface; -1 when they do not fit an int32
// (sizes come from scripts).
int64_t PixelBytes(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return -1;
  const int64_t n = int64_t(width) * height * 4;
  return n > INT32_MAX ? -1 : n;
}

}  // namespace

constexpr BufferSurfaceServices kBufferSurfaceServicesDefaults = {NoSurface, NoId,     NoId,
                                                                  NoId,      NoPixels, NoUpload};
BufferSurfaceServices g_BufferSurfaceServices = kBufferSurfaceServicesDefaults;
const HookTable kBufferSurfaceServicesHooks("g_BufferSurfaceServices", g_BufferSurfaceServices,
                                            kBufferSurfaceServicesDefaults,
                                            {"exists", "get_texture", "get_width", "get_height",
                                             "read_pixels", "from_buffer"});

void Buffer_Standard::GetSurface(int32_t surface) {
  const BufferSurfaceServices& s = g_BufferSurfaceServices;
  if (!s.exists(surface)) return;
  const int32_t width = s.get_width(surface);
  const int32_t height = s.get_height(surface);
  if (PixelBytes(width, height) < 0) return;
  uint8_t* pixels = s.read_pixels(s.get_texture(surface), 0, 0, width, height);
  if (pixels == nullptr) return;
  // Whole rows only: a buffer that cannot grow takes the rows that fit.
  const int32_t row = width * 4;
  for (int32_t y = 0; y < height; ++y) {
    if (WriteBytes(1, pixels + int64_t(y) * row, row) != 0) break;
  }
  MM_Free(pixels);
}

void Buffer_Standard::SetSurface(int32_t surface, int32_t offset) {
  const BufferSurfaceServices& s = g_BufferSurfaceServices;
  if (offset < 0 || !s.exists(surface)) return;
  const int32_t width = s.get_width(surface);
  const int32_t height = s.get_height(surface);
  const int64_t n = PixelBytes(width, height);
  if (n < 0 || offset + n > size) return;
  s.from_buffer(data + offset, s.get_texture(surface), 0, 0, width, height);
}
