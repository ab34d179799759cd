/*
 * Looks for a nonzero tracer pid in /proc/self/status and raises the trap only then.
 */
#include "platform/os/debug_trap.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool PlatDebug_TracerAttached() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return false;
  char line[256];
  bool traced = false;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      // The field holds the tracer's process id, 0 when untraced; strtol skips the whitespace
      // before it.
      traced = std::strtol(line + 10, nullptr, 10) != 0;
      break;
    }
  }
  std::fclose(status);
  return traced;
}

void PlatDebug_TrapIfTraced() {
  if (PlatDebug_TracerAttached()) raise(SIGTRAP);
}
