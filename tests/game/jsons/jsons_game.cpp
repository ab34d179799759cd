// The JSON-struct library's test game.
#include "tests/game/jsons/jsons_game.h"

#include <string>

#include "game/jsons/jsons_link.h"
#include "game/jsons/jsons_reset.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/builtins_math.h"
#include "runner/core/script/builtins_variable.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/compiled_link.h"
#include "runner/core/script/js_builtins.h"
#include "runner/data/data_file.h"
#include "runner/data/link_record.h"
#include "runner/ds/builtins_json.h"
#include "runner/io/buffer.h"
#include "runner/io/builtins_file.h"
#include "tools/datafile/data_file_writer.h"

namespace {

// The game's own variable names in id order from 100000.
const char* const kGameNames[] = {
    "___struct___0", "___struct___1", "___struct___2", "___struct___3", "___struct___4",
    "___struct___5", "___struct___6", "___struct___7", "_data", "_ind", "bees_left",
    "bottom_center", "bottom_left", "bottom_right", "button", "check_empty_neighbors",
    "check_highscore", "check_victory", "debug_commands", "description", "diff_temp",
    "difficulty", "display_hint", "draw_debug", "easy", "flagged", "game_over", "get", "grid_x",
    "grid_y", "hard", "high_score", "highscore", "hours", "hovering", "init_grid_cell",
    "init_highscore", "init_menu_button", "init_time", "is_add", "JsonStruct",
    "JsonStructParseException", "JsonStructTypeException", "key_combo", "keys", "label",
    "lives_left", "load_highscore", "map", "map_height", "map_width", "mine_map", "mined",
    "mined_neighbors", "mines_qty", "minutes", "mute", "neighbors", "norm", "pos",
    "save_highscore", "seconds", "set", "size", "spr_index", "str", "summits", "time",
    "toString", "uncovered", "upper_center", "upper_left", "upper_right", "value", "victory",
    "x_center_left", "x_center_right", "x_left", "x_right", "y_bottom", "y_center", "y_top"};
// Counts the names in the table: 82, with ids from 100000 to 100081.
constexpr int32_t kGameNameCount = int32_t(sizeof kGameNames / sizeof kGameNames[0]);

// The link record keeps pointers into these vectors, so they are file-level and must stay alive
// while the game runs; each link clears and refills them.
std::vector<VSLVariableRecord> g_variables;
std::vector<VSLVariableRecord*> g_variable_list;
std::vector<CompiledCodeRow> g_rows;

// Marks, by exact name, the scripts the data file flags as constructors: the three JSON types and
// ___struct___4 to ___struct___7.
bool IsConstructor(const char* name) {
  for (const char* constructor :
       {"vsl_Script_JsonStructParseException", "vsl_Script_JsonStructTypeException",
        "vsl_Script_JsonStruct", "vsl_Script____struct___4", "vsl_Script____struct___5",
        "vsl_Script____struct___6",
        "vsl_Script____struct___7"}) {
    if (std::string(name) == constructor) return true;
  }
  return false;
}

void LinkTestGame(VSLLinkRecord* record) {
  g_variables.clear();
  for (int32_t i = 0; i < kGameNameCount; ++i) g_variables.push_back({kGameNames[i], 100000 + i});
  g_variable_list.clear();
  // The pointer list is built only after g_variables is full; taking pointers while it still grew
  // could leave them dangling after a reallocation.
  for (VSLVariableRecord& v : g_variables) g_variable_list.push_back(&v);
  // The list is closed with a null entry after the last name.
  g_variable_list.push_back(nullptr);
  // The library's rows, one after the other: the test data's scripts name
  // them by these numbers.
  g_rows.clear();
  // Each library row is copied by value, in library order, so a row's index here is the number the
  // scripts use for it.
  for (int32_t i = 0; i < Jsons_RowCount(); ++i) g_rows.push_back(*Jsons_Rows()[i].row);
  record->global_count = kGameNameCount;
  record->instance_count = kGameNameCount;
  record->code_count = int32_t(g_rows.size());
  record->variables = g_variable_list.data();
  record->functions = Jsons_FunctionRecords();
  record->rows = g_rows.data();
}

// show_error as the input layer has it: the message raised as a runtime
// error.
void ShowError(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Raises the first argument's text as a runtime error; the second argument registered for it is
  // not read.
  VM_ReportErrorText(Arg_GetString(args, 0));
}


// Appends a zero byte for the duration of the pass but passes the size without it, then removes
// the byte, so the image ends as the writer's bytes.
bool OverImage(std::vector<uint8_t>& image, bool (*pass)(uint8_t* image, int32_t size)) {
  const auto size = int32_t(image.size());
  image.push_back(0);
  const bool ok = pass(image.data(), size);
  image.pop_back();
  return ok;
}

}  // namespace

bool JsonsGame_Load(std::vector<uint8_t>& image) {
  // Clears the library's once-flags first, so an earlier game's state is gone before any builtin
  // is registered.
  Jsons_Reset();
  Function_Math_Register();
  Function_Variable_Register();
  Buffer_Manager_Register();
  Buffer_RegisterCompressionFunctions();
  FileBin_Register();
  FileText_Register();
  FileOps_Register();
  FileNames_Register();
  IniBuiltins_Register();
  Http_Register();
  JsonBuiltins_Register();
  Zip_Register();
  Csv_Register();
  JS_RegisterLanguageBuiltins();
  Code_Function_Register("show_error", ShowError, 2, false);
  // The link function must be set before LinkRecord_Load, which fills g_rows through it; the data
  // file below is built from those rows.
  LinkRecord_SetLinkFunction(LinkTestGame);
  LinkRecord_Load();

  datafile::DataFileWriter w;
  w.Gen8(datafile::Header{});
  std::vector<datafile::Script> scripts;
  std::vector<int32_t> global_scripts;
  for (int32_t i = 0; i < int32_t(g_rows.size()); ++i) {
    const char* name = g_rows[i].name;
    // A constructor's script index carries the top bit (INT32_MIN) beside its row number.
    const int32_t flag = IsConstructor(name) ? INT32_MIN : 0;
    scripts.push_back({name, i | flag});
    // Scripts whose names begin with "vsl_GlobalScript_" are also listed in the global-script
    // chunk.
    if (std::string(name).rfind("vsl_GlobalScript_", 0) == 0) global_scripts.push_back(i);
  }
  w.Scpt(scripts);
  w.Glob(global_scripts);
  image = w.Finish();
  // The passes run in order and stop at the first that fails, so a false result leaves the later
  // steps undone.
  return OverImage(image, ReadGameHeader) && OverImage(image, ProcessGameChunks) && PrepareGame();
}

void JsonsGame_Free() {
  // Undoes the load: game data, the file builtins, the link function and the code functions, then
  // the once-flags, so the next load starts fresh.
  FreeGameData();
  Function_File_Clear();
  LinkRecord_SetLinkFunction(nullptr);
  Code_Function_Free();
  Jsons_Reset();
}
