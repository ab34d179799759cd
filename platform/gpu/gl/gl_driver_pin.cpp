// Pinning of the loaded OpenGL driver libraries (see GlHost_PinDriver).
#include <dlfcn.h>
#include <link.h>

#include <cstring>

#include "platform/gpu/gl/gl_host.h"

namespace {

// Mesa's drivers: the DRI modules and, in newer releases, the shared
// gallium library they are built into.
bool IsDriver(const char* path) {
  return std::strstr(path, "_dri.so") != nullptr || std::strstr(path, "libgallium") != nullptr;
}

int PinModule(dl_phdr_info* info, size_t, void*) {
  if (info->dlpi_name != nullptr && IsDriver(info->dlpi_name)) {
    // Loaded already, so this only takes one more reference, never dropped.
    dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD);
  }
  return 0;
}

}  // namespace

void GlHost_PinDriver() { dl_iterate_phdr(PinModule, nullptr); }
