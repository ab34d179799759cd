// CBackground: one image of the data file's "BGND" chunk (or one carried
// as a bitmap), drawn from its texture-page entry or from a texture of its
// own; in newer games also a tileset cut into equal tiles with animation
// frames per tile.
#pragma once

#include <cstdint>

class CBitmap32;
struct DataImage;
struct TexturePageEntry;

class CBackground {
 public:
  CBackground();
  ~CBackground();
  CBackground(const CBackground&) = delete;
  CBackground& operator=(const CBackground&) = delete;

  void Clear();
  // The record is untrusted: false (reported naming "BGND") when its page
  // entry or tile frame table lies outside the image.
  bool LoadFromRecord(const DataImage& image, uint64_t record);
  static void Delete(CBackground* background);
  int32_t GetWidth() const { return width; }
  int32_t GetHeight() const { return height; }
  // The page entry's address when there is one, else the texture id.
  int64_t GetTexture() const;
  void CreateTexture();
  void MakePageEntry();
  void FreeTexture();

  // Angles in degrees; colours 0xBBGGRR; the quads' results.
  bool DrawGeneral(float left, float top, float w, float h, float x, float y, float xscale,
                   float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                   float alpha);
  bool DrawPart(float left, float top, float w, float h, float x, float y, float xscale,
                float yscale, uint32_t colour, float alpha);
  bool DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                 float left, float top, float w, float h, uint32_t colour, float alpha);

  int32_t width = 0;
  int32_t height = 0;
  bool transparent = false;
  bool smooth = false;
  bool preload = false;
  int32_t texture_id = -1;
  CBitmap32* bitmap = nullptr;
  TexturePageEntry* page_entry = nullptr;
  int32_t owns_page_entry = 0;
  int32_t tile_width = 0;
  int32_t tile_height = 0;
  int32_t border_x = 0;
  int32_t border_y = 0;
  int32_t columns = 0;
  int32_t frames_per_tile = 0;
  int32_t tile_count = 0;
  int64_t frame_time = 0;
  // tile count x frames per tile little-endian int32 tile numbers, in the
  // loaded data (at any alignment).
  const uint8_t* tile_frames = nullptr;
};
