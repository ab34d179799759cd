// The builtin-variable table: one row per builtin variable (x, speed, room,
// score ...) with its getter and setter, a name map over the rows, and the
// marks of instance-variable ids that live in the global object.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;
class NameIndexMap;

using BuiltinVariableGetter = bool (*)(CInstance* object, int32_t array_index, RValue* out);
using BuiltinVariableSetter = bool (*)(CInstance* object, int32_t array_index, RValue* value);

struct BuiltinVariableEntry {
  char* name;  // own copy
  BuiltinVariableGetter getter;
  BuiltinVariableSetter setter;
  bool can_set;  // setter is not null
};

constexpr int32_t BUILTIN_VARIABLE_MAX = 500;
constexpr int32_t GLOBAL_VARIABLE_MARK_COUNT = 10000;

extern BuiltinVariableEntry g_BuiltinVariables[BUILTIN_VARIABLE_MAX];
extern int32_t g_BuiltinVariableCount;
extern NameIndexMap g_BuiltinVariableMap;
// First row of the game-level group: rows below it are per-instance
// variables, rows from it up global state.
extern int32_t g_FirstGlobalBuiltinVariable;
// One byte per instance-variable id from 100000: 1 makes that variable live
// in the global object. Null until made.
extern uint8_t* g_GlobalVariableMarks;
extern int32_t g_GlobalVariableMarkCount;

// Appends a row; the 501st and later are refused with an internal-error
// message. The flag is not stored.
void Variable_BuiltIn_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter,
                          bool flag);
// Rows whose values live in layers above the one that registers them: such
// a layer hands in the row's accessors before the table is filled, and the
// row keeps its place in the registration order. A second call for a name
// replaces the first, a null getter takes the provision back; at most 64
// names.
void Variable_BuiltIn_Provide(const char* name, BuiltinVariableGetter getter,
                              BuiltinVariableSetter setter);
// Appends the row with the accessors provided for its name, else with these.
// can_set is the row's own: a provided setter cannot make a read-only row
// writable.
void Variable_BuiltIn_AddProvided(const char* name, BuiltinVariableGetter getter,
                                  BuiltinVariableSetter setter);
// Row of that name, or -1.
int32_t Variable_BuiltIn_Find(const char* name);
// "<unknown built-in variable>" for a row outside the table.
const char* Variable_BuiltIn_GetName(int32_t row);
// out becomes unset, then the row's getter runs; false for a row outside the
// table.
bool Variable_BuiltIn_Get(CInstance* object, int32_t row, int32_t array_index, RValue* out);
// Frees every row's name, the name map and the marks; count 0.
void Variable_BuiltIn_Clear();

// Fixes the working_directory text once a run, from the game file's path:
// up to and including its last '/' (its last '\\' only when it has no '/'),
// empty when there is no separator past the first character.
void Variable_BuiltIn_InitWorkingDirectory(const char* game_path);
// Empty before it is fixed.
const char* Variable_BuiltIn_WorkingDirectory();
// Forgets the text: the next game file fixes it again.
void Variable_BuiltIn_FreeWorkingDirectory();

// Makes the 10000 marks, all 0.
void Variable_InitGlobalMarks();
// The mark of an instance-variable id; 0 for an id without mark.
uint8_t Variable_IsGlobalMarked(int32_t id);
