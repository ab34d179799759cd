// The build-time generator of the runner's built-in image table: what each
// part of it draws. main.cpp lays the images out in the table and writes the
// source file that the render layer compiles in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/builtin_images/canvas.h"

namespace builtin_images {

// Entries 1 to 14, in shape order.
std::vector<Canvas> ParticleShapes();
// Entry 16: a soft white glow.
Canvas Glow();

constexpr int kDebugFontFirst = 32;
constexpr int kDebugFontGlyphs = 105;  // codes 32 to 136
struct DebugFont {
  Canvas image;  // 256 x 128, white, alpha the glyph coverage
  uint8_t glyphs[kDebugFontGlyphs][4];  // x, y, width, height of each code
};
// Entry 15, rasterised from a monospaced font file.
DebugFont MakeDebugFont(const std::string& mono_font);
constexpr int kDefaultFontFirst = 32;
constexpr int kDefaultFontGlyphs = 96;  // codes 32 to 127
constexpr int kDefaultFontAdvance = 9;
struct DefaultFont {
  Canvas image;  // 256 x 256, white, alpha the glyph coverage
  // code point, x, y, w, h, advance, offset, kerning pairs
  int16_t glyphs[kDefaultFontGlyphs][8];
};
// The default font of newer games, from a bold monospaced font file; its
// image is kept as a PNG file beside the table.
DefaultFont MakeDefaultFont(const std::string& mono_bold_font);
// Entry 17: 1920 x 1080, the title set in a bold font file.
Canvas MakeSplash(const std::string& bold_font);

std::vector<uint8_t> EncodePng(const Canvas& canvas);
std::vector<uint8_t> EncodeRaw(const Canvas& canvas);

}  // namespace builtin_images
