// Stopping in an attached debugger: a breakpoint trap raised only while a
// tracer (a debugger) is attached to the process, since without one the
// trap would end it.
#pragma once

bool PlatDebug_TracerAttached();
// Raises the trap when a tracer is attached; otherwise does nothing.
void PlatDebug_TrapIfTraced();
