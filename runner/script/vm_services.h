// The interpreter's entries in the services of the layers below it (the
// running code of error reports, bytecode function objects of the struct
// runtime) and the method prototype, registered with the collector as a
// permanent object. Start-up installs them once, before any script runs.
#pragma once

void VM_InstallServices();
