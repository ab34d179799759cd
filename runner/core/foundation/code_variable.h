// Variable names: the lists and the name-to-id map behind variable ids.
// Ids 0..9999 are builtin-variable rows, 100000 + i instance-variable name i
// (the member keys of every script object), 1000000 + i a name registered
// under the builtin kind without a row. Also the per-code table of local
// variable names.
#pragma once

#include <cstdint>

struct DataImage;

constexpr int32_t VARIABLE_ID_INSTANCE_BASE = 100000;
constexpr int32_t VARIABLE_ID_BUILTIN_NAME_BASE = 1000000;
// The record index of "arguments" in games of the object runtime: far beyond
// every list, so the name is mapped to its id without taking a list entry.
constexpr int32_t VARIABLE_INDEX_ARGUMENTS = 10000000;

// Variable counts of the game, set by the loader from "VARI" (or the
// compiled code): the instance count is the slot count of instances and
// plain structs, the local count that of locals structs, the global count
// how many global variables a saved game carries.
extern int32_t g_InstanceVariableCount;
extern int32_t g_LocalVariableCount;
extern int32_t g_GlobalVariableCount;

// Variable-record kinds of the data file.
constexpr int32_t VARIABLE_KIND_SELF = -1;
constexpr int32_t VARIABLE_KIND_GLOBAL = -5;
constexpr int32_t VARIABLE_KIND_BUILTIN = -6;
constexpr int32_t VARIABLE_KIND_STATIC = -16;

// Frees both name lists when they exist, makes them with the given
// capacities and starts an empty name map.
void Code_Variable_Init(int32_t global_capacity, int32_t instance_capacity);
// Registers one variable record and gives its id; -1 (with a logged error)
// for a record whose index does not fit the capacities given to Init, other
// than VARIABLE_INDEX_ARGUMENTS.
int32_t Code_Variable_Define(const char* name, int32_t kind, int32_t index);
// The mapped id, else a new instance-variable name and its id.
int32_t Code_Variable_FindOrAdd(const char* name);
// The builtin row of the name, else its id in the legacy name list (the name
// is appended when missing).
int32_t Code_Variable_Find(const char* name);
// The mapped id, or -1.
int32_t Code_Variable_FindId(const char* name);
int32_t Code_Variable_FindMember(const char* name);
// Index in the global-name list, or -1.
int32_t Code_Variable_FindGlobal(const char* name);
// Appends a copy of the name to the global-name list (the loader lists the
// game's global variables this way).
void Code_Variable_AddGlobalName(const char* name);
// Kind 0, 1, 2 or 4: the builtin row, else (kinds 0, 1, 4) the mapped id,
// else (kinds 2, 4, while the interpreter runs) 100000 + the string-table
// index of the name; -1 when none applies.
int32_t Code_Variable_FindByKind(const char* name, int32_t kind);
// "<unknown variable>" for an id without name.
const char* Code_Variable_GetName(int32_t id);
const char* Code_Variable_GetInstanceName(int32_t id);
// Entries of the instance-variable name list (names i give ids 100000 + i);
// some may have no name.
int32_t Code_Variable_InstanceNameCount();
// Rebuilds the code-locals table from the table of size bytes at offset in
// the image. A malformed table is reported and rejected (false), and the
// previous table stays.
bool Code_Variable_LoadLocals(const DataImage& image, uint64_t offset, uint64_t size);
// The names live until the process ends; nothing to release here.
void Code_Variable_Shutdown();

// One record of the code-locals table.
struct CodeLocals {
  char* name;  // the code entry's name (null when the file names none)
  int32_t count;
  char** names;  // count local names (null entries for names the file omits)
};
int32_t Code_Variable_LocalsCount();
// Null outside the table.
const CodeLocals* Code_Variable_GetLocals(int32_t index);
