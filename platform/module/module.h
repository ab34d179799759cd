// Native libraries loaded at run time: open by path, look up an export,
// close. The caller decides which paths may be opened; this layer never
// searches for a bare name.
#pragma once

#include <cstddef>

struct PlatformModule;

// Null when the path names no loadable library (or has no '/': a bare name
// would make the loader search the system's folders). The loader's reason
// goes to `error` (capacity bytes, terminated) when given.
PlatformModule* Module_Open(const char* path, char* error = nullptr, size_t capacity = 0);
// The export's address, or null.
void* Module_Symbol(PlatformModule* module, const char* name);
void Module_Close(PlatformModule* module);
