// External functions of native libraries: a table of rows, each a library,
// an exported name and its argument and result types; definitions load the
// library, calls convert script values to doubles or texts and back.
// Library names come from the game data and from scripts, so they are kept
// inside the game's folder: absolute names and ".." are refused, and a name
// is never handed to the loader's own search.
#pragma once

#include <cstdint>

struct RValue;
struct PlatformModule;

using DLLShape = void (*)(void* address, const double* reals, char* const* texts, RValue* result);

constexpr int32_t DLL_MAX_ARGUMENTS = 16;
// Calls fill this many slots; the last is always empty.
constexpr int32_t DLL_ARGUMENT_SLOTS = 17;

struct DLLFunction {
  char* library_path;  // the mapped path the module was loaded from
  PlatformModule* module;  // null after DLL_Free
  char* function_name;
  void* address;
  // Always 0 here: x86-64 has one calling convention and no decorated names.
  int32_t decorated;
  int32_t argument_count;
  int32_t argument_flags[DLL_MAX_ARGUMENTS];  // 0 real, else text
  int32_t result_is_string;
  // The call shape of 0 to 4 arguments, chosen when the types are stored.
  DLLShape shape;
};

// Row index, or -1 (the reason on a console line). The convention is not
// used; flags holds at least argument_count entries.
int32_t DLL_Define(const char* library, const char* function, int32_t convention,
                   int32_t argument_count, const int32_t* flags, int32_t result_is_string);
// Sets result to the real 0, then, when the row takes argument_count
// arguments and its library is loaded, calls it.
void DLL_Call(int32_t row, int32_t argument_count, const RValue* args, RValue* result);
// Unloads the library of that name (mapped as DLL_Define maps it); its rows
// keep their places and calls through them return 0.
void DLL_Free(const char* library);
// Resizes the row array; 0 frees every row (and closes their libraries).
void DLLTable_SetLength(int32_t length);
int32_t DLLTable_Count();
const DLLFunction* DLLTable_Row(int32_t row);

// The library path a name maps to inside the game's folder: "\" becomes
// "/", a trailing ".dll" becomes ".so". False (with the reason, for the
// console) for a null, empty, absolute or ".." name or one too long.
bool DLL_MapLibraryPath(const char* name, char* out, int32_t capacity, const char** reason);

// "-ext": every call returns the real 0; definitions still load.
void DLL_SetCallsDisabled(bool disabled);

// The call shapes of 0 to 4 arguments: the decimal code has 1 (real) or
// 2 (text) in the units for the result and at 10^(i + 1) for argument i.
int32_t DLL_ShapeCode(int32_t argument_count, const int32_t* flags, int32_t result_is_string);
// Null for a code that names no shape.
DLLShape DLL_ShapeForCode(int32_t code);

// The four thunks; reals and texts hold DLL_ARGUMENT_SLOTS entries.
void DLL_CallCdecl4(int32_t row, const double* reals, char* const* texts, RValue* result);
void DLL_CallCdecl16(int32_t row, const double* reals, RValue* result);
