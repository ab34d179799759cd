// The compiled game's link record: its scripts, event handlers and
// struct constructors with the variable and function names they use.
#pragma once

#include <cstdint>

#include "game/code_rows.h"
#include "runner/data/link_record.h"
#include "runner/foundation/rvalue.h"

class CInstance;

void LinkCompiledCode(VSLLinkRecord* record);

// Each row's own record: its name and, once loaded, its script id.
extern VSLFunctionRecord g_row_records[kGameCodeRowCount];

#define GAME_ROW(name) \
  RValue& name(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** args)

// The rows built so far.
GAME_ROW(vsl_GlobalScript_Functions);
GAME_ROW(vsl_Script_save_highscore);
GAME_ROW(vsl_Script_load_highscore);
GAME_ROW(vsl_Script_check_victory);
GAME_ROW(vsl_Script_mine_map);
GAME_ROW(vsl_Script_check_empty_neighbors);
GAME_ROW(vsl_Script_check_highscore);
GAME_ROW(vsl_GlobalScript_Constructors);
GAME_ROW(vsl_Script_struct0_init_menu_button);
GAME_ROW(vsl_Script_init_menu_button);
GAME_ROW(vsl_Script_struct1_init_grid_cell);
GAME_ROW(vsl_Script_struct2_init_grid_cell);
GAME_ROW(vsl_Script_init_grid_cell);
GAME_ROW(vsl_Script_init_time);
GAME_ROW(vsl_Script_init_highscore);
GAME_ROW(vsl_GlobalScript_Macros_and_Globals);
GAME_ROW(vsl_GlobalScript_Debug_Functions);
GAME_ROW(vsl_Script_key_combo);
GAME_ROW(vsl_Script_draw_debug);
GAME_ROW(vsl_Script_debug_commands);
GAME_ROW(vsl_Object_obj_game_Create_0);
GAME_ROW(vsl_Object_obj_game_Alarm_0);
GAME_ROW(vsl_Object_obj_game_Alarm_1);
GAME_ROW(vsl_Object_obj_game_Step_1);
GAME_ROW(vsl_Object_obj_game_Mouse_56);
GAME_ROW(vsl_Object_obj_game_Mouse_57);
GAME_ROW(vsl_Object_obj_game_Draw_0);
GAME_ROW(vsl_Object_obj_game_KeyPress_27);
GAME_ROW(vsl_Object_obj_game_KeyPress_83);
GAME_ROW(vsl_Object_obj_game_KeyPress_76);
GAME_ROW(vsl_Object_obj_game_KeyPress_1);
GAME_ROW(vsl_Object_obj_game_PreCreate_0);
GAME_ROW(vsl_Object_obj_endgame_Create_0);
GAME_ROW(vsl_Object_obj_endgame_Alarm_0);
GAME_ROW(vsl_Object_obj_endgame_Alarm_1);
GAME_ROW(vsl_Object_obj_endgame_Mouse_56);
GAME_ROW(vsl_Object_obj_endgame_Mouse_57);
GAME_ROW(vsl_Object_obj_endgame_Mouse_58);
GAME_ROW(vsl_Object_obj_endgame_Draw_0);
GAME_ROW(vsl_Object_obj_endgame_KeyRelease_1);
GAME_ROW(vsl_Object_obj_endgame_PreCreate_0);
GAME_ROW(vsl_Object_obj_ingame_menu_button_Create_0);
GAME_ROW(vsl_Object_obj_ingame_menu_button_Mouse_7);
GAME_ROW(vsl_Object_obj_ingame_menu_button_Mouse_10);
GAME_ROW(vsl_Object_obj_ingame_menu_button_Mouse_11);
GAME_ROW(vsl_Object_obj_ingame_menu_button_PreCreate_0);
GAME_ROW(vsl_Object_obj_ingame_menu_mgr_Create_0);
GAME_ROW(vsl_Object_obj_ingame_menu_mgr_Destroy_0);
GAME_ROW(vsl_Object_obj_ingame_menu_mgr_Draw_0);
GAME_ROW(vsl_Object_obj_ingame_menu_mgr_CleanUp_0);
GAME_ROW(vsl_Object_obj_ingame_menu_mgr_PreCreate_0);
GAME_ROW(vsl_Object_obj_menu_Create_0);
GAME_ROW(vsl_Object_obj_menu_Step_1);
GAME_ROW(vsl_Object_obj_menu_Mouse_56);
GAME_ROW(vsl_Object_obj_menu_Other_10);
GAME_ROW(vsl_Object_obj_menu_Other_11);
GAME_ROW(vsl_Object_obj_menu_Draw_0);
GAME_ROW(vsl_Object_obj_menu_PreCreate_0);
