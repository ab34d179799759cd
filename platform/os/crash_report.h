// Crash reports: on SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT a text report
// (the signal, a backtrace and the module map; no memory contents) is
// written to "<folder>/<uuid>.dmp" and the signal then ends the process as
// it would have. Everything the handler needs (the uuid, the path, the
// lines it prints) is made when the handlers are installed, so the handler
// itself calls only async-signal-safe functions; it runs on its own stack,
// so a stack overflow is reported too.
#pragma once

// Makes a new uuid and the report's path in the folder ("%s/%s.dmp", or
// "%s%s.dmp" when the folder already ends with '/' or '\'), creates the
// folder and installs the handlers. full adds the process's thread and
// memory summary to the report. False when the folder is null or empty or
// the handlers cannot be installed.
bool CrashReport_Install(const char* folder, bool full);
// The report's path of the last install, or the empty text.
const char* CrashReport_Path();
// The handlers back to the defaults.
void CrashReport_Uninstall();
