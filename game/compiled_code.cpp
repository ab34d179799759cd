// The compiled game's link record. Every code entry has its row; the
// JSON-struct library brings its own rows and the records they call
// through. Rows whose code is not part of the game yet raise a runtime
// error naming themselves when run.
#include "game/compiled_code.h"

#include <array>
#include <utility>
#include <vector>

#include "game/jsons/jsons_link.h"
#include "game/jsons/jsons_reset.h"
#include "game/link_names.h"
#include "runner/foundation/compiled_call.h"
#include "runner/foundation/runtime_error.h"
#include "runner/script/compiled_link.h"

VSLFunctionRecord g_row_records[kGameCodeRowCount];

namespace {

template <int32_t N>
RValue& NotBuilt(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  CompiledCallScope scope(kGameCodeRowNames[N], self);
  VM_ReportError("%s is not built yet", kGameCodeRowNames[N]);
  return result;
}

template <int32_t... N>
constexpr std::array<CompiledScriptFunction, sizeof...(N)> NotBuiltRows(
    std::integer_sequence<int32_t, N...>) {
  return {NotBuilt<N>...};
}

constexpr std::pair<int32_t, CompiledScriptFunction> kBuilt[] = {
    {kRow_GlobalScript_Functions, vsl_GlobalScript_Functions},
    {kRow_save_highscore, vsl_Script_save_highscore},
    {kRow_load_highscore, vsl_Script_load_highscore},
    {kRow_check_victory, vsl_Script_check_victory},
    {kRow_mine_map, vsl_Script_mine_map},
    {kRow_check_empty_neighbors, vsl_Script_check_empty_neighbors},
    {kRow_check_highscore, vsl_Script_check_highscore},
    {kRow_GlobalScript_Constructors, vsl_GlobalScript_Constructors},
    {kRow_struct0_init_menu_button, vsl_Script_struct0_init_menu_button},
    {kRow_init_menu_button, vsl_Script_init_menu_button},
    {kRow_struct1_init_grid_cell, vsl_Script_struct1_init_grid_cell},
    {kRow_struct2_init_grid_cell, vsl_Script_struct2_init_grid_cell},
    {kRow_init_grid_cell, vsl_Script_init_grid_cell},
    {kRow_init_time, vsl_Script_init_time},
    {kRow_init_highscore, vsl_Script_init_highscore},
    {kRow_GlobalScript_Macros_and_Globals, vsl_GlobalScript_Macros_and_Globals},
    {kRow_GlobalScript_Debug_Functions, vsl_GlobalScript_Debug_Functions},
    {kRow_key_combo, vsl_Script_key_combo},
    {kRow_draw_debug, vsl_Script_draw_debug},
    {kRow_debug_commands, vsl_Script_debug_commands},
    {kRow_obj_game_Create_0, vsl_Object_obj_game_Create_0},
    {kRow_obj_game_Alarm_0, vsl_Object_obj_game_Alarm_0},
    {kRow_obj_game_Alarm_1, vsl_Object_obj_game_Alarm_1},
    {kRow_obj_game_Step_1, vsl_Object_obj_game_Step_1},
    {kRow_obj_game_Mouse_56, vsl_Object_obj_game_Mouse_56},
    {kRow_obj_game_Mouse_57, vsl_Object_obj_game_Mouse_57},
    {kRow_obj_game_Draw_0, vsl_Object_obj_game_Draw_0},
    {kRow_obj_game_KeyPress_27, vsl_Object_obj_game_KeyPress_27},
    {kRow_obj_game_KeyPress_83, vsl_Object_obj_game_KeyPress_83},
    {kRow_obj_game_KeyPress_76, vsl_Object_obj_game_KeyPress_76},
    {kRow_obj_game_KeyPress_1, vsl_Object_obj_game_KeyPress_1},
    {kRow_obj_game_PreCreate_0, vsl_Object_obj_game_PreCreate_0},
    {kRow_obj_endgame_Create_0, vsl_Object_obj_endgame_Create_0},
    {kRow_obj_endgame_Alarm_0, vsl_Object_obj_endgame_Alarm_0},
    {kRow_obj_endgame_Alarm_1, vsl_Object_obj_endgame_Alarm_1},
    {kRow_obj_endgame_Mouse_56, vsl_Object_obj_endgame_Mouse_56},
    {kRow_obj_endgame_Mouse_57, vsl_Object_obj_endgame_Mouse_57},
    {kRow_obj_endgame_Mouse_58, vsl_Object_obj_endgame_Mouse_58},
    {kRow_obj_endgame_Draw_0, vsl_Object_obj_endgame_Draw_0},
    {kRow_obj_endgame_KeyRelease_1, vsl_Object_obj_endgame_KeyRelease_1},
    {kRow_obj_endgame_PreCreate_0, vsl_Object_obj_endgame_PreCreate_0},
    {kRow_obj_ingame_menu_button_Create_0, vsl_Object_obj_ingame_menu_button_Create_0},
    {kRow_obj_ingame_menu_button_Mouse_7, vsl_Object_obj_ingame_menu_button_Mouse_7},
    {kRow_obj_ingame_menu_button_Mouse_10, vsl_Object_obj_ingame_menu_button_Mouse_10},
    {kRow_obj_ingame_menu_button_Mouse_11, vsl_Object_obj_ingame_menu_button_Mouse_11},
    {kRow_obj_ingame_menu_button_PreCreate_0, vsl_Object_obj_ingame_menu_button_PreCreate_0},
    {kRow_obj_ingame_menu_mgr_Create_0, vsl_Object_obj_ingame_menu_mgr_Create_0},
    {kRow_obj_ingame_menu_mgr_Destroy_0, vsl_Object_obj_ingame_menu_mgr_Destroy_0},
    {kRow_obj_ingame_menu_mgr_Draw_0, vsl_Object_obj_ingame_menu_mgr_Draw_0},
    {kRow_obj_ingame_menu_mgr_CleanUp_0, vsl_Object_obj_ingame_menu_mgr_CleanUp_0},
    {kRow_obj_ingame_menu_mgr_PreCreate_0, vsl_Object_obj_ingame_menu_mgr_PreCreate_0},
    {kRow_obj_menu_Create_0, vsl_Object_obj_menu_Create_0},
    {kRow_obj_menu_Step_1, vsl_Object_obj_menu_Step_1},
    {kRow_obj_menu_Mouse_56, vsl_Object_obj_menu_Mouse_56},
    {kRow_obj_menu_Other_10, vsl_Object_obj_menu_Other_10},
    {kRow_obj_menu_Other_11, vsl_Object_obj_menu_Other_11},
    {kRow_obj_menu_Draw_0, vsl_Object_obj_menu_Draw_0},
    {kRow_obj_menu_PreCreate_0, vsl_Object_obj_menu_PreCreate_0},
};

std::array<CompiledCodeRow, kGameCodeRowCount> g_rows;
// The game's function records followed by the library's, null-terminated.
std::vector<VSLFunctionRecord*> g_functions;

}  // namespace

void LinkCompiledCode(VSLLinkRecord* record) {
  static constexpr auto kNotBuilt =
      NotBuiltRows(std::make_integer_sequence<int32_t, kGameCodeRowCount>());
  for (int32_t row = 0; row < kGameCodeRowCount; ++row) {
    g_row_records[row] = {kGameCodeRowNames[row], 100000 + row};
    g_rows[row] = {kGameCodeRowNames[row], kNotBuilt[row], &g_row_records[row]};
  }
  for (const auto& [row, function] : kBuilt) g_rows[row].function = function;
  for (int32_t i = 0; i < Jsons_RowCount(); ++i) {
    const JsonsRow& jsons = Jsons_Rows()[i];
    if (jsons.entry >= 0 && jsons.entry < kGameCodeRowCount) g_rows[jsons.entry] = *jsons.row;
  }
  // Each load brings new static structs: the library's once-flags start over.
  Jsons_Reset();
  LinkNames_Reset();
  g_functions.clear();
  for (VSLFunctionRecord** f = LinkNames_Functions(); *f != nullptr; ++f) g_functions.push_back(*f);
  for (VSLFunctionRecord** f = Jsons_FunctionRecords(); *f != nullptr; ++f) {
    g_functions.push_back(*f);
  }
  g_functions.push_back(nullptr);
  record->global_count = kGameVariableCount;
  record->instance_count = kGameVariableCount;
  record->code_count = kGameCodeRowCount;
  record->variables = LinkNames_Variables();
  record->functions = g_functions.data();
  record->rows = g_rows.data();
}
