// A TrueType face opened through FreeType: label measuring and drawing onto
// a canvas, and the glyph bitmaps of the font sheet.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace assetpack {

class Canvas;

struct GlyphBitmap {
  int32_t width = 0, rows = 0;
  int32_t left = 0, top = 0;  // from the pen position to the bitmap's top-left, y up
  int32_t advance = 0;
  std::vector<uint8_t> coverage;  // rows x width
};

// Ink extents of a text at a size, from the pen's start on the baseline.
struct TextBox {
  int32_t left = 0, right = 0, top = 0, bottom = 0;  // y down from the baseline
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
};

class Typeface {
 public:
  // Empty when the file cannot be opened as a face; error says why.
  static std::unique_ptr<Typeface> Open(const std::string& path, std::string* error);
  ~Typeface();

  GlyphBitmap Glyph(uint32_t code_point, int32_t pixels) const;
  // Line metrics at a size: ascent above and descent below the baseline.
  int32_t Ascent(int32_t pixels) const;
  int32_t Descent(int32_t pixels) const;
  TextBox Measure(const std::string& text, int32_t pixels) const;
  // Draws the text with its ink box centred on (cx, cy), in one colour.
  void DrawCentred(Canvas& canvas, const std::string& text, int32_t pixels, double cx, double cy,
                   double r, double g, double b) const;

 private:
  struct Impl;
  explicit Typeface(Impl* impl) : impl_(impl) {}
  Impl* impl_;
};

}  // namespace assetpack
