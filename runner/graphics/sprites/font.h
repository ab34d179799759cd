// CFontBL: code points to glyphs (a box on a texture page or a sprite
// frame, an advance and a drawing offset). Made from a font record of the
// data file, from a sprite's frames, from a font file through FreeType
// (with a cache of glyphs on one texture page) or as one of the two
// built-in fonts; draws runs of glyphs.
#pragma once

#include <cstdint>

struct D3DTexture;
struct DataImage;
struct TexturePageEntry;

// A glyph as the data file stores it, used in place; kerning pairs
// {other code point, amount} follow it.
#pragma pack(push, 1)
struct FontGlyph {
  uint16_t code_point;
  int16_t x;  // FreeType glyphs: -1 while not in the cache
  int16_t y;
  int16_t w;  // sprite fonts: the frame
  int16_t h;
  int16_t shift;
  int16_t offset;
  int16_t kerning_count;
};
#pragma pack(pop)
static_assert(sizeof(FontGlyph) == 16);

// The stand-in of a missing glyph.
constexpr uint32_t FONT_FALLBACK_CODE_POINT = 0x25AF;

struct GlyphCell {
  GlyphCell* next;  // toward the end of the list
  GlyphCell* previous;
  FontGlyph* glyph;
  int32_t x;
  int32_t y;
  int32_t last_use;  // frame number
};

// FreeType glyphs on one texture page; the list runs from the cell filled
// last to the one filled longest ago, which is reused next.
struct GlyphCache {
  GlyphCell* first = nullptr;
  GlyphCell* last = nullptr;
  D3DTexture* texture = nullptr;
  int32_t texture_id = -1;
  int32_t cell_count = 0;
  void* face = nullptr;  // FT_Face
  int32_t cell_width = 0;
  int32_t cell_height = 0;
  int32_t page_width = 0;
  int32_t page_height = 0;
  int32_t gap_x = 2;
  int32_t gap_y = 2;
};

// The compiled-in description of the newer built-in font.
struct BuiltinFontDescription {
  const char* name;
  int32_t size;
  bool bold;
  bool italic;
  uint32_t range_word;
  int32_t last;
  float x_scale;
  float y_scale;
  int32_t glyph_count;
  // code point, x, y, w, h, shift, offset, kerning count
  const int16_t (*glyphs)[8];
  int32_t kerning_pair_count;
  const int16_t (*kerning_pairs)[2];  // each glyph's in glyph order
  const uint8_t* png;
  int32_t png_size;
};

class CFontBL {
 public:
  CFontBL();
  virtual ~CFontBL();
  CFontBL(const CFontBL&) = delete;
  CFontBL& operator=(const CFontBL&) = delete;

  void Reset();
  // The record is untrusted: false (reported naming "FONT") when its glyph
  // table, a glyph or its page entry lies outside the image.
  bool LoadFromResource(const DataImage& image, uint64_t record, int32_t data_version);
  bool InitFromSprite(int32_t sprite_index, const char* characters, bool proportional,
                      int32_t separation);
  void InitFromFile(const char* file_name, float size, bool bold, bool italic, int32_t first,
                    int32_t last);
  void InitBuiltin(const uint8_t (*glyph_table)[4], int32_t first, int32_t last,
                   int32_t texture);
  void InitBuiltinFromImage(const BuiltinFontDescription& description);

  // Null when neither the code point nor U+25AF has a glyph; FreeType
  // glyphs are rasterised into the cache on the way.
  FontGlyph* FindGlyph(uint32_t code_point);
  int32_t CharWidth(uint32_t code_point);
  // Truncated after every glyph.
  int32_t StringWidth(const uint32_t* text);
  int32_t LineHeight() const;
  const char* GetName() const { return name; }
  float GetSize() const { return size; }
  bool GetBold() const { return bold; }
  bool GetItalic() const { return italic; }
  int32_t GetFirst() const { return first; }
  int32_t GetLast() const { return last; }
  // The page entry's address when there is one, else the texture id.
  int64_t GetTexture() const;
  void FreeTexture();
  // The font's texture made again from its coverage image (page width x
  // page height alpha bytes): none for a sprite font, a font without a
  // name or without the image.
  void MakeAlphaTexture();

  // One line of code points from the pen position; colours 0xBBGGRR,
  // angles in degrees. Missing glyphs are skipped without advancing.
  void DrawRun(float x, float y, const uint32_t* run, uint32_t colour, float alpha);
  void DrawRunColour(float x, float y, const uint32_t* run, uint32_t c1, uint32_t c2,
                     uint32_t c3, uint32_t c4, float alpha);
  void DrawRunTransformed(float x, float y, const uint32_t* run, float xscale, float yscale,
                          float angle, uint32_t colour, float alpha);
  void DrawRunTransformedColour(float x, float y, const uint32_t* run, float xscale,
                                float yscale, float angle, uint32_t c1, uint32_t c2,
                                uint32_t c3, uint32_t c4, float alpha);

  char* name = nullptr;
  TexturePageEntry* page_entry = nullptr;
  bool owns_page_entry = false;
  uint8_t* coverage = nullptr;
  FontGlyph** glyphs = nullptr;
  // One block holding every glyph (built-in fonts), else null.
  uint8_t* glyph_block = nullptr;
  uint8_t* file_bytes = nullptr;
  GlyphCache cache;
  GlyphCell** cells = nullptr;
  int32_t file_size = 0;
  float size = 12.0f;
  int32_t ascender_offset = 0;
  int32_t charset = 0;
  int32_t antialias = 0;
  int32_t first = 32;
  int32_t last = 128;
  int32_t sprite = -1;
  int32_t page_width = 0;
  int32_t page_height = 0;
  int32_t line_height = 0;
  int32_t texture_id = -1;
  int32_t glyph_count = 0;
  float x_scale = 1.0f;
  float y_scale = 1.0f;
  float inset = 0.0f;
  bool bold = false;
  bool italic = false;
  bool valid = true;

 private:
  // FreeType (font_freetype.cpp).
  void LoadFreeTypeFace();
  void InitGlyphCache(int32_t width, int32_t height, void* face, int32_t count);
  void CacheGlyph(FontGlyph* glyph, int32_t frame, bool antialiased);
  void FreeCache();
  // The texture glyph quads draw from, or null.
  D3DTexture* RunTexture(float* texel_w, float* texel_h) const;
  void SetOwnedPageEntry(int32_t width, int32_t height, int32_t texture);
};

// The page size a FreeType font starts from: halved while the page holds
// more than four cells per glyph (64-bit arithmetic).
int32_t Font_PageSizeFor(int32_t page, int32_t cell_width, int32_t cell_height, int32_t walked);
// The size field of a font record: an integer, or a negated float when the
// sign bit is set.
float Font_RecordSize(uint32_t word);
