// Texture groups ("TGIN"): which texture pages, sprites, skeleton sprites,
// fonts and tilesets belong together, so that scripts can prefetch, flush
// and list a whole group and the texture debug lines can name a texture's
// group. Names and asset lists point into the loaded game data and live as
// long as it does.
#pragma once

#include <cstdint>

struct DataImage;

struct TextureGroup {
  const char* name;  // null when the record has none
  // The file's textures, then the atlas pages of its skeleton sprites.
  int32_t texture_count;
  int32_t sprite_count;
  int32_t skeleton_count;
  int32_t font_count;
  int32_t tileset_count;
  int32_t* textures;  // own block
  // Asset indices inside the game data.
  const int32_t* sprites;
  const int32_t* skeletons;
  const int32_t* fonts;
  const int32_t* tilesets;
};

struct TextureGroupTable {
  int32_t count;
  TextureGroup* groups;
};
extern TextureGroupTable g_TextureGroups;

// Reads "TGIN": false when its version is above 1 or (reported) when a
// record or list lies outside the image; the table is then empty.
bool GR_TextureGroup_Load(const DataImage& image, uint64_t body, uint64_t length);
// Once the data-file textures exist: the file's texture numbers in each
// group become the ids those textures were given.
void GR_TextureGroup_RemapTextures();
// The first group of exactly that name; null for a null name or none.
TextureGroup* GR_TextureGroup_FindByName(const char* name);
// The first group whose textures hold the id, or null.
TextureGroup* GR_TextureGroup_FindByTexture(int32_t texture_id);
void TextureGroup_Free();

// The loader's "TGIN" and "EMBI" entries, the remap after "TXTR", the
// release with the game data, and the group names of texture debug lines.
void TextureGroups_InstallServices();
