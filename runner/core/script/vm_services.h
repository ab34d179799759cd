// The interpreter's entries in the services of the layers below it (the
// running code of error reports, bytecode function objects of the struct
// runtime) and the method prototype, registered with the collector as a
// permanent object. Start-up installs them once, before any script runs.
#pragma once

void VM_InstallServices();
// The interpreter's state back to its start: no running context, no
// throw or unwinding pending, tracing and the debugger switchboard off, the
// branch counter at 0, no method prototype.
void VM_ResetState();
