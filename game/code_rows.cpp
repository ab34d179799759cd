// The names of the compiled game's code entries, in code-entry order.
#include "game/code_rows.h"

#include <cstring>

const char* const kGameCodeRowNames[kGameCodeRowCount] = {
    "vsl_GlobalScript_Functions",  // 0
    "vsl_Script_save_highscore",  // 1
    "vsl_Script_load_highscore",  // 2
    "vsl_Script_check_victory",  // 3
    "vsl_Script_mine_map",  // 4
    "vsl_Script_check_empty_neighbors",  // 5
    "vsl_Script_check_highscore",  // 6
    "vsl_GlobalScript_Constructors",  // 7
    "vsl_Script____struct___0_init_menu_button_vsl_GlobalScript_Constructors",  // 8
    "vsl_Script_init_menu_button",  // 9
    "vsl_Script____struct___1_init_grid_cell_vsl_GlobalScript_Constructors",  // 10
    "vsl_Script____struct___2_init_grid_cell_vsl_GlobalScript_Constructors",  // 11
    "vsl_Script_init_grid_cell",  // 12
    "vsl_Script_init_time",  // 13
    "vsl_Script_init_highscore",  // 14
    "vsl_GlobalScript_JsonStructParseException",  // 15
    "vsl_Script_anon_JsonStructParseException_vsl_GlobalScript_JsonStructParseException_2560_JsonStructParseException_vsl_GlobalScript_JsonStructParseException",
    "vsl_Script_JsonStructParseException",  // 17
    "vsl_GlobalScript_JsonStructTypeException",  // 18
    "vsl_Script_anon_JsonStructTypeException_vsl_GlobalScript_JsonStructTypeException_871_JsonStructTypeException_vsl_GlobalScript_JsonStructTypeException",
    "vsl_Script_JsonStructTypeException",  // 20
    "vsl_GlobalScript_Macros_and_Globals",  // 21
    "vsl_GlobalScript_JsonStructDataType",  // 22
    "vsl_Script_anon_JsonStruct_vsl_GlobalScript_JsonStructDataType_6332_JsonStruct_vsl_GlobalScript_JsonStructDataType",
    "vsl_Script_anon_JsonStruct_vsl_GlobalScript_JsonStructDataType_7993_JsonStruct_vsl_GlobalScript_JsonStructDataType",
    "vsl_Script_anon_JsonStruct_vsl_GlobalScript_JsonStructDataType_10624_JsonStruct_vsl_GlobalScript_JsonStructDataType",
    "vsl_Script_anon_JsonStruct_vsl_GlobalScript_JsonStructDataType_13045_JsonStruct_vsl_GlobalScript_JsonStructDataType",
    "vsl_Script_JsonStruct",  // 27
    "vsl_GlobalScript___JSONS_CONFIG__",  // 28
    "vsl_GlobalScript_Debug_Functions",  // 29
    "vsl_Script_key_combo",  // 30
    "vsl_Script_draw_debug",  // 31
    "vsl_Script_debug_commands",  // 32
    "vsl_RoomCC_rm_menu_0_PreCreate",  // 33
    "vsl_RoomCC_rm_menu_1_PreCreate",  // 34
    "vsl_Object_obj_trans_Create_0",  // 35
    "vsl_Object_obj_trans_Alarm_0",  // 36
    "vsl_Object_obj_trans_PreCreate_0",  // 37
    "vsl_Object_obj_endgame_Create_0",  // 38
    "vsl_Object_obj_endgame_Alarm_0",  // 39
    "vsl_Object_obj_endgame_Alarm_1",  // 40
    "vsl_Object_obj_endgame_Mouse_56",  // 41
    "vsl_Object_obj_endgame_Mouse_57",  // 42
    "vsl_Object_obj_endgame_Mouse_58",  // 43
    "vsl_Object_obj_endgame_Draw_0",  // 44
    "vsl_Object_obj_endgame_KeyRelease_1",  // 45
    "vsl_Object_obj_endgame_PreCreate_0",  // 46
    "vsl_Object_obj_ingame_menu_button_Create_0",  // 47
    "vsl_Object_obj_ingame_menu_button_Mouse_7",  // 48
    "vsl_Object_obj_ingame_menu_button_Mouse_10",  // 49
    "vsl_Object_obj_ingame_menu_button_Mouse_11",  // 50
    "vsl_Object_obj_ingame_menu_button_PreCreate_0",  // 51
    "vsl_Object_obj_menu_bee_Create_0",  // 52
    "vsl_Object_obj_menu_bee_Mouse_4",  // 53
    "vsl_Object_obj_menu_bee_Other_7",  // 54
    "vsl_Object_obj_menu_bee_PreCreate_0",  // 55
    "vsl_Object_obj_game_Create_0",  // 56
    "vsl_Object_obj_game_Alarm_0",  // 57
    "vsl_Object_obj_game_Alarm_1",  // 58
    "vsl_Object_obj_game_Step_1",  // 59
    "vsl_Object_obj_game_Mouse_56",  // 60
    "vsl_Object_obj_game_Mouse_57",  // 61
    "vsl_Object_obj_game_Draw_0",  // 62
    "vsl_Object_obj_game_KeyPress_27",  // 63
    "vsl_Object_obj_game_KeyPress_83",  // 64
    "vsl_Object_obj_game_KeyPress_76",  // 65
    "vsl_Object_obj_game_KeyPress_1",  // 66
    "vsl_Object_obj_game_PreCreate_0",  // 67
    "vsl_Object_obj_difficulty_Step_2",  // 68
    "vsl_Object_obj_difficulty_Mouse_10",  // 69
    "vsl_Object_obj_difficulty_Mouse_11",  // 70
    "vsl_Object_obj_difficulty_Mouse_7",  // 71
    "vsl_Object_obj_difficulty_PreCreate_0",  // 72
    "vsl_Object_obj_game_config_Step_2",  // 73
    "vsl_Object_obj_game_config_Mouse_11",  // 74
    "vsl_Object_obj_game_config_Mouse_10",  // 75
    "vsl_Object_obj_game_config_Mouse_7",  // 76
    "vsl_Object_obj_game_config_PreCreate_0",  // 77
    "vsl_Object_obj_init_Create_0",  // 78
    "vsl_Script____struct___3_vsl_Object_obj_init_Create_0",  // 79
    "vsl_Object_obj_init_Step_0",  // 80
    "vsl_Object_obj_init_PreCreate_0",  // 81
    "vsl_Object_obj_mute_Step_1",  // 82
    "vsl_Object_obj_mute_Mouse_11",  // 83
    "vsl_Object_obj_mute_Mouse_10",  // 84
    "vsl_Object_obj_mute_Mouse_7",  // 85
    "vsl_Object_obj_mute_PreCreate_0",  // 86
    "vsl_Object_obj_ingame_menu_mgr_Create_0",  // 87
    "vsl_Object_obj_ingame_menu_mgr_Destroy_0",  // 88
    "vsl_Object_obj_ingame_menu_mgr_Draw_0",  // 89
    "vsl_Object_obj_ingame_menu_mgr_CleanUp_0",  // 90
    "vsl_Object_obj_ingame_menu_mgr_PreCreate_0",  // 91
    "vsl_Object_obj_menu_Create_0",  // 92
    "vsl_Object_obj_menu_Step_1",  // 93
    "vsl_Object_obj_menu_Mouse_56",  // 94
    "vsl_Object_obj_menu_Other_10",  // 95
    "vsl_Object_obj_menu_Other_11",  // 96
    "vsl_Object_obj_menu_Draw_0",  // 97
    "vsl_Object_obj_menu_PreCreate_0",  // 98
    "vsl_Script___jsons_decode_array__",  // 99
    "vsl_Script___jsons_decode_bool__",  // 100
    "vsl_Script___jsons_decode_real__",  // 101
    "vsl_Script___jsons_decode_seek__",  // 102
    "vsl_Script___jsons_decode_string__",  // 103
    "vsl_Script___jsons_decode_struct__",  // 104
    "vsl_Script____struct___4",  // 105
    "vsl_Script___jsons_decode_subcontent__",  // 106
    "vsl_Script___jsons_decode_undefined__",  // 107
    "vsl_Script___jsons_decrypt__",  // 108
    "vsl_Script___jsons_encrypt__",  // 109
    "vsl_Script___jsons_hex_to_decimal__",  // 110
    "vsl_Script___jsons_is_whitespace__",  // 111
    "vsl_Script___jsons_rc4__",  // 112
    "vsl_Script_jsons_clone",  // 113
    "vsl_Script____struct___5",  // 114
    "vsl_Script_jsons_decode",  // 115
    "vsl_Script____struct___6",  // 116
    "vsl_Script_jsons_decode_safe",  // 117
    "vsl_Script____struct___7",  // 118
    "vsl_Script_jsons_decrypt",  // 119
    "vsl_Script_anon__1736",  // 120
    "vsl_Script_jsons_decrypt_safe",  // 121
    "vsl_Script_anon__1787",  // 122
    "vsl_Script_jsons_encode",  // 123
    "vsl_Script_jsons_encrypt",  // 124
    "vsl_Script_anon__1638",  // 125
    "vsl_Script_jsons_load",  // 126
    "vsl_Script_jsons_load_safe",  // 127
    "vsl_Script_jsons_load_encrypted",  // 128
    "vsl_Script_anon__1709",  // 129
    "vsl_Script_jsons_load_encrypted_safe",  // 130
    "vsl_Script_anon__17510",  // 131
    "vsl_Script_jsons_real_encoder_detailed",  // 132
    "vsl_Script_jsons_real_encoder_string_format",  // 133
    "vsl_Script_jsons_save",  // 134
    "vsl_Script_jsons_save_encrypted",  // 135
    "vsl_Script_anon__19411",  // 136
};

int32_t GameCodeRow_Find(const char* name) {
  for (int32_t row = 0; row < kGameCodeRowCount; ++row) {
    if (std::strcmp(kGameCodeRowNames[row], name) == 0) return row;
  }
  return -1;
}

bool GameCodeRow_IsScript(int32_t row) {
  return row >= 0 && row < kGameCodeRowCount &&
         std::strncmp(kGameCodeRowNames[row], "vsl_Script_", 11) == 0;
}

bool GameCodeRow_IsConstructor(int32_t row) {
  if (!GameCodeRow_IsScript(row)) return false;
  // Struct-literal bodies, the game's four constructors and the library's
  // three struct types.
  if (std::strncmp(kGameCodeRowNames[row], "vsl_Script____struct___", 23) == 0) return true;
  switch (row) {
    case kRow_init_menu_button:
    case kRow_init_grid_cell:
    case kRow_init_time:
    case kRow_init_highscore:
    case 17:  // JsonStructParseException
    case 20:  // JsonStructTypeException
    case 27:  // JsonStruct
      return true;
    default:
      return false;
  }
}
