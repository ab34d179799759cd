// The table of named constants: the runtime's own names, the game's and the
// extensions'. Rows keep their registration order and may repeat a name;
// lookups run from the last row back, so the latest registration wins.
#pragma once

#include <cstdint>

struct RValue;

// Appends the built-in rows; which exist depends on the newer-runtime and
// Steam flags as they stand now.
void Code_Constant_RegisterBuiltins();
void Code_Constant_Add(const char* name, const RValue* value);
void Code_Constant_AddReal(const char* name, double value);
// ASCII letter or '_' first, then letters, digits and '_'.
bool Code_Constant_IsValidName(const char* text);
// Adds an extension's constant (value 0) after trimming; an invalid name
// shows a message box and gives false.
bool Code_Constant_Define(const char* text);
// A copy of the text without its leading and trailing bytes of 32 or less,
// owned by the caller.
char* Code_Constant_Trim(const char* text);
// The message box of a name that breaks the naming rule.
void Code_Constant_ReportInvalidName(const char* name);
// Asset index by name first (through the installed lookup), else the value
// of the latest row of exactly that name; false and -1 when neither.
bool Code_Constant_FindValue(const char* name, RValue* out);
// The value of the latest row whose name equals the text ignoring ASCII
// case, or null.
const RValue* Code_Constant_FindNoCase(const char* name);
int32_t Code_Constant_Count();
// The name of a row in registration order; null outside 0 .. count - 1.
const char* Code_Constant_Name(int32_t row);
// The value of a row in registration order; null outside 0 .. count - 1.
const RValue* Code_Constant_Value(int32_t row);
// Releases every row; the count becomes 0.
void Code_Constant_Free();

// The asset tables' lookup by name: the index of the first asset of that
// name, or -1. None installed: no asset matches.
using ConstantAssetLookup = int32_t (*)(const char* name);
extern ConstantAssetLookup g_ConstantAssetLookup;
