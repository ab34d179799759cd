// The names of the extension functions of all packages, in the order the
// extension loader adds them; a function's index is its id (function number
// 500000 + id).
#pragma once

#include <cstdint>

// Keeps a copy of the name; gives the new function's id.
int32_t Extension_AddFunction(const char* name);
// Id of the first function with exactly that name, or -1.
int32_t Extension_FindFunction(const char* name);
int32_t Extension_Count();
