// Whether an interpreter activation is running; the interpreter sets the
// flag around its activations, and name searches that may fall back on the
// data file's string table read it.
#pragma once

extern bool g_VMRunning;
inline bool VM_IsRunning() { return g_VMRunning; }
