/*
 * Starts and stops the platform crash handler from the parsed command-line switches.
 */
#include "runner/app/crash_reports.h"

#include "platform/os/crash_report.h"
#include "runner/app/command_line.h"
#include "runner/io/save_area.h"

bool CrashReports_Start() {
  if (!g_CommandLine.crash_dumps && !g_CommandLine.headless) return false;
  const char* folder = g_CommandLine.crash_dump_folder;
  // A null or empty folder switch falls back to the save-area prefix.
  if (folder == nullptr || folder[0] == '\0') folder = GetSavePrePend();
  return CrashReport_Install(folder, g_CommandLine.full_crash_dumps);
}

void CrashReports_Stop() { CrashReport_Uninstall(); }
