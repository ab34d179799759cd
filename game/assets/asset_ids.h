// The game's asset numbers: where each room, object, sprite, sound, path
// and audio group stands in the data file. The inventory (inventory.cpp)
// puts every asset at its number; the compiled rows, the tools and the
// tests name the numbers by these ids, each after the asset's own name
// (kSprite_cell is "spr_cell"). Plain data.
#pragma once

#include <cstdint>

enum GameRoom : int32_t {
  kRoom_game = 0,   // the board
  kRoom_menu = 1,   // the main menu
  kRoom_trans = 2,  // the pause on the way from a finished board to the menu
  kRoom_init = 3,   // start-up: the settings, the best times, the audio groups
  kRoomCount = 4,
};

enum GameObject : int32_t {
  kObject_trans = 0,               // the pause
  kObject_endgame = 1,             // the end-of-game screen
  kObject_ingame_menu_button = 2,  // "Reset" and "Back"
  kObject_menu_bee = 3,
  kObject_game = 4,                // the board and its HUD
  kObject_difficulty = 5,          // an arrow that steps the difficulty
  kObject_game_config = 6,         // the button that opens the in-game menu
  kObject_init = 7,                // start-up
  kObject_mute = 8,                // the sound switch
  kObject_ingame_menu_mgr = 9,     // the open in-game menu
  kObject_menu = 10,               // the main menu's buttons
  kObjectCount = 11,
};

enum GameSprite : int32_t {
  kSprite_digits = 0,
  kSprite_life = 1,
  kSprite_bee_flying = 2,
  kSprite_bee = 3,
  kSprite_arrow = 4,
  kSprite_toggle = 5,
  kSprite_bee_hit = 6,
  kSprite_mute = 7,
  kSprite_ingame_panel = 8,
  kSprite_flag = 9,
  kSprite_colon = 10,
  kSprite_mask = 11,
  kSprite_blank_12 = 12,
  kSprite_blank_13 = 13,
  kSprite_blank_14 = 14,
  kSprite_button_lit = 15,
  kSprite_cell = 16,
  kSprite_button = 17,
  kSprite_captions = 18,
  kSprite_menu_backdrop = 19,
  kSprite_board_backdrop = 20,
  kSprite_blank_21 = 21,
  kSprite_banner = 22,
  kSpriteCount = 23,
};

// Sounds are named after how they sound; the rows say what each marks.
enum GameSound : int32_t {
  kSound_arpeggio = 0,      // a new best time
  kSound_chime = 1,
  kSound_minor_figure = 2,  // a lost board
  kSound_pop = 3,           // a flag set or taken away
  kSound_buzz = 4,          // a bee hit, or pressed in the menu
  kSound_tick = 5,          // a cell uncovered, a button or arrow clicked
  kSound_chord = 6,         // a won board
  kSoundCount = 7,
};

enum GamePath : int32_t {
  kPath_menu_bee = 0,
};

enum GameAudioGroup : int32_t {
  kAudioGroup_default = 0,
  kAudioGroup_clicks = 1,   // "ag_clicks"
  kAudioGroup_jingles = 2,  // "ag_jingles"
};
