// Colour reduction for recorded GIF frames: the fixed 3-3-2 palette and
// the NeuQuant neural-network quantiser (floating point, with three
// reserved entries: black, white and the frame's background colour).
// Colours are 32-bit values with red in bits 0-7, green 8-15, blue 16-23;
// alpha is ignored.
#pragma once

#include <cstdint>

constexpr int32_t kGifPaletteSize = 256;
// The quantiser needs at least this many pixels to learn from.
constexpr int64_t kGifQuantiseMinPixels = 503;

// The fixed palette as 256 red, green, blue triples.
void Gif_FixedPalette(uint8_t rgb[kGifPaletteSize * 3]);
// The colour's entry in the fixed palette: 3 bits of red, 3 of green, 2 of
// blue.
uint8_t Gif_FixedPaletteIndex(uint32_t colour);

// Learns a 256-entry palette from `count` pixels (at least
// kGifQuantiseMinPixels), writes it as red, green, blue triples in its
// search order and gives every pixel the index of its nearest entry.
void Gif_Quantise(const uint32_t* pixels, int64_t count, uint8_t rgb[kGifPaletteSize * 3],
                  uint8_t* indexes);
