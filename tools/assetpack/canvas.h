// A drawing surface for the asset tool: a cairo image (premultiplied,
// native-endian ARGB words) and its conversion to the straight RGBA bytes
// texture pages hold.
#pragma once

#include <cstdint>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace assetpack {

class Canvas {
 public:
  Canvas(int32_t width, int32_t height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* Cr() const { return cr_; }
  cairo_surface_t* Surface() const { return surface_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // Straight RGBA, rows top first.
  std::vector<uint8_t> Rgba() const;

 private:
  int32_t width_, height_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

// One premultiplied ARGB word as straight R, G, B, A bytes.
void Canvas_Unpremultiply(uint32_t argb, uint8_t out[4]);

}  // namespace assetpack
