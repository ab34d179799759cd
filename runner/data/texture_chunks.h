// The texture chunks: "TPAG" lists the texture-page entries (22 bytes each,
// the int16 at byte 20 naming a texture) and "TXTR" the textures' records.
// Both are checked against the image and kept for the texture back end,
// which creates the textures and re-numbers the entries.
#pragma once

#include <cstdint>

struct DataImage;

struct TextureRecord {
  uint32_t flags;  // bit 0 goes to texture creation
  uint32_t extra;  // newer-runtime layout only, else 0
  // The texture data: from its offset to the end of the image (a record
  // does not give its own length).
  const uint8_t* data;
  uint64_t data_length;
};

struct TextureChunks {
  int32_t texture_count;
  TextureRecord* textures;  // own block
  int32_t page_entry_count;
  uint64_t page_entries;  // image offset of the TPAG offset list; 0 when none
  // The texture id made for each record (own block, texture_count ids), once
  // the render layer has made them; null before.
  int32_t* texture_ids;
};
extern TextureChunks g_TextureChunks;

// Remembers the entry list after checking every entry lies inside the image.
bool TPAG_Load(const DataImage& image, uint64_t body, uint64_t length);
// Keeps one record per texture; the layout follows the newer-runtime mode.
bool TXTR_Load(const DataImage& image, uint64_t body, uint64_t length);
// Image offset of texture-page entry i, or 0 outside the list.
uint32_t TexturePage_EntryOffset(const DataImage& image, int32_t index);
void TextureChunks_Free();
