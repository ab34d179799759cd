// Typed reading of builtin arguments: each getter accepts a fixed set of
// kinds, converts where its rule says so, and otherwise reports a runtime
// error naming the builtin, the argument number and the kind found. Texts
// made from non-string arguments live in an arena reset after each call.
#pragma once

#include <cstdint>

struct RValue;

// The name of the builtin that is running (a row's name field), or null;
// argument errors name it. The builtin table's call paths set it.
extern const char* g_CurrentBuiltinName;

bool Arg_GetBool(const RValue* args, int32_t index);
float Arg_GetFloat(const RValue* args, int32_t index);
int32_t Arg_GetInt32(const RValue* args, int32_t index);
int64_t Arg_GetInt64(const RValue* args, int32_t index);
// A number or a pointer, as the int64 of its bits; -1 after a refusal.
int64_t Arg_GetPtrOrInt(const RValue* args, int32_t index);
double Arg_GetReal(const RValue* args, int32_t index);
// Never null. A text made from a number, bool, integer or object stays valid
// until the next ArgTextArena_Reset.
const char* Arg_GetString(const RValue* args, int32_t index);
uint32_t Arg_GetUint32(const RValue* args, int32_t index);

// n bytes (n >= 0) that stay in place until the next reset: the arena is a
// chain of blocks that never move, so earlier texts of the same call survive
// later ones.
char* ArgTextArena_Alloc(int32_t n);
// Gives the arena's space back; after a call that needed more than one block
// the next allocation gets a single block as large as all of them.
void ArgTextArena_Reset();
