#include "platform/os/system_info.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>

std::string PlatSystem_TempDirectory() {
  for (const char* name : {"temp", "tmp", "TMPDIR"}) {
    const char* dir = std::getenv(name);
    if (dir != nullptr && dir[0] != '\0') return dir;
  }
  return "/tmp";
}

int32_t PlatSystem_OSVersion() {
  utsname name{};
  if (uname(&name) != 0) return -1;
  int major = 0;
  int minor = 0;
  if (std::sscanf(name.release, "%d.%d", &major, &minor) != 2) return -1;
  if (major < 0 || major > 0x7FFF || minor < 0 || minor > 0xFFFF) return -1;
  return (major << 16) | minor;
}
