/*
 * Reads three integer keys from the "Windows" section into g_WindowsOptions and the frame timing.
 * Read reports success only when the key exists and has a value, and a key is skipped once its
 * command-line flag is set.
 */
#include "runner/data/windows_options.h"

#include "runner/base/timing.h"
#include "runner/io/ini_file.h"

WindowsOptions g_WindowsOptions;

namespace {

constexpr const char* kSection = "Windows";

bool Read(IniFile* ini, const char* key, int32_t* value) {
  const IniKey* found = ini->FindKey(kSection, key);
  if (found == nullptr || found->value == nullptr) return false;
  *value = ini->ReadInt(kSection, key, 0);
  return true;
}

}  // namespace

void Options_ReadWindowsSection(IniFile* ini) {
  if (ini == nullptr) return;
  WindowsOptions& o = g_WindowsOptions;
  int32_t value = 0;
  if (!o.vertex_buffer_method_set && Read(ini, "VertexBufferMethod", &value)) {
    // Any value other than 0, 1 or 2 leaves both flags as they were.
    if (value == 0) {
      o.single_vertex_buffer = true;
      o.no_vertex_buffer = false;
    } else if (value == 1) {
      o.single_vertex_buffer = false;
      o.no_vertex_buffer = false;
    } else if (value == 2) {
      o.single_vertex_buffer = false;
      o.no_vertex_buffer = true;
    }
  }
  // Once alternate_sync is true the key is not read, so the ini can only turn the alternate sync
  // on.
  if (!o.alternate_sync && Read(ini, "AlternateSyncMethod", &value)) {
    o.alternate_sync = value != 0;
  }
  if (!o.sleep_margin_set && Read(ini, "SleepMargin", &value)) {
    // A margin of -5 becomes 0.
    Timing_SetSleepMargin(value < 1 ? 0 : value);
  }
}
