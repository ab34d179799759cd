/*
 * Keeps the platform's temporary directory path in a process-wide string, fetched on first use or
 * by an explicit init, and hands out heap copies of it.
 */
#include "runner/base/temp_directory.h"

#include <string>

#include "platform/os/system_info.h"
#include "runner/base/memory_manager.h"

namespace {
std::string g_temp_directory;
bool g_known = false;
}  // namespace

void Platform_InitTempDirectory() {
  g_temp_directory = PlatSystem_TempDirectory();
  g_known = true;
}

char* Platform_GetTempDirectory() {
  if (!g_known) Platform_InitTempDirectory();
  const size_t length = g_temp_directory.size();
  auto* text = static_cast<char*>(MM_Alloc(length + 1));
  g_temp_directory.copy(text, length);
  return text;
}
