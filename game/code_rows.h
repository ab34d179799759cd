// The compiled game's code entries: row n of the link table is code entry n
// of the data file, so the data-file writer and the link table take their
// numbers and names from this one list. Plain data: the asset tool uses it
// without linking the runner.
#pragma once

#include <cstdint>

constexpr int32_t kGameCodeRowCount = 137;

extern const char* const kGameCodeRowNames[kGameCodeRowCount];

// Rows the game's own code and the data file refer to by number.
enum GameCodeRow : int32_t {
  kRow_GlobalScript_Functions = 0,
  kRow_save_highscore = 1,
  kRow_load_highscore = 2,
  kRow_check_victory = 3,
  kRow_mine_map = 4,
  kRow_check_empty_neighbors = 5,
  kRow_check_highscore = 6,
  kRow_GlobalScript_Constructors = 7,
  kRow_struct0_init_menu_button = 8,
  kRow_init_menu_button = 9,
  kRow_struct1_init_grid_cell = 10,
  kRow_struct2_init_grid_cell = 11,
  kRow_init_grid_cell = 12,
  kRow_init_time = 13,
  kRow_init_highscore = 14,
  kRow_GlobalScript_Macros_and_Globals = 21,
  kRow_GlobalScript_Debug_Functions = 29,
  kRow_key_combo = 30,
  kRow_draw_debug = 31,
  kRow_debug_commands = 32,
  kRow_obj_game_Create_0 = 56,
  kRow_obj_game_Alarm_0 = 57,
  kRow_obj_game_Alarm_1 = 58,
  kRow_obj_game_Step_1 = 59,
  kRow_obj_game_Mouse_56 = 60,
  kRow_obj_game_Mouse_57 = 61,
  kRow_obj_game_Draw_0 = 62,
  kRow_obj_game_KeyPress_27 = 63,
  kRow_obj_game_KeyPress_83 = 64,
  kRow_obj_game_KeyPress_76 = 65,
  kRow_obj_game_KeyPress_1 = 66,
  kRow_obj_game_PreCreate_0 = 67,
  kRow_obj_endgame_Create_0 = 38,
  kRow_obj_endgame_Alarm_0 = 39,
  kRow_obj_endgame_Alarm_1 = 40,
  kRow_obj_endgame_Mouse_56 = 41,
  kRow_obj_endgame_Mouse_57 = 42,
  kRow_obj_endgame_Mouse_58 = 43,
  kRow_obj_endgame_Draw_0 = 44,
  kRow_obj_endgame_KeyRelease_1 = 45,
  kRow_obj_endgame_PreCreate_0 = 46,
  kRow_obj_ingame_menu_button_Create_0 = 47,
  kRow_obj_ingame_menu_button_Mouse_7 = 48,
  kRow_obj_ingame_menu_button_Mouse_10 = 49,
  kRow_obj_ingame_menu_button_Mouse_11 = 50,
  kRow_obj_ingame_menu_button_PreCreate_0 = 51,
  kRow_obj_ingame_menu_mgr_Create_0 = 87,
  kRow_obj_ingame_menu_mgr_Destroy_0 = 88,
  kRow_obj_ingame_menu_mgr_Draw_0 = 89,
  kRow_obj_ingame_menu_mgr_CleanUp_0 = 90,
  kRow_obj_ingame_menu_mgr_PreCreate_0 = 91,
  kRow_obj_menu_Create_0 = 92,
  kRow_obj_menu_Step_1 = 93,
  kRow_obj_menu_Mouse_56 = 94,
  kRow_obj_menu_Other_10 = 95,
  kRow_obj_menu_Other_11 = 96,
  kRow_obj_menu_Draw_0 = 97,
  kRow_obj_menu_PreCreate_0 = 98,
};

// The row of a code entry name, or -1.
int32_t GameCodeRow_Find(const char* name);
// Scripts are the rows named "vsl_Script_..."; a constructor's script
// entry carries the constructor mark in the data file.
bool GameCodeRow_IsScript(int32_t row);
bool GameCodeRow_IsConstructor(int32_t row);
