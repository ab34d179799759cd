// The names of the extension functions of all packages, in the order the
// extension loader adds them; a function's index is its id (function number
// 500000 + id).
#pragma once

#include <cstdint>

struct RValue;

// Keeps a copy of the name; gives the new function's id.
int32_t Extension_AddFunction(const char* name);
// Id of the first function with exactly that name, or -1.
int32_t Extension_FindFunction(const char* name);
int32_t Extension_Count();
// Runs extension function `index` with the argc values of args and leaves
// its value in result. The table holds only names until a package loader
// binds their entry points, so no index names a function to run yet: false,
// result untouched.
bool Extension_CallFunction(int32_t index, int32_t argc, RValue* args, RValue* result);
// Lends the builtin table these two, for names and calls of function
// numbers from 500000; start-up installs it once.
void Extension_InstallServices();
