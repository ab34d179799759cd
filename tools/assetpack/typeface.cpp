// FreeType faces for the asset tool. Glyphs are placed on whole pixels, so
// a label is the same bytes on every run.
#include "tools/assetpack/typeface.h"

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>

#include "tools/assetpack/canvas.h"

namespace assetpack {

// Holds the FreeType library and the face opened from it; the destructor releases the face before
// the library.
struct Typeface::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

// If either step fails, what was made so far is released before returning null, so the caller
// holds nothing and gets only the error text.
std::unique_ptr<Typeface> Typeface::Open(const std::string& path, std::string* error) {
  auto* impl = new Impl;
  if (FT_Init_FreeType(&impl->library) != 0) {
    delete impl;
    *error = "cannot start FreeType";
    return nullptr;
  }
  if (FT_New_Face(impl->library, path.c_str(), 0, &impl->face) != 0) {
    FT_Done_FreeType(impl->library);
    delete impl;
    *error = "font not found or unreadable: " + path;
    return nullptr;
  }
  // The constructor is private, so Open is the only way to make a Typeface.
  return std::unique_ptr<Typeface>(new Typeface(impl));
}

Typeface::~Typeface() {
  FT_Done_Face(impl_->face);
  FT_Done_FreeType(impl_->library);
  delete impl_;
}

// The size is set again on each call because every method shares one face and may have left
// another size on it. A character that fails to load gives an empty bitmap with zero advance, so
// Measure and DrawCentred neither draw it nor move the pen.
GlyphBitmap Typeface::Glyph(uint32_t code_point, int32_t pixels) const {
  GlyphBitmap g;
  FT_Set_Pixel_Sizes(impl_->face, 0, FT_UInt(pixels));
  if (FT_Load_Char(impl_->face, code_point, FT_LOAD_RENDER) != 0) return g;
  const FT_GlyphSlot slot = impl_->face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  g.width = int32_t(bm.width);
  g.rows = int32_t(bm.rows);
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  // The advance is 26.6 fixed point; adding 32 before the shift rounds to the nearest pixel: 640
  // (10.0 px) gives 10 and 672 (10.5 px) gives 11.
  g.advance = int32_t((slot->advance.x + 32) >> 6);
  g.coverage.resize(size_t(g.width) * g.rows);
  for (int32_t y = 0; y < g.rows; ++y) {
    for (int32_t x = 0; x < g.width; ++x) {
      // Rows are read through the pitch, which may be wider than the bitmap; the copy packs them
      // tightly at `width` bytes a row.
      g.coverage[size_t(y) * g.width + x] = bm.buffer[y * bm.pitch + x];
    }
  }
  return g;
}

int32_t Typeface::Ascent(int32_t pixels) const {
  FT_Set_Pixel_Sizes(impl_->face, 0, FT_UInt(pixels));
  // Adding 63 before the shift rounds up to whole pixels; Descent negates the negative descender
  // first, so both return positive counts.
  return int32_t((impl_->face->size->metrics.ascender + 63) >> 6);
}

int32_t Typeface::Descent(int32_t pixels) const {
  FT_Set_Pixel_Sizes(impl_->face, 0, FT_UInt(pixels));
  return int32_t((-impl_->face->size->metrics.descender + 63) >> 6);
}

// The box starts inverted so the first inked glyph sets every edge. Each byte of the text is
// passed to Glyph as a code point on its own.
TextBox Typeface::Measure(const std::string& text, int32_t pixels) const {
  TextBox box{INT_MAX, INT_MIN, INT_MAX, INT_MIN};
  int32_t pen = 0;
  for (unsigned char c : text) {
    const GlyphBitmap g = Glyph(c, pixels);
    if (g.width > 0 && g.rows > 0) {
      box.left = std::min(box.left, pen + g.left);
      box.right = std::max(box.right, pen + g.left + g.width);
      // A glyph's top is measured upward from the baseline and the box downward: top 10 with 12
      // rows spans -10 to 2.
      box.top = std::min(box.top, -g.top);
      box.bottom = std::max(box.bottom, -g.top + g.rows);
    }
    pen += g.advance;
  }
  // Still inverted means no glyph had ink, as with empty text or only spaces, so an all-zero box
  // is returned and DrawCentred draws nothing.
  if (box.left > box.right) return TextBox{};
  return box;
}

void Typeface::DrawCentred(Canvas& canvas, const std::string& text, int32_t pixels, double cx,
                           double cy, double r, double g, double b) const {
  const TextBox box = Measure(text, pixels);
  if (box.Width() <= 0) return;
  // The box's left edge goes to cx - width/2, rounded by adding 0.5 and truncating, and box.left
  // is subtracted to find the pen start. With cx 100, width 40 and left 2, that gives 80.5, then
  // 80, so the pen starts at 78 and the ink at 80.
  const int32_t ox = int32_t(cx - box.Width() / 2.0 + 0.5) - box.left;
  const int32_t oy = int32_t(cy - box.Height() / 2.0 + 0.5) - box.top;
  // Glyph coverage is gathered in one A8 mask the size of the canvas. Where glyphs overlap, the
  // larger coverage wins instead of the sum, and the whole mask is then painted once in the
  // colour.
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, canvas.Width(),
                                                     canvas.Height());
  // Cairo's rules for writing pixel data directly: flush before the writes and mark dirty after
  // them.
  cairo_surface_flush(mask);
  unsigned char* data = cairo_image_surface_get_data(mask);
  const int32_t stride = cairo_image_surface_get_stride(mask);
  int32_t pen = ox;
  for (unsigned char c : text) {
    const GlyphBitmap gl = Glyph(c, pixels);
    for (int32_t y = 0; y < gl.rows; ++y) {
      for (int32_t x = 0; x < gl.width; ++x) {
        const int32_t px = pen + gl.left + x, py = oy - gl.top + y;
        if (px < 0 || py < 0 || px >= canvas.Width() || py >= canvas.Height()) continue;
        unsigned char& cell = data[py * stride + px];
        cell = std::max<unsigned char>(cell, gl.coverage[size_t(y) * gl.width + x]);
      }
    }
    pen += gl.advance;
  }
  cairo_surface_mark_dirty(mask);
  cairo_set_source_rgb(canvas.Cr(), r, g, b);
  cairo_mask_surface(canvas.Cr(), mask, 0, 0);
  cairo_surface_destroy(mask);
}

}  // namespace assetpack
