// What a skeletal sprite asks of the skeletal sprites above the graphics
// layer: its skeleton built from the record's body or from a ".json" file,
// whether that loaded, the last error, freeing it, drawing it and the
// slots under a point. The skeletal sprites install the entries; until
// then no skeleton loads.
#pragma once

#include <cstdint>

class CInstance;
class CSkeletonSprite;
class CSprite;
struct DataImage;

// One texture embedded in a skeleton body: its size, and its encoded bytes.
struct SkeletonTexture {
  int32_t width;
  int32_t height;
  uint32_t size;
  const uint8_t* data;
};

struct SkeletonSpriteServices {
  // A new skeleton from the texts (still scrambled) and the textures; never
  // null. The texts are copied: the image stays untouched.
  CSkeletonSprite* (*load_from_game_data)(const uint8_t* json, uint32_t json_length,
                                          const uint8_t* atlas, uint32_t atlas_length,
                                          const SkeletonTexture* textures, int32_t count);
  // The same for the older body's one texture.
  CSkeletonSprite* (*load_from_game_data_single)(const uint8_t* json, uint32_t json_length,
                                                 const uint8_t* atlas, uint32_t atlas_length,
                                                 const uint8_t* texture, uint32_t size,
                                                 int32_t width, int32_t height);
  // A new skeleton from a ".json" file and the atlas beside it; never null.
  CSkeletonSprite* (*load_file)(const char* path);
  bool (*is_loaded)(const CSkeletonSprite* skeleton);
  // The latest error text of the skeletal sprites, and replacing it (the
  // text is cut to the room the error text has).
  const char* (*last_error)();
  void (*set_last_error)(const char* text);
  // Disposes the skeleton and deletes it.
  void (*free)(CSkeletonSprite* skeleton);
  // The sprite drawn at a frame (image index or frame number), for
  // SkeletonCurrentInstance when set.
  void (*draw)(CSprite* sprite, float frame, float x, float y, float xscale, float yscale,
               float angle, uint32_t colour, float alpha);
  // Clears the list and adds the names of the slots under the point,
  // topmost first, of the instance's skeleton posed at the frame.
  void (*find_slots)(CSprite* sprite, CInstance* instance, float frame, float x, float y,
                     float xscale, float yscale, float angle, float px, float py, int32_t list);
  // The atlas pages of a sprite's skeleton, which its texture group lists
  // with the group's textures: their count (0: no sprite or no skeleton)
  // and each page's texture.
  int32_t (*atlas_page_count)(int32_t sprite);
  int32_t (*atlas_page_texture)(int32_t sprite, int32_t page);
};
extern SkeletonSpriteServices g_SkeletonSpriteServices;

// The instance being drawn, whose own skeleton state a skeletal sprite's
// draw uses; null outside an instance's draw.
extern CInstance* SkeletonCurrentInstance;

// Reads the skeleton body at `body` (version, lengths, textures), bounding
// every length and count by the image; false (reported) for one that does
// not fit. A body of a version past 2 gives no skeleton and true.
bool Sprite_ReadSkeletonBody(CSprite* sprite, const DataImage& image, uint64_t body);
