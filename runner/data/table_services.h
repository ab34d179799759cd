// The asset tables that live above the loader (the path, timeline, object,
// room and sprite tables) and the render layer's textures take part in the
// second loading pass and the prepare steps through these entries, which
// their layer installs at start-up. Until then their chunks are accepted
// unread and their steps do nothing.
#pragma once

#include <cstdint>

struct DataImage;

struct DataTableServices {
  // Each table is emptied by the second pass before it reads any chunk,
  // reads its chunk (false, reported naming the chunk, for a malformed
  // one), and for paths and timelines is freed with the game data.
  void (*paths_init)();
  bool (*paths_load)(const DataImage& image, uint64_t body, uint64_t length);
  void (*paths_free)();
  void (*timelines_init)();
  bool (*timelines_load)(const DataImage& image, uint64_t body, uint64_t length);
  // The prepare step; false fails the game start.
  bool (*timelines_prepare)();
  void (*timelines_free)();
  // The second pass empties the table before it reads any chunk.
  void (*objects_init)();
  // Reads "OBJT"; false (reported, naming the chunk) for a malformed one.
  bool (*objects_load)(const DataImage& image, uint64_t body, uint64_t length);
  // The prepare step; false fails the game start.
  bool (*objects_prepare)();
  // The same three for the room table; its prepare step cannot fail.
  void (*rooms_init)();
  bool (*rooms_load)(const DataImage& image, uint64_t body, uint64_t length);
  bool (*rooms_prepare)();
  // The per-game counters back to their start, before the prepare steps.
  void (*reset_game_counters)();
  // The sprite table: emptied when the second pass starts; "SPRT"; freed
  // at shutdown, before the textures and the game data its frames use.
  void (*sprites_init)();
  bool (*sprites_load)(const DataImage& image, uint64_t body, uint64_t length);
  void (*sprites_free)();
  // Once the graphics device exists ("Init Graphics"): the textures of the
  // backgrounds, then of the sprites, in the tables then.
  void (*backgrounds_init_textures)();
  void (*sprites_init_textures)();
  // The font table: started (with FreeType) and emptied when the second
  // pass starts; "FONT"; freed at shutdown with the sprites.
  void (*fonts_init)();
  bool (*fonts_load)(const DataImage& image, uint64_t body, uint64_t length);
  void (*fonts_free)();
  // The background table: emptied when the second pass starts; "BGND";
  // freed at shutdown with the sprites.
  void (*backgrounds_init)();
  bool (*backgrounds_load)(const DataImage& image, uint64_t body, uint64_t length);
  void (*backgrounds_free)();
  // After "TXTR" is kept: its textures made and the "TPAG" entries given
  // their texture ids.
  void (*textures_create)(const DataImage& image);
  // "TGIN" and "EMBI", read into tables that point into the image; after
  // the textures are made, the groups read so far get their texture ids;
  // both tables go with the game data.
  bool (*texture_groups_load)(const DataImage& image, uint64_t body, uint64_t length);
  bool (*embedded_images_load)(const DataImage& image, uint64_t body, uint64_t length);
  void (*texture_groups_remap)();
  void (*texture_groups_free)();
};
extern DataTableServices g_DataTableServices;

// Back to the entries of a loader without the tables above it.
void DataTableServices_Reset();
