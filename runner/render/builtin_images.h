// The built-in image table compiled into the runner (drawn at build time by
// tools/builtin_images). Layout, little-endian: int32 entry count, then one
// {size, offset} int32 pair per entry, offsets from the table's start, the
// first entry at 256. Entries: 0 a white 64 x 64 image; 1 to 14 the particle
// shapes, 64 x 64 white with the shape in alpha; 15 the 256 x 128 debug
// font (all "RAW " blocks); 16 a 64 x 64 glow and 17 the 1920 x 1080 splash
// (PNG files).
#pragma once

#include <cstdint>

// Every byte of the table, headers and padding included; a block lies inside
// the table when it lies within these bytes.
extern const int32_t g_BuiltinImageTableSize;
extern const uint8_t g_BuiltinImageTable[];

constexpr int32_t kDebugFontFirstCode = 32;
constexpr int32_t kDebugFontGlyphCount = 105;
// The debug font's glyphs in entry 15, one record per code from 32 to 136:
// x, y, width (the advance) and height in pixels.
extern const uint8_t g_DebugFontGlyphs[kDebugFontGlyphCount][4];

// The default font of newer games, codes 32 to 127: per glyph the code
// point, x, y, width, height, advance, offset and kerning count (0), on a
// PNG image.
constexpr int32_t kDefaultFontFirstCode = 32;
constexpr int32_t kDefaultFontGlyphCount = 96;
extern const int16_t g_DefaultFontGlyphs[kDefaultFontGlyphCount][8];
extern const int32_t g_DefaultFontPngSize;
extern const uint8_t g_DefaultFontPng[];
