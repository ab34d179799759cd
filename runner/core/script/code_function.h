// The builtin-function table: every native function scripts can call, one
// fixed-size row each, reached by row index from compiled code and the
// interpreter. Function numbers from 100000 name scripts, from 500000
// extension functions.
#pragma once

#include <cstdint>

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/function_types.h"

struct RValue;
class CInstance;

constexpr int32_t FUNCTION_INDEX_SCRIPT_BASE = 100000;
constexpr int32_t FUNCTION_INDEX_EXTENSION_BASE = 500000;

struct BuiltinFunctionEntry {
  char name[64];  // zero-terminated, at most 63 characters
  BuiltinRoutine function;
  int32_t argument_count;  // -1: any number
  int32_t last_column;     // always -1
  // Found by name or made callable from a number: code may call it.
  bool referenced;
};

// The table: rows, row count (the bound of every builtin index) and capacity.
extern BuiltinFunctionEntry* g_BuiltinFunctions;
extern int32_t g_BuiltinFunctionCount;
extern int32_t g_BuiltinFunctionCapacity;

// The running builtin's name lives with the argument getters that report it.
inline const char* Code_Function_CurrentName() { return g_CurrentBuiltinName; }

// Appends a row and returns the row array; the rows keep their indices as
// the table grows. A name longer than 63 characters is cut to 63. The flag
// is accepted for the registrars' sake and not stored.
BuiltinFunctionEntry* Code_Function_Register(const char* name, BuiltinRoutine function,
                                             int32_t argument_count, bool flag);
// Gives the first row of exactly that name the new function; no such row:
// nothing changes.
void Code_Function_Replace(const char* name, BuiltinRoutine function);
// Scripts hide extension functions, which hide builtins. *index is -1 when
// nothing (or a null or empty name) is found.
bool Code_Function_Find(const char* name, int32_t* index);
// Moves whenever what Code_Function_Find answers for some name may change:
// rows registered or freed, scripts loaded or freed, extension functions
// added or installed. A caller may keep an answer while the count stands
// (it is never 0).
uint32_t Code_Function_NamesEpoch();
void Code_Function_NamesChanged();
// Marks the row (when valid) as one that code may call; the by-name lookup
// above marks every builtin row it answers.
void Code_Function_MarkReferenced(int32_t index);
// Whether any row whose name the test accepts has been marked. The answer
// stands while Code_Function_ReferencesEpoch does.
bool Code_Function_AnyReferenced(bool (*accept)(const char* name));
uint32_t Code_Function_ReferencesEpoch();
// Fills the outputs for a valid row index; leaves them untouched otherwise.
void Code_Function_GetEntry(int32_t index, const char** name, BuiltinRoutine* function,
                            int32_t* argument_count);
void Code_Function_Free();

// Calls row index (which must be a valid row) with bitwise copies of the
// pointed-to arguments, after releasing the result to undefined.
RValue& VM_CallBuiltin(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                       int32_t index, RValue** args);
// Calls a callable value: a method object, or a number naming a builtin row
// or a script id (called unbound). A method's bound self replaces self.
// Anything else is reported and leaves the result untouched.
RValue& VM_CallMethodValue(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                           const RValue& callee, RValue** args);

// How many argument values a call of the row must lay out: a builtin reads
// the arguments its row declares whatever the count, so a shorter list is
// padded with undefined (the builtin still sees the count it was given).
int32_t Code_Function_ArgumentSlots(const BuiltinFunctionEntry& row, int32_t argc);

// The extension functions (function numbers from 500000), which the
// extension table above this layer keeps and installs at start-up; until
// then there are none.
struct ExtensionServices {
  // Id of the first function with exactly that name, or -1.
  int32_t (*find)(const char* name);
  // Runs function `index` on the argc values of args into result; false
  // when no function of that index can run.
  bool (*call)(int32_t index, int32_t argc, RValue* args, RValue* result);
};
extern ExtensionServices g_ExtensionServices;
