// Crash reports of a run: "-minidump", "-fullminidump" and "-headless" ask
// for them; the folder is "-minidumpdir", else the save area.
#pragma once

// Installs the crash handler as the switches ask (after the game is
// loaded, when the save area is known); true when one is installed.
bool CrashReports_Start();
// The handler removed as the runner's entry returns (a test process runs
// the entry again and again).
void CrashReports_Stop();
