// Native libraries over the dynamic loader. Symbols stay local to their
// library and are bound at load, so a missing dependency fails the open
// rather than a later call; a library's own dependencies come through its
// run path, never through a change of the current directory.
#include "platform/module/module.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

PlatformModule* Module_Open(const char* path, char* error, size_t capacity) {
  if (error != nullptr && capacity > 0) error[0] = '\0';
  if (path == nullptr || std::strchr(path, '/') == nullptr) {
    if (error != nullptr && capacity > 0) std::snprintf(error, capacity, "no folder in the path");
    return nullptr;
  }
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr && error != nullptr && capacity > 0) {
    const char* reason = dlerror();
    std::snprintf(error, capacity, "%s", reason != nullptr ? reason : "unknown");
  }
  return static_cast<PlatformModule*>(handle);
}

void* Module_Symbol(PlatformModule* module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  return dlsym(module, name);
}

void Module_Close(PlatformModule* module) {
  if (module != nullptr) dlclose(module);
}
